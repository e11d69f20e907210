#include "terminal.h"

#include "text.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/ioctl.h>
#include <unistd.h>

namespace host {

namespace {

// The program's one writer (the thread that runs the command) and the signal handler agree
// through these, which are lock-free: what the writer does now, and the signal that came while
// it wrote.
enum Writing : int { kIdle, kBusy, kSignalled, kEnding };
std::atomic<int> g_writing{kIdle};
std::atomic<int> g_signal{0};
// Where the line the cursor stands on is erased when the program is interrupted: standard
// error, or standard output, when it is a terminal (-1: neither is).
int g_eraseOn = -1;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
struct sigaction g_before[std::size(kSignals)];
bool g_installed[std::size(kSignals)];

constexpr char kToEnd[] = "\033[K"; // erases from the cursor to the end of the line
constexpr char kErase[] = "\r\033[K";

// Ends the program by `sig` at once, the line the cursor stands on erased: the progress line,
// or what the terminal shows of the record it was cut off in (a terminal throws away the output
// it has not shown yet when Ctrl-C is typed), or its echo "^C". Async-signal-safe.
[[noreturn]] void endBy(int sig) {
    if (g_eraseOn >= 0)
        (void)!::write(g_eraseOn, kErase, sizeof kErase - 1);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(sig, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

void onSignal(int sig) {
    int state = kIdle;
    if (g_writing.compare_exchange_strong(state, kEnding))
        endBy(sig);
    if (state == kBusy) {
        // The write goes on to its end; then the program ends (finishWrite).
        g_signal.store(sig);
        g_writing.compare_exchange_strong(state, kSignalled);
    }
}

void startWrite() {
    int state = kIdle;
    if (!g_writing.compare_exchange_strong(state, kBusy)) {
        for (;;)
            ::pause(); // a signal handler is ending the program
    }
}

void finishWrite() {
    int state = kBusy;
    if (!g_writing.compare_exchange_strong(state, kIdle))
        endBy(g_signal.load());
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::size_t terminalWidth() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

char32_t codePoint(std::string_view s, std::size_t i, std::size_t len) {
    const auto b = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]));
    };
    switch (len) {
    case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default:
        return b(0);
    }
}

std::size_t columnsOf(char32_t c) {
    const auto in = [c](char32_t from, char32_t to) { return c >= from && c <= to; };
    if (in(0x0300, 0x036F) || in(0x1AB0, 0x1AFF) || in(0x1DC0, 0x1DFF) || in(0x20D0, 0x20FF) ||
        in(0xFE20, 0xFE2F) || c == 0x200B)
        return 0;
    if (in(0x1100, 0x115F) || in(0x2E80, 0x303E) || in(0x3041, 0x33FF) || in(0x3400, 0x4DBF) ||
        in(0x4E00, 0x9FFF) || in(0xA000, 0xA4CF) || in(0xAC00, 0xD7A3) || in(0xF900, 0xFAFF) ||
        in(0xFE30, 0xFE4F) || in(0xFF00, 0xFF60) || in(0xFFE0, 0xFFE6) || in(0x1F300, 0x1F64F) ||
        in(0x1F900, 0x1F9FF) || in(0x20000, 0x3FFFD))
        return 2;
    return 1;
}

// The characters of `text`, each with its bytes and columns.
template <class Use> void eachCharacter(std::string_view text, Use use) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = utf8SequenceLength(text, i);
        const std::size_t columns = len ? columnsOf(codePoint(text, i, len)) : 1;
        len = std::max<std::size_t>(len, 1);
        use(i, len, columns);
        i += len;
    }
}

// The longest start of `text` that takes at most `columns`.
std::string_view headIn(std::string_view text, std::size_t columns) {
    std::size_t end = 0, used = 0;
    bool full = false;
    eachCharacter(text, [&](std::size_t i, std::size_t len, std::size_t c) {
        if (full || used + c > columns) {
            full = true;
            return;
        }
        used += c;
        end = i + len;
    });
    return text.substr(0, end);
}

// The longest end of `text` that takes at most `columns`.
std::string_view tailIn(std::string_view text, std::size_t columns) {
    std::size_t total = terminalColumns(text);
    std::size_t start = 0;
    eachCharacter(text, [&](std::size_t i, std::size_t len, std::size_t c) {
        if (total > columns) {
            total -= c;
            start = i + len;
        }
    });
    return text.substr(start);
}

} // namespace

std::size_t terminalColumns(std::string_view text) {
    std::size_t columns = 0;
    eachCharacter(text, [&](std::size_t, std::size_t, std::size_t c) { columns += c; });
    return columns;
}

bool writeRecords(int fd, std::string_view data) {
    startWrite();
    const bool written = writeAll(fd, data);
    const int error = errno;
    finishWrite();
    errno = error;
    return written;
}

InterruptGuard::InterruptGuard() {
    g_eraseOn = ::isatty(STDERR_FILENO) == 1   ? STDERR_FILENO
                : ::isatty(STDOUT_FILENO) == 1 ? STDOUT_FILENO
                                               : -1;
    struct sigaction handler {};
    handler.sa_handler = onSignal;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        g_installed[i] = false;
        // A signal ignored by whoever started the program (a job in the background ignores
        // Ctrl-C) stays ignored.
        if (::sigaction(kSignals[i], nullptr, &g_before[i]) == 0 &&
            g_before[i].sa_handler == SIG_DFL)
            g_installed[i] = ::sigaction(kSignals[i], &handler, nullptr) == 0;
    }
}

InterruptGuard::~InterruptGuard() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (g_installed[i])
            ::sigaction(kSignals[i], &g_before[i], nullptr);
}

ProgressLine::ProgressLine()
    : active_(::isatty(STDERR_FILENO) == 1),
      next_(std::chrono::steady_clock::now() + std::chrono::milliseconds(100)) {}

ProgressLine::~ProgressLine() {
    clear();
}

bool ProgressLine::due() const {
    return active_ && std::chrono::steady_clock::now() >= next_;
}

void ProgressLine::show(std::string_view text, std::size_t tail) {
    if (!active_)
        return;
    next_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    // One column is left free: a line that fills the width would wrap on some terminals.
    const std::size_t width = terminalWidth() - 1;
    tail = std::min(tail, text.size());
    const std::string_view head = text.substr(0, text.size() - tail);
    const std::string_view end = text.substr(text.size() - tail);
    std::string line = "\r";
    if (terminalColumns(text) <= width) {
        line += text;
    } else if (const std::size_t headColumns = terminalColumns(head); headColumns + 4 <= width) {
        line += head;
        line += "...";
        line += tailIn(end, width - headColumns - 3);
    } else {
        line += headIn(head, width);
    }
    line += kToEnd; // what the line shown before left beyond this one
    startWrite();
    writeAll(STDERR_FILENO, line);
    shown_ = true;
    finishWrite();
}

void ProgressLine::clear() {
    if (!shown_)
        return;
    startWrite();
    writeAll(STDERR_FILENO, kErase);
    shown_ = false;
    finishWrite();
}

} // namespace host
