#pragma once
// The window layer's conventions: the error box, the dispatcher every event handler runs
// through, and the three ways a program ends or yields.

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

class QWidget;

namespace host {

// True when a display is named: DISPLAY or WAYLAND_DISPLAY is set, or Qt is told which platform
// to use (QT_QPA_PLATFORM). Whether it can be opened shows once the QApplication exists (see
// PlatformArguments and withoutDisplay()).
bool displayAvailable();

// True when Qt is told to use only platforms without a screen (QT_QPA_PLATFORM=offscreen or
// minimal): no window of the program could be seen, so none need be made.
bool onlyScreenlessPlatforms();

// Run by each program's entry before its QApplication exists. Large blocks of memory go back to
// the system as soon as they are freed. Qt's own warnings, notes and complaints short of a fatal
// error ("XDG_RUNTIME_DIR not set", "This plugin does not support propagateSizeHints()",
// "error creating runtime directory") are not printed. A thread that Qt then cannot start (its
// event reader, its D-Bus connection, its painters' helpers) ends the program at once with the
// line "<title>: Cannot start a thread: <reason>." on standard error and exit status 1, where Qt
// itself would wait for ever for that thread. And when the program then runs without a display
// (Qt's offscreen or minimal platform), nobody can answer a window: an error that would open the
// error box is written to standard error as one line naming the program, the path concerned and
// the message, and the program ends at once with exit status 1.
void prepareProgram();
// True when the program was prepared by prepareProgram() and runs without a display.
bool withoutDisplay();

// The arguments for a program's QApplication: the program's own, and Qt's list of platforms to
// try (its "-platform" option). The list is the one Qt would take (QT_QPA_PLATFORM, else the
// session's: Wayland's where the session is one, except on GNOME, then X11's), with Qt's
// offscreen platform last, so that a display that cannot be opened (a server that has gone, a
// DISPLAY left over from a session that ended) leaves the program on the offscreen platform,
// where withoutDisplay() is true, instead of aborting it. The environment is left as it is, so
// the programs started from the windows (a browser) choose their own platform.
class PlatformArguments {
public:
    PlatformArguments(int argc, char** argv);
    PlatformArguments(const PlatformArguments&) = delete;
    PlatformArguments& operator=(const PlatformArguments&) = delete;
    // What QApplication takes; both stay valid as long as this object.
    int& argc() { return argc_; }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
    int argc_ = 0;
};

// Why the windows of a program that was prepared by prepareProgram() cannot reach a screen,
// once its QApplication exists.
enum class NoScreen {
    None,         // they can: the display opened
    NotOpened,    // the display named could not be opened; Qt fell back to its offscreen platform
    ScreenlessQt, // Qt was told to use a platform without a screen (offscreen, minimal)
};
NoScreen noScreen();
// The display the program was asked to open, for a line that names it: DISPLAY, else
// WAYLAND_DISPLAY, escaped as a field of a line (host::appendLineField).
std::string namedDisplay();

// Starts a thread and waits for its end: "" when that worked, else why it did not (the
// system's words, "Resource temporarily unavailable"). Run before a QApplication that is to reach
// a display is made: Qt's platforms start threads of their own and wait for them, so a program
// that cannot start one (a task limit, an address-space limit) can only say so, not show windows.
std::string threadStartFailure();
// The message of that failure, as the error line and the error box give it.
std::string cannotStartThread(const std::string& reason);

// The application title: caption of every error box (set once at start).
void setApplicationTitle(const QString& title);
QString applicationTitle();

// The error box text: the message, with a full stop appended when it is not empty and its last
// character sorts after ".".
QString errorBoxText(const QString& message);

// Shows the error box: caption = the application title,
// critical icon, one OK button. While a hook is installed (tests) the box is not shown and the
// hook receives caption and text instead. Without a display (see prepareProgram) the error is
// one line on standard error, "<title>: <path>: <text>" (no path part when `path` is empty),
// and the program ends with exit status 1. The path and the text are written as fields of a line
// (host::appendLineField): a newline or a control byte in a file's name can neither end the line
// nor reach the terminal.
void showErrorBox(const QString& message, const std::string& path = {});
// Writes an error as that one line on standard error, without ending the program (for the
// command-line modes, which never show a box).
void writeErrorLine(const QString& message, const std::string& path = {});
using ErrorBoxHook = std::function<void(const QString& caption, const QString& text)>;
void setErrorBoxHook(ErrorBoxHook hook);

// The message of an error that is not the program's own (std::bad_alloc is "Out of memory").
QString exceptionMessage(const std::exception& e);

// Runs an event handler: an error it does not catch ends it and is shown in the error box.
// Returns false when the handler ended with an error.
bool dispatch(const std::function<void()>& handler) noexcept;

// Connects a signal to a member handler through dispatch().
template <typename Sender, typename Signal, typename Receiver, typename Handler>
void connectHandler(Sender* sender, Signal signal, Receiver* receiver, Handler handler) {
    QObject::connect(sender, signal, receiver,
                     [receiver, handler](auto&&...) { dispatch([&] { (receiver->*handler)(); }); });
}

// One run at a time. A run is a handler that works until its job is done: an installation, an
// uninstallation, a clean run, a scan, a deletion. While a run goes on no other run starts, and
// the keys and mouse clicks that reach the program are dropped, those still waiting when it ends
// included, so that a key held down or a button pressed again is not replayed afterwards.
//     host::RunGuard run;
//     if (!run.started())
//         return; // another run is going on
//
// The long part of a run, its job, goes to work(): it is done on a worker thread while the
// handler waits in an event loop of its own that keeps the windows alive (they paint, answer the
// window system and its "are you still there" pings, and timers fire), input still dropped.
// What the job reports goes through relay() to the widgets on this thread, in order, and all of
// it is shown before the handler goes on with its next step.
//     run.work([&] { purge(targets, run.relay(report)); });
class RunGuard {
public:
    RunGuard();
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    bool started() const noexcept { return started_; }
    // True while a run goes on.
    static bool goingOn() noexcept;

    // From now on Esc, pressed while this run goes on, asks it to stop (the key itself is
    // dropped like any other); the job sees the request through the token.
    std::stop_token stopOnEscape();

    // Does `job` on a worker thread and returns when it has ended. A window the user closes
    // meanwhile closes once the run is over. An error the job raises is raised again here, once
    // every report it made before has been shown; so is an error raised by a relayed report, and
    // the job then ends at its next report. Without a thread to be had, the job runs here.
    void work(const std::function<void()>& job);

    // A report for the job: called on the worker, it runs `report` on this thread, in the order
    // the reports are made. Its arguments are kept until then (a string_view as a string). The
    // job waits while many reports are still to be shown, so that a fast job never heaps them
    // up. Called on this thread, it runs `report` at once.
    template <class... Args>
    std::function<void(Args...)> relay(std::function<void(Args...)> report);

private:
    struct State;
    template <class T>
    using Kept = std::conditional_t<std::is_same_v<std::decay_t<T>, std::string_view>, std::string,
                                    std::decay_t<T>>;
    // Runs `call` on this thread: at once here, queued from the worker.
    void post(std::function<void()> call);

    bool started_;
    std::unique_ptr<State> state_;
};

template <class... Args>
std::function<void(Args...)> RunGuard::relay(std::function<void(Args...)> report) {
    if (!report)
        return {};
    return [this, report = std::move(report)](Args... args) {
        auto kept = std::make_shared<std::tuple<Kept<Args>...>>(std::forward<Args>(args)...);
        post([report, kept] { std::apply([&](auto&... a) { report(std::move(a)...); }, *kept); });
    };
}

// Posts a quit request: the current handler runs to its end, then the message loop stops.
void terminateApp();
// Handles every event already waiting, then returns.
void processMessages();
// Repaints one widget at once (label, progress bar, status bar, list).
void repaintNow(QWidget* widget);

} // namespace host
