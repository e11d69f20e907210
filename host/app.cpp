/*
 * Keeps the window layer's process-wide state in function-local statics: the error hook, the
 * title, whether prepareProgram ran, whether a run is going on, and the input filter. Each is
 * created on first use. An error escaping a handler passes through dispatch into showErrorBox.
 * That function gives caption and text to an installed hook if there is one; otherwise, when
 * prepared and without a display, it writes one line and exits with status 1; otherwise it shows a
 * modal box. RunGuard marks a run with a flag and, while a QApplication exists, installs a filter
 * that swallows input until its destructor drains the queue and removes the filter.
 */
#include "app.h"

#include "displaytext.h"
#include "errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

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

// prepareProgram installs this in place of Qt's default output, so debug, info and warning
// messages are never printed.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Only what ends the program is worth a line.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", textBytes(message).c_str());
}

// Keyboard and mouse input, of every kind a window receives.
bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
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

class InputDropper : public QObject {
protected:
    // Installed on qApp, this filter sees events for every object; returning true stops an input
    // event from reaching any of them, and every other event passes on.
    bool eventFilter(QObject*, QEvent* e) override { return isUserInput(e->type()); }
};

bool& runGoingOn() {
    static bool going = false;
    return going;
}
std::unique_ptr<InputDropper>& dropperSlot() {
    static std::unique_ptr<InputDropper> dropper;
    return dropper;
}
} // namespace

// Only checks that a variable is set and non-empty, so QT_QPA_PLATFORM=offscreen also returns
// true.
bool displayAvailable() {
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return true;
    }
    return false;
}

void prepareProgram() {
    qInstallMessageHandler(quietMessages);
    preparedSlot() = true;
}

bool withoutDisplay() {
    // Without prepareProgram the box is always chosen; before a QApplication exists this also
    // returns false.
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

// Compares the last UTF-16 unit: "Disk full" becomes "Disk full.", while "Failed to get data for
// 'Temp'" stays as is because a quote sorts before ".".
QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showErrorBox(const QString& message, const std::string& path) {
    const QString caption = applicationTitle();
    const QString text = errorBoxText(message);
    // The hook is checked first, so tests receive the text even when the program runs without a
    // display.
    if (auto& hook = hookSlot()) {
        hook(caption, text);
        return;
    }
    if (withoutDisplay()) {
        // Nobody could press OK: say it on standard error and end, so that an unattended run
        // never waits for ever.
        writeErrorLine(message, path);
        // _Exit runs no atexit handlers and flushes no stdio buffers, which is why writeErrorLine
        // ends with fflush(nullptr).
        std::_Exit(1);
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    // exec() runs a local event loop until OK is pressed, so queued events keep being handled
    // meanwhile.
    box.exec();
}

void writeErrorLine(const QString& message, const std::string& path) {
    // Title "Setup", path "/tmp/x" and message "Disk full" give "Setup: /tmp/x: Disk full." plus a
    // newline.
    std::string line = textBytes(applicationTitle()) + ": ";
    if (!path.empty())
        line += path + ": ";
    line += textBytes(errorBoxText(message)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(nullptr);
}

void setErrorBoxHook(ErrorBoxHook hook) {
    hookSlot() = std::move(hook);
}

// Error is caught before std::exception because it derives from it, and only Error carries a path;
// each caught error shows the box and returns false.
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

// Only the first live guard starts; a nested one changes nothing, and its destructor leaves the
// flag and filter alone.
RunGuard::RunGuard() : started_(!runGoingOn()) {
    if (!started_)
        return;
    runGoingOn() = true;
    // Without a QApplication only the flag is set and no input is filtered.
    if (qApp) {
        dropperSlot() = std::make_unique<InputDropper>();
        qApp->installEventFilter(dropperSlot().get());
    }
}

RunGuard::~RunGuard() {
    if (!started_)
        return;
    if (auto& dropper = dropperSlot()) {
        // Whatever arrived while the run went on is handled now, its input dropped. Twice: a
        // key the window system delivered during the run may need a second pass to arrive.
        try {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        } catch (...) {
            // Handlers report their own errors; nothing may leave a destructor.
        }
        if (qApp)
            qApp->removeEventFilter(dropper.get());
        // The filter is removed before it is deleted, so no event reaches a deleted object.
        dropper.reset();
    }
    // Cleared last, so a handler run by processEvents above still finds a run going on and cannot
    // start another.
    runGoingOn() = false;
}

void terminateApp() {
    // Queued, so quit runs only when control returns to qApp's event loop.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void halt() {
    std::_Exit(0);
}

void processMessages() {
    QCoreApplication::processEvents();
}

void repaintNow(QWidget* widget) {
    // repaint() paints at once rather than scheduling; a null or hidden widget is skipped.
    if (widget && widget->isVisible())
        widget->repaint();
}

} // namespace host
