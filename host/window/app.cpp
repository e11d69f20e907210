#include "app.h"

#include <host/base/errors.h>
#include <host/base/text.h>
#include <host/language/displaytext.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <malloc.h>

namespace host {

namespace {
ErrorBoxHook& hookSlot() {
    static ErrorBoxHook hook;
    return hook;
}
QString& titleSlot() {
    static QString title;
    return title;
}
bool& preparedSlot() {
    static bool prepared = false;
    return prepared;
}

void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Only what ends the program is worth a line. Qt reports a failed system call it can do
    // without as critical too (a runtime folder it could not make in a read-only $TMPDIR): a line
    // of that kind would stand beside the program's own error line as if it were one.
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", textBytes(message).c_str());
}

// Keyboard and mouse input, of every kind a window receives.
bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

bool& runGoingOn() {
    static bool going = false;
    return going;
}

// Thrown into a job at its next report once a report has failed: it ends the job; the report's
// error is the one the handler gets.
struct JobAbandoned {};

// Reports waiting at most before the job waits for the window to catch up, and the time between
// two batches of reports shown.
constexpr std::size_t kWaitingReports = 4096;
constexpr auto kPace = std::chrono::milliseconds(10);
} // namespace

// What a run holds: the filter that drops input (and holds back the close box), the stop
// request, and the channel from the job's worker thread to this thread. The worker hands its
// reports over under the mutex and only wakes this thread's event loop; nothing it made travels
// through Qt's own queue.
struct RunGuard::State : QObject {
    State();
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Runs the reports waiting now, in order, unless the last batch was shown only just now.
    void deliver();
    // True once the job has ended and each of its reports has been shown.
    bool over();

    std::stop_source stop;
    bool stopsOnEscape = false;
    std::vector<QPointer<QWindow>> closed; // closed by the user while the run went on

    const std::thread::id thread = std::this_thread::get_id();
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
    bool working = false; // a job is on the worker now
    std::mutex mutex;     // guards the four below
    std::condition_variable room;
    std::deque<std::function<void()>> waiting;
    bool finished = false;
    bool failed = false; // a report raised an error: no further report runs
    std::exception_ptr reportError;
    // Reports are shown a batch at a time, some milliseconds apart: a job that reports every
    // file it deletes wakes this thread once a batch, not once a file.
    QTimer pace;
    std::chrono::steady_clock::time_point delivered{};
};

RunGuard::State::State() {
    pace.setSingleShot(true); // its timeout only ends the wait for events
}

bool RunGuard::State::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Close && e->spontaneous() && watched->isWindowType()) {
        // The window system's close box: the window closes when the run is over.
        QPointer<QWindow> window(static_cast<QWindow*>(watched));
        if (std::find(closed.begin(), closed.end(), window) == closed.end())
            closed.push_back(window);
        e->ignore();
        return true;
    }
    if (!isUserInput(e->type()))
        return false;
    if (stopsOnEscape && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
        stop.request_stop();
    return true;
}

void RunGuard::State::deliver() {
    const auto now = std::chrono::steady_clock::now();
    std::deque<std::function<void()>> batch;
    {
        const std::lock_guard lock(mutex);
        if (waiting.empty())
            return;
        if (!finished && now - delivered < kPace) {
            if (!pace.isActive())
                pace.start(std::chrono::ceil<std::chrono::milliseconds>(kPace - (now - delivered)));
            return;
        }
        batch.swap(waiting);
    }
    delivered = now;
    room.notify_all();
    for (std::function<void()>& report : batch) {
        try {
            report();
        } catch (...) {
            reportError = std::current_exception();
            const std::lock_guard lock(mutex);
            failed = true;
            waiting.clear();
            room.notify_all();
            return;
        }
    }
}

bool RunGuard::State::over() {
    const std::lock_guard lock(mutex);
    return finished && waiting.empty();
}

bool displayAvailable() {
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return true;
    }
    return false;
}

void prepareProgram() {
    // A block of 4 MB and more is mapped on its own and goes back to the system when it is
    // freed. Left to itself, glibc raises this threshold whenever such a block is freed, and
    // the large blocks after it then stay with the process once they are freed: a scan of a
    // million files kept 20 MB more that way.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    qInstallMessageHandler(quietMessages);
    preparedSlot() = true;
}

bool withoutDisplay() {
    if (!preparedSlot() || !qApp)
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void setApplicationTitle(const QString& title) {
    titleSlot() = title;
}
QString applicationTitle() {
    return titleSlot();
}

QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showErrorBox(const QString& message, const std::string& path) {
    const QString caption = applicationTitle();
    const QString text = errorBoxText(message);
    if (auto& hook = hookSlot()) {
        hook(caption, text);
        return;
    }
    if (withoutDisplay()) {
        // Nobody could press OK: say it on standard error and end, so that an unattended run
        // never waits for ever.
        writeErrorLine(message, path);
        std::_Exit(1);
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.exec();
}

void writeErrorLine(const QString& message, const std::string& path) {
    std::string line = textBytes(applicationTitle()) + ": ";
    if (!path.empty()) {
        appendLineField(line, path);
        line += ": ";
    }
    appendLineField(line, textBytes(errorBoxText(message)));
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(nullptr);
}

void setErrorBoxHook(ErrorBoxHook hook) {
    hookSlot() = std::move(hook);
}

bool dispatch(const std::function<void()>& handler) noexcept {
    try {
        handler();
        return true;
    } catch (const Error& e) {
        showErrorBox(displayText(e.what()), e.path());
    } catch (const std::exception& e) {
        showErrorBox(displayText(e.what()));
    } catch (...) {
        showErrorBox(QCoreApplication::translate("Errors", "Unknown error"));
    }
    return false;
}

RunGuard::RunGuard() : started_(!runGoingOn()) {
    if (!started_)
        return;
    runGoingOn() = true;
    state_ = std::make_unique<State>();
    if (qApp)
        qApp->installEventFilter(state_.get());
}

RunGuard::~RunGuard() {
    if (!started_)
        return;
    if (qApp) {
        // Whatever arrived while the run went on is handled now, its input dropped. Twice: a
        // key the window system delivered during the run may need a second pass to arrive.
        try {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        } catch (...) {
            // Handlers report their own errors; nothing may leave a destructor.
        }
        qApp->removeEventFilter(state_.get());
    }
    const std::vector<QPointer<QWindow>> closed = std::move(state_->closed);
    state_.reset();
    runGoingOn() = false;
    for (const QPointer<QWindow>& window : closed) {
        if (window)
            window->close();
    }
}

bool RunGuard::goingOn() noexcept {
    return runGoingOn();
}

std::stop_token RunGuard::stopOnEscape() {
    if (!state_)
        return {};
    state_->stopsOnEscape = true;
    return state_->stop.get_token();
}

void RunGuard::work(const std::function<void()>& job) {
    State* const s = state_.get();
    if (!s || !qApp || !s->dispatcher || s->working || std::this_thread::get_id() != s->thread) {
        job();
        return;
    }
    s->finished = s->failed = false;
    s->working = true; // before the worker starts: its reports go through the channel
    std::exception_ptr jobError;
    std::thread worker;
    try {
        worker = std::thread([s, &job, &jobError] {
            try {
                job();
            } catch (const JobAbandoned&) {
                // A report failed; its error is the one to raise.
            } catch (...) {
                jobError = std::current_exception();
            }
            {
                const std::lock_guard lock(s->mutex);
                s->finished = true;
            }
            s->dispatcher->wakeUp(); // the last reports now, and the handler goes on
        });
    } catch (const std::system_error&) {
        s->working = false;
        job(); // no thread to be had: the job runs here, as a run once did
        return;
    }
    // At least one round, even for a job that is over at once: the window's due timers and
    // paints have their turn in every run. The worker wakes this loop when it hands over the
    // first of a batch of reports and when the job ends.
    do {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        s->deliver();
    } while (!s->over());
    worker.join();
    s->working = false;
    s->pace.stop();
    if (s->reportError)
        std::rethrow_exception(std::exchange(s->reportError, nullptr));
    if (jobError)
        std::rethrow_exception(jobError);
}

void RunGuard::post(std::function<void()> call) {
    State* const s = state_.get();
    if (!s || !s->working || std::this_thread::get_id() == s->thread) {
        call();
        return;
    }
    std::unique_lock lock(s->mutex);
    s->room.wait(lock, [s] { return s->failed || s->waiting.size() < kWaitingReports; });
    if (s->failed)
        throw JobAbandoned{};
    s->waiting.push_back(std::move(call));
    const bool first = s->waiting.size() == 1;
    lock.unlock();
    if (first)
        s->dispatcher->wakeUp();
}

void terminateApp() {
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void processMessages() {
    QCoreApplication::processEvents();
}

void repaintNow(QWidget* widget) {
    if (widget && widget->isVisible())
        widget->repaint();
}

} // namespace host
