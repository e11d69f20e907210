#include "app.h"

#include <host/base/errors.h>
#include <host/base/text.h>
#include <host/base/translate.h>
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
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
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

// The words Qt reports a thread it could not start with (a QThread, one of a thread pool's).
constexpr QLatin1String kThreadNotStarted("QThread::start: Thread creation error");

void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.startsWith(kThreadNotStarted)) {
        // Qt goes on without the thread and then waits for it for ever. Ended here, the program
        // says why: "... (Resource temporarily unavailable)" carries the system's words.
        const qsizetype open = message.lastIndexOf(QLatin1Char('('));
        const QString reason = open >= 0 && message.endsWith(QLatin1Char(')'))
                                   ? message.mid(open + 1, message.size() - open - 2)
                                   : message;
        writeErrorLine(displayText(cannotStartThread(textBytes(reason))));
        std::_Exit(1);
    }
    // Only what ends the program is worth a line. Qt reports a failed system call it can do
    // without as critical too (a runtime folder it could not make in a read-only $TMPDIR): a line
    // of that kind would stand beside the program's own error line as if it were one.
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", textBytes(message).c_str());
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The platforms Qt was asked to try, in order, before the offscreen one was added; set by
// PlatformArguments.
std::optional<std::vector<std::string>>& requestedPlatforms() {
    static std::optional<std::vector<std::string>> platforms;
    return platforms;
}

std::vector<std::string> splitPlatforms(std::string_view list) {
    std::vector<std::string> platforms;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (end > start)
            platforms.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return platforms;
}

// A platform's name without the arguments it may carry ("xcb:nograb" is "xcb").
std::string platformName(std::string_view platform) {
    return lowerAscii(platform.substr(0, std::min(platform.find(':'), platform.size())));
}

// The platforms Qt tries when it is not told: X11's, or in a Wayland session Wayland's first,
// except on GNOME, where Qt keeps to X11 (through XWayland).
std::vector<std::string> sessionPlatforms() {
    const std::string session = lowerAscii(environmentValue("XDG_SESSION_TYPE"));
    const bool gnome =
        lowerAscii(environmentValue("XDG_CURRENT_DESKTOP")).find("gnome") != std::string::npos ||
        lowerAscii(environmentValue("XDG_SESSION_DESKTOP")).find("gnome") != std::string::npos;
    std::vector<std::string> platforms = {"xcb"};
    if (session == "wayland" && !gnome)
        platforms.insert(platforms.begin(), "wayland");
    else if (session == "wayland" || !environmentValue("WAYLAND_DISPLAY").empty())
        platforms.emplace_back("wayland"); // where X11 cannot be had
    return platforms;
}

bool screenless(std::string_view platform) {
    const std::string name = platformName(platform);
    return name == "offscreen" || name == "minimal";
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

bool onlyScreenlessPlatforms() {
    const std::vector<std::string> platforms = splitPlatforms(environmentValue("QT_QPA_PLATFORM"));
    return !platforms.empty() && std::all_of(platforms.begin(), platforms.end(),
                                             [](const std::string& p) { return screenless(p); });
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
    return screenless(textBytes(QGuiApplication::platformName()));
}

PlatformArguments::PlatformArguments(int argc, char** argv) {
    const std::string given = environmentValue("QT_QPA_PLATFORM");
    std::vector<std::string> platforms = given.empty() ? sessionPlatforms() : splitPlatforms(given);
    requestedPlatforms() = platforms;
    if (std::none_of(platforms.begin(), platforms.end(),
                     [](const std::string& p) { return screenless(p); }))
        platforms.emplace_back("offscreen");
    std::string list;
    for (const std::string& p : platforms)
        list += (list.empty() ? "" : ";") + p;

    strings_.emplace_back(argc > 0 ? argv[0] : "");
    strings_.emplace_back("-platform");
    strings_.push_back(std::move(list));
    for (int i = 1; i < argc; ++i)
        strings_.emplace_back(argv[i]);
    for (std::string& s : strings_)
        pointers_.push_back(s.data());
    argc_ = static_cast<int>(strings_.size());
    pointers_.push_back(nullptr);
}

NoScreen noScreen() {
    if (!withoutDisplay())
        return NoScreen::None;
    const std::string current = platformName(textBytes(QGuiApplication::platformName()));
    const std::vector<std::string> asked =
        requestedPlatforms().value_or(splitPlatforms(environmentValue("QT_QPA_PLATFORM")));
    const bool askedFor = std::any_of(asked.begin(), asked.end(), [&](const std::string& p) {
        return platformName(p) == current;
    });
    return askedFor ? NoScreen::ScreenlessQt : NoScreen::NotOpened;
}

std::string namedDisplay() {
    std::string display = environmentValue("DISPLAY");
    if (display.empty())
        display = environmentValue("WAYLAND_DISPLAY");
    std::string field;
    appendLineField(field, display);
    return field;
}

std::string threadStartFailure() {
    // As many at once as Qt's window platforms start of their own (the event reader, the D-Bus
    // connection, the painters' helpers), so that a limit that would stop one of them shows here.
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::string failure;
    std::mutex mutex;
    std::condition_variable allThere;
    int started = 0;
    try {
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                std::unique_lock lock(mutex);
                ++started;
                allThere.notify_all();
                allThere.wait(lock, [&] { return started == kThreads || !failure.empty(); });
            });
        }
    } catch (const std::system_error& e) {
        const std::lock_guard lock(mutex);
        failure = std::strerror(e.code().value());
        allThere.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    return failure;
}

std::string cannotStartThread(const std::string& reason) {
    return arg(translate("Errors", "Cannot start a thread: %1"), {reason});
}

void setApplicationTitle(const QString& title) {
    titleSlot() = title;
}
QString applicationTitle() {
    return titleSlot();
}

QString errorBoxText(const QString& message) {
    return displayText(fullStopped(textBytes(message)));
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

QString exceptionMessage(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QCoreApplication::translate("Errors", "Out of memory");
    return displayText(e.what());
}

bool dispatch(const std::function<void()>& handler) noexcept {
    try {
        handler();
        return true;
    } catch (const Error& e) {
        showErrorBox(displayText(e.what()), e.path());
    } catch (const std::exception& e) {
        showErrorBox(exceptionMessage(e));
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
