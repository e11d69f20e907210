// Scan benchmark: the product's own path, `Nimbrel --scan FOLDER`, each run a process of its own,
// against fdfind and bfs searching the same tree for the same 19 file types. It builds a tree
// of about 20,000 directories and 200,000 files (2% of the names junk, some hidden) in a data
// folder of its own, keeps it there for later runs, and times on it:
//   - Nimbrel --scan ROOT (a home of its own: the default file types),
//   - fdfind -H -I -t f -i REGEX ROOT, the 19 patterns as one expression (left out with a
//     message where fd-find is not installed),
//   - bfs ROOT -type f \( -iname P1 -o ... \) with the 19 patterns,
//   - bfs ROOT: reading the tree and nothing else, the floor.
// The runs go in rounds, every program once a round, each round starting with another, and the
// median of each program's runs is taken, so that a machine busy with other work weighs on all
// of them alike. Warm: after a first walk has filled the caches. Cold: the page cache, dentries
// and inodes are dropped before every run, which needs the right to write
// /proc/sys/vm/drop_caches; without it the cold rounds are skipped with a message. Each
// program's peak memory (its maximum resident size) is printed beside its time.
//
//   scan_bench [--parts LIST] [--repeat R] [--files N] [--data DIR] [--threads N]
//     --parts LIST  what to run, of warm, cold, million, deep, start, sweep and window
//                   (default: warm,cold,million,deep,start)
//                   warm, cold: the rounds above
//                   million: a folder of 1,000,000 matching files (made once and kept):
//                   Nimbrel --scan against fd, time and peak memory (goals: within fd's time,
//                   under 100 MB), and the Scan page's peak memory with its million rows
//                   (the whole " Scan " click in the offscreen main window; goal under 150 MB)
//                   deep: a tree 10,000 levels deep with two folders at each level (made once
//                   and kept), Nimbrel --scan against bfs, warm
//                   start: what a run costs before any walk: Nimbrel --version and
//                   Nimbrel --scan of an empty folder against fd and bfs doing as little
//                   sweep: the scan engine alone (scan_bench_engine) with 1, 2, 4, 8 and 16
//                   threads, warm and cold
//                   window: the whole " Scan " click of the main window on the tree, warm
//     --repeat R    rounds (default 5)
//     --files N     files in the tree (default 200,000)
//     --data DIR    where the trees are made and kept (default: scan_bench-data beside this
//                   program)
//     --threads N   the engine's threads in the sweep's own runs (default: its own choice)
//   scan_bench --list ROOT   scans ROOT as a drive's root with the default patterns and prints
//                            the full path of every file found, in result-list order.
#include "scanbench.h"

#include <cleaner/core/scanengine.h>
#include <cleaner/runs/resultmodel.h>
#include <cleaner/runs/scanrun.h>
#include <cleaner/window/statusbar.h>
#include <cleaner/window/tsform.h>

#include <host/fs/paths.h>
#include <host/window/app.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench::kPatterns;
using bench::peakKiB;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// --- The trees -----------------------------------------------------------------------------

std::string junkName(std::mt19937& rng, int n) {
    static const char* const forms[] = {"%d.bak",     "Report%d.BAK", "~WRL%04d.tmp", "x%d.TMP",
                                        "data%d.old", "f%d.~1",       "~lock%d.x",    "s%d.$$$",
                                        "t%d.---",    "HELP%d.GID",   "i%d.ftg",      "i%d.fts",
                                        "f%d.fnd",    "FILE%04d.CHK", "core%d.dmp",   "n%d.nch",
                                        "d%d.da0",    "x%d.$db",      "y%d.db$"};
    std::uniform_int_distribution<int> pick(0, 20);
    const int f = pick(rng);
    if (f == 19)
        return "FILE_ID.DIZ";
    if (f == 20)
        return "anti-vir.dat";
    char buf[64];
    std::snprintf(buf, sizeof buf, forms[f], n);
    return buf;
}

std::string plainName(std::mt19937& rng, int n) {
    static const char* const exts[] = {".txt",  ".c",   ".h",  ".png",     ".so", ".py",   ".json",
                                       ".html", ".svg", ".mo", ".desktop", "",    ".conf", ".gz"};
    static const char* const stems[] = {"readme", "main", "index", "icon",  "lib",      "module",
                                        "Config", "test", "data",  "image", "Makefile", "notes"};
    std::uniform_int_distribution<int> s(0, 11), e(0, 13), hidden(0, 49);
    std::string name = hidden(rng) == 0 ? "." : "";
    name += stems[s(rng)];
    name += std::to_string(n);
    name += exts[e(rng)];
    return name;
}

void makeEmptyFile(const std::string& path, off_t size) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (size > 0 && ftruncate(fd, size) != 0) { // sparse: costs no disk
        }
        close(fd);
    }
}

void buildTree(const std::string& root, int files) {
    std::mt19937 rng(20261214);
    const int dirs = std::max(1, files / 10);
    std::vector<std::string> made;
    made.reserve(static_cast<std::size_t>(dirs));
    mkdir(root.c_str(), 0755);
    for (int i = 0; i < dirs; ++i) {
        // New directories hang below a recent one more often than below an old one, which
        // gives a tree some ten levels deep.
        std::string parent = root;
        if (!made.empty()) {
            std::uniform_int_distribution<std::size_t> any(0, made.size() - 1);
            std::uniform_int_distribution<int> coin(0, 3);
            std::size_t at = any(rng);
            if (coin(rng) != 0 && made.size() > 20)
                at = made.size() - 1 - any(rng) % 20;
            if (coin(rng) != 0 || made.size() < 50)
                parent = made[at];
        }
        std::uniform_int_distribution<int> hidden(0, 19);
        std::string path = parent + "/" + (hidden(rng) == 0 ? ".d" : "d") + std::to_string(i);
        if (mkdir(path.c_str(), 0755) == 0)
            made.push_back(std::move(path));
    }
    std::uniform_int_distribution<std::size_t> anyDir(0, made.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<off_t> size(0, 64 * 1024);
    for (int i = 0; i < files; ++i) {
        const std::string& dir = i < 100 ? root : made[anyDir(rng)];
        const std::string name = percent(rng) < 2 ? junkName(rng, i) : plainName(rng, i);
        makeEmptyFile(dir + "/" + name, size(rng));
    }
}

// A folder of `count` files that all match "*.TMP", one level below the root.
void buildMillion(const std::string& root, int count) {
    mkdir(root.c_str(), 0755);
    mkdir((root + "/files").c_str(), 0755);
    char name[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "/files/junk-file-%07d.tmp", i);
        makeEmptyFile(root + name, 0);
    }
}

// `count` levels, each with a leaf folder "l" and the folder "m" that goes on down, and a
// matching file every 100 levels.
void buildDeep(const std::string& root, int count) {
    mkdir(root.c_str(), 0755);
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < count && fd >= 0; ++i) {
        mkdirat(fd, "l", 0755);
        mkdirat(fd, "m", 0755);
        if (i % 100 == 0)
            close(openat(fd, "x.tmp", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        const int next = openat(fd, "m", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    if (fd >= 0)
        close(fd);
}

// Makes a tree once: a marker beside it says it is complete; an incomplete one is made anew.
std::string keptTree(const std::string& data, const std::string& name,
                     void (*build)(const std::string&, int), int count) {
    const std::string root = data + "/" + name;
    const std::string done = root + ".complete";
    if (access(done.c_str(), F_OK) == 0) {
        std::printf("Using the tree %s (made by an earlier run)\n", root.c_str());
        return root;
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::filesystem::create_directories(data, ec);
    std::printf("Making %s: %d files, kept for later runs ...\n", root.c_str(), count);
    std::fflush(stdout);
    const auto t0 = Clock::now();
    build(root, count);
    sync();
    makeEmptyFile(done, 0);
    std::printf("  made in %.1f s\n", secondsSince(t0));
    return root;
}

// --- Runs in their own process ---------------------------------------------------------------

struct Run {
    double seconds = 0;
    long peakKiB = 0; // the process's maximum resident size
    long lines = 0;
    std::string output;
};

// Runs argv, reading its standard output (and throwing its standard error away); times it from
// start to exit and takes its peak memory.
Run runProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(2);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(null, 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    Run r;
    char buf[65536];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
        r.lines += std::count(buf, buf + n, '\n');
        if (r.output.size() < 4096)
            r.output.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.seconds = secondsSince(t0);
    r.peakKiB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "scan_bench: %s failed\n", args[0].c_str());
        std::exit(2);
    }
    return r;
}

bool installed(const char* program) {
    const std::string check = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(check.c_str()) == 0;
}

// Empties the page cache and the dentry and inode caches. Returns "" or why it cannot.
std::string dropCaches() {
    sync();
    const int fd = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string("cannot write /proc/sys/vm/drop_caches: ") + std::strerror(errno);
    const bool ok = write(fd, "3\n", 2) == 2;
    const int err = errno;
    close(fd);
    return ok ? "" : std::string("writing /proc/sys/vm/drop_caches failed: ") + std::strerror(err);
}

std::vector<std::string> patternExpression() {
    std::vector<std::string> e = {"-type", "f", "("};
    for (std::size_t i = 0; i < kPatterns.size(); ++i) {
        if (i > 0)
            e.push_back("-o");
        e.push_back("-iname");
        e.push_back(kPatterns[i]);
    }
    e.push_back(")");
    return e;
}

// The patterns as one regular expression for fd, with the meaning -iname gives them: `*` any
// run, `?` one character, everything else literal (in a class of its own, which needs no
// escaping rules).
std::string patternRegex() {
    std::string re = "^(?:";
    for (std::size_t i = 0; i < kPatterns.size(); ++i) {
        if (i > 0)
            re += '|';
        for (char c : kPatterns[i]) {
            if (c == '*')
                re += ".*";
            else if (c == '?')
                re += '.';
            else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
                re += c;
            else
                re += std::string("[") + c + "]";
        }
    }
    return re + ")$";
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Full paths in result-list order.
int listMode(const std::string& root) {
    nimbrel::ResultModel model;
    nimbrel::scanRun(model, {root}, kPatterns);
    std::string out;
    for (int i = 0; i < model.size(); ++i)
        out += model.fullPath(i) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// The whole " Scan " click in the offscreen main window; prints the rows it shows, its peak
// memory in KiB and the time from the click to the last row added.
int windowMode(int argc, char** argv, const std::string& root) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    host::prepareProgram(); // as the program starts
    // The offscreen platform says once per resize that it has no window frame to size.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (!msg.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s%s\n", type == QtDebugMsg ? "" : "Qt: ", qPrintable(msg));
    });
    nimbrel::TSForm::setListFileDirectory(std::getenv("HOME"));
    QApplication app(argc, argv);
    nimbrel::TSForm form({});
    form.show();
    form.PageControl1->setCurrentWidget(form.TabScan);
    form.TabScanInit();
    QApplication::processEvents();
    form.cDisks->clear();
    form.addScanDrive(QString::fromUtf8(root.c_str()), root);
    const auto t0 = Clock::now();
    form.bScanClick();
    const double click = secondsSince(t0);
    std::printf("%d %ld %.6f\n", form.ListFilesModel->size(), peakKiB(), click);
    return 0;
}

// --- Rounds ----------------------------------------------------------------------------------

struct Program {
    std::string name;
    std::vector<std::string> args;
    std::string unit;            // what it counts: "files", "rows", "entries"
    bool ours = false;           // prints its count (and memory and time) itself, in one line
    std::vector<double> seconds; // one per round
    std::vector<double> peakMB;  // one per round
    std::string count;
};

Program tool(std::string name, std::vector<std::string> args, std::string unit, bool ours = false) {
    return Program{std::move(name), std::move(args), std::move(unit), ours, {}, {}, {}};
}

const Program* named(const std::vector<Program>& programs, const std::string& name) {
    for (const Program& p : programs)
        if (p.name == name)
            return &p;
    return nullptr;
}

void printTimes(const std::vector<Program>& programs) {
    for (const Program& p : programs) {
        std::printf("  %-24s %7.3f s %7.1f MB  (", p.name.c_str(), median(p.seconds),
                    median(p.peakMB));
        for (std::size_t i = 0; i < p.seconds.size(); ++i)
            std::printf("%s%.3f", i ? " " : "", p.seconds[i]);
        std::printf(")  %s %s\n", p.count.c_str(), p.unit.c_str());
    }
}

// Runs every program once a round, starting each round with another program, and prints the
// median time and peak memory of each.
void rounds(const char* title, std::vector<Program>& programs, int repeat, bool cold) {
    std::printf("\n%s, %d rounds:\n", title, repeat);
    for (int round = 0; round < repeat; ++round) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            Program& p = programs[(i + static_cast<std::size_t>(round)) % programs.size()];
            if (cold)
                dropCaches();
            const Run r = runProcess(p.args);
            long rows = 0, kib = 0;
            double click = 0;
            if (p.ours && std::sscanf(r.output.c_str(), "%ld %ld %lf", &rows, &kib, &click) >= 2) {
                p.count = std::to_string(rows);
                p.seconds.push_back(click > 0 ? click : r.seconds);
                p.peakMB.push_back(kib / 1024.0);
            } else {
                p.count = std::to_string(r.lines);
                p.seconds.push_back(r.seconds);
                p.peakMB.push_back(r.peakKiB / 1024.0);
            }
        }
        std::printf("  round %d of %d done (load %s)\n", round + 1, repeat, loadAverage().c_str());
        std::fflush(stdout);
    }
    std::printf("Medians (each run in brackets):\n");
    printTimes(programs);
}

// Prints the ratio of the median times (or peak memories) of two programs, and whether it meets
// its goal (none when `goal` is 0).
void printRatio(const std::vector<Program>& programs, const char* ours, const char* theirs,
                double goal, bool memory = false) {
    const Program* a = named(programs, ours);
    const Program* b = named(programs, theirs);
    if (!a || !b)
        return;
    const double ratio =
        memory ? median(a->peakMB) / median(b->peakMB) : median(a->seconds) / median(b->seconds);
    std::printf("  %-48s %6.2f",
                (std::string(ours) + " / " + theirs + (memory ? ", memory" : "")).c_str(), ratio);
    if (goal > 0)
        std::printf("   (goal <= %.1f: %s)", goal, ratio <= goal ? "met" : "MISSED");
    std::printf("\n");
}

void printMemoryGoal(const std::vector<Program>& programs, const char* name, double goalMB) {
    if (const Program* p = named(programs, name)) {
        const double mb = median(p->peakMB);
        std::printf("  %-48s %6.1f MB (goal < %.0f MB: %s)\n",
                    (std::string(name) + ", peak memory").c_str(), mb, goalMB,
                    mb < goalMB ? "met" : "MISSED");
    }
}

// A home of the bench's own for the programs it runs, so that the user's settings and file
// types do not count: Nimbrel --scan searches for the default file types there.
struct BenchHome {
    BenchHome() {
        path = std::filesystem::temp_directory_path().string() + "/scan_bench-home-XXXXXX";
        if (!mkdtemp(path.data()))
            std::exit(2);
        setenv("HOME", path.c_str(), 1);
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            setenv(var, path.c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    ~BenchHome() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--list")
        return listMode(args[1]);
    if (args.size() == 2 && args[0] == "--window")
        return windowMode(argc, argv, args[1]);

    int files = 200000;
    int repeat = 5;
    unsigned threads = 0;
    std::string parts = ",warm,cold,million,deep,start,";
    std::string data = host::programDirectory() + "scan_bench-data";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool more = i + 1 < args.size();
        if (args[i] == "--files" && more)
            files = std::atoi(args[++i].c_str());
        else if (args[i] == "--repeat" && more)
            repeat = std::max(1, std::atoi(args[++i].c_str()));
        else if (args[i] == "--data" && more)
            data = args[++i];
        else if (args[i] == "--threads" && more)
            threads = static_cast<unsigned>(std::atoi(args[++i].c_str()));
        else if (args[i] == "--parts" && more)
            parts = "," + args[++i] + ",";
        else {
            std::fprintf(stderr, "scan_bench: unknown argument %s\n", args[i].c_str());
            return 2;
        }
    }
    auto part = [&](const char* name) {
        return parts.find(std::string(",") + name + ",") != std::string::npos;
    };

    std::printf("Machine: %u cores, load %s; the scan's threads: %u\n",
                std::thread::hardware_concurrency(), loadAverage().c_str(),
                nimbrel::ScanEngine(kPatterns, {threads}).threads());
    const BenchHome home;
    const std::string root = keptTree(data, "tree-" + std::to_string(files), buildTree, files);
    const std::string nimbrel = host::programDirectory() + "Nimbrel";
    if (access((host::programDirectory() + "NBext.ini").c_str(), F_OK) == 0)
        std::printf("Note: %sNBext.ini is there: Nimbrel --scan searches for its types\n",
                    host::programDirectory().c_str());
    const std::string engineProgram = host::programDirectory() + "scan_bench_engine";
    const auto expr = patternExpression();
    auto bfsOn = [&](const std::string& tree) {
        std::vector<std::string> a = {"bfs", tree};
        a.insert(a.end(), expr.begin(), expr.end());
        return tool("bfs", a, "files");
    };
    const bool haveFd = installed("fdfind");
    auto fdOn = [&](const std::string& tree) {
        return tool("fd", {"fdfind", "-H", "-I", "-t", "f", "-i", patternRegex(), tree}, "files");
    };
    auto scanOf = [&](const std::string& tree) {
        return tool("Nimbrel --scan", {nimbrel, "--scan", tree}, "files");
    };
    if (!haveFd)
        std::printf("fd: skipped (fdfind is not installed; Debian's package is fd-find)\n");

    if (part("warm")) {
        std::vector<Program> programs = {scanOf(root), bfsOn(root),
                                         tool("bare bfs walk", {"bfs", root}, "entries")};
        if (haveFd)
            programs.push_back(fdOn(root));
        runProcess({"bfs", root}); // fills the caches
        rounds("Warm cache", programs, repeat, false);
        std::printf("Ratios of the medians:\n");
        printRatio(programs, "Nimbrel --scan", "fd", 0.6);
        printRatio(programs, "Nimbrel --scan", "bfs", 0);
        printRatio(programs, "Nimbrel --scan", "bare bfs walk", 0);
    }

    const std::string cannotDrop = part("cold") || part("sweep") ? dropCaches() : "";
    if (part("cold") && !cannotDrop.empty())
        std::printf("\nCold cache: skipped (%s; it needs root)\n", cannotDrop.c_str());
    if (part("cold") && cannotDrop.empty()) {
        std::vector<Program> programs = {scanOf(root), bfsOn(root)};
        if (haveFd)
            programs.push_back(fdOn(root));
        rounds("Cold cache (caches dropped before every run)", programs, repeat, true);
        std::printf("Ratios of the medians:\n");
        printRatio(programs, "Nimbrel --scan", "fd", 0.6);
        printRatio(programs, "Nimbrel --scan", "bfs", 0);
    }

    if (part("million")) {
        const std::string folder = keptTree(data, "million", buildMillion, 1000000);
        std::vector<Program> programs = {scanOf(folder)};
        if (haveFd)
            programs.push_back(fdOn(folder));
        runProcess({"bfs", folder}); // fills the caches
        rounds("A folder of 1,000,000 matching files, warm cache", programs, repeat, false);
        std::printf("Ratios of the medians:\n");
        printRatio(programs, "Nimbrel --scan", "fd", 1.0);
        printMemoryGoal(programs, "Nimbrel --scan", 100);
        printRatio(programs, "Nimbrel --scan", "fd", 0, true);
        std::vector<Program> page = {
            tool("Scan page", {"/proc/self/exe", "--window", folder}, "rows", true)};
        rounds("The Scan page with the million rows (the whole \" Scan \" click)", page, 1, false);
        printMemoryGoal(page, "Scan page", 150);
    }

    if (part("deep")) {
        const std::string tree = keptTree(data, "deep", buildDeep, 10000);
        std::vector<Program> programs = {scanOf(tree), bfsOn(tree)};
        runProcess({"bfs", tree}); // fills the caches
        rounds("A tree 10,000 levels deep, two folders at each, warm cache", programs, repeat,
               false);
        std::printf("Ratios of the medians:\n");
        printRatio(programs, "Nimbrel --scan", "bfs", 2.0);
    }

    if (part("start")) {
        const std::string empty = data + "/empty";
        mkdir(empty.c_str(), 0755);
        std::vector<Program> programs = {
            tool("Nimbrel --version", {nimbrel, "--version"}, "lines"),
            tool("Nimbrel --scan EMPTY", {nimbrel, "--scan", empty}, "files"),
            tool("fd --version", {"fdfind", "--version"}, "lines"),
            tool("bfs EMPTY", {"bfs", empty}, "entries"), tool("true", {"true"}, "lines")};
        if (!haveFd)
            programs.erase(programs.begin() + 2);
        rounds("Before any walk: starting and ending", programs, repeat * 4, false);
        printRatio(programs, "Nimbrel --scan EMPTY", "bfs EMPTY", 0);
    }

    if (part("window")) {
        std::vector<Program> programs = {
            tool("Scan page", {"/proc/self/exe", "--window", root}, "rows", true), bfsOn(root)};
        runProcess({"bfs", root});
        rounds("The whole \" Scan \" click of the main window, warm cache", programs, repeat,
               false);
        printRatio(programs, "Scan page", "bfs", 0);
    }

    if (part("sweep")) {
        for (const bool cold : {false, true}) {
            if (cold && !cannotDrop.empty())
                break;
            std::vector<Program> programs;
            for (unsigned t : {1u, 2u, 4u, 8u, 16u})
                programs.push_back(tool("engine, " + std::to_string(t) + " threads",
                                        {engineProgram, root, std::to_string(t)}, "files", true));
            if (haveFd)
                programs.push_back(fdOn(root));
            if (!cold)
                runProcess({"bfs", root});
            rounds(cold ? "The engine's threads, cold cache" : "The engine's threads, warm cache",
                   programs, repeat, cold);
        }
    }
    std::printf("\nLoad at the end: %s\n", loadAverage().c_str());
    return 0;
}
