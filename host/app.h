#pragma once
// The window layer's conventions: the error box, the dispatcher every event handler runs
// through, and the three ways a program ends or yields.

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <string>

class QWidget;

namespace host {

// True when windows can reach a screen: DISPLAY or WAYLAND_DISPLAY is set, or Qt is told which
// platform to use (QT_QPA_PLATFORM).
bool displayAvailable();

// Run by each program's entry before its QApplication exists. Qt's own warnings and notes
// ("XDG_RUNTIME_DIR not set", "This plugin does not support propagateSizeHints()") are not
// printed. And when the program then runs without a display (Qt's offscreen or minimal
// platform), nobody can answer a window: an error that would open the error box is written to
// standard error as one line naming the program, the path concerned and the message, and the
// program ends at once with exit status 1.
void prepareProgram();
// True when the program was prepared by prepareProgram() and runs without a display.
bool withoutDisplay();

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
// and the program ends with exit status 1.
void showErrorBox(const QString& message, const std::string& path = {});
// Writes an error as that one line on standard error, without ending the program (for the
// command-line modes, which never show a box).
void writeErrorLine(const QString& message, const std::string& path = {});
using ErrorBoxHook = std::function<void(const QString& caption, const QString& text)>;
void setErrorBoxHook(ErrorBoxHook hook);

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
class RunGuard {
public:
    RunGuard();
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    bool started() const noexcept { return started_; }

private:
    bool started_;
};

// Posts a quit request: the current handler runs to its end, then the message loop stops.
void terminateApp();
// Ends the process at once, with exit code 0.
[[noreturn]] void halt();
// Handles every event already waiting, then returns.
void processMessages();
// Repaints one widget at once (label, progress bar, status bar, list).
void repaintNow(QWidget* widget);

} // namespace host
