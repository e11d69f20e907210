#pragma once
// What a command-line mode shows on a terminal while it works, and how it ends when it is
// interrupted. Without Qt.
//
// While an InterruptGuard lives, Ctrl-C (SIGINT), SIGTERM, SIGHUP and a reader that went away
// (SIGPIPE) end the program at once, by that signal (a shell counts 128 + its number: 130 for
// Ctrl-C). On a terminal the line the cursor stands on is erased first (the progress line, the
// echo "^C"), so that the terminal is left clean; and a write of records (writeRecords) is always
// finished first, so that the output never ends in half a record.

#include <chrono>
#include <string>
#include <string_view>

namespace host {

// Writes all of `data`, which holds whole records, to `fd`. Returns false with errno set when
// the write fails.
bool writeRecords(int fd, std::string_view data);

class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// A one-line progress on standard error where standard error is a terminal: shown in place,
// cut to the terminal's width, erased at the end. Where it is not a terminal, nothing.
class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool active() const noexcept { return active_; }
    // Whether a new line is due: the first a tenth of a second after the start, then ten a
    // second.
    bool due() const;
    // Shows `text` (UTF-8, one line with no controls) in place of the one shown before, cut to
    // the terminal's width; when `tail` is not empty, that much of the text's end is kept and
    // what comes before it is cut ("...").
    void show(std::string_view text, std::size_t tail = 0);
    // Erases the line shown, if any.
    void clear();

private:
    bool active_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point next_;
};

// The columns a terminal takes for `text` (UTF-8): East Asian wide characters take two,
// combining marks none, other characters one.
std::size_t terminalColumns(std::string_view text);

} // namespace host
