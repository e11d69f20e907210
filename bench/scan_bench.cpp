// Scan benchmark. Builds a tree of about 20,000 directories and 200,000 files (2% of the names
// junk, some hidden) in a data folder of its own, keeps it there for later runs, and times on it:
//   - the scan engine alone (walk, matching and the per-pattern hand-out),
//   - the whole " Scan " click of the main window on the offscreen platform, all rows added
//     (timed inside the window's process from the click to its end; the whole process with
//     Qt's start-up and the first writing of the settings is shown beside it),
//   - fdfind -H -I -t f --min-depth 2 -i REGEX, the 19 default patterns as one expression
//     (left out with a message where fd-find is not installed),
//   - bfs ROOT -mindepth 2 -type f \( -iname P1 -o ... \) with the 19 patterns,
//   - find with the same expression,
//   - bfs ROOT -mindepth 2: reading the tree and nothing else, the floor.
// Each run is a process of its own. The runs go in rounds, every program once a round, and the
// median of each program's runs is taken, so that a machine busy with other work weighs on all
// of them alike. Warm: after a first walk has filled the caches. Cold: the page cache, dentries
// and inodes are dropped before every run, which needs the right to write
// /proc/sys/vm/drop_caches; without it the cold rounds are skipped with a message.
//
//   scan_bench [--parts LIST] [--repeat R] [--files N] [--data DIR] [--threads N]
//     --parts LIST  what to run, of warm, cold, sweep, million and deep (default:
//                   warm,cold,deep)
//                   warm, cold: the rounds above
//                   sweep: the engine with 1, 2, 4, 8 and 15 threads, warm and cold
//                   million: a folder of 1,000,000 matching files (made once and kept) scanned
//                   by the engine and by the window, printing each one's peak memory
//                   deep: a tree 10,000 levels deep with two folders at each level (made once
//                   and kept), `Nimbrel --scan` on it against bfs with the same patterns, warm
//     --repeat R    rounds (default 3)
//     --files N     files in the tree (default 200,000)
//     --data DIR    where the trees are made and kept (default: scan_bench-data beside this
//                   program)
//     --threads N   the engine's threads (default: its own choice)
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
    long lines = 0;
    std::string output;
};

// Runs argv, reading its standard output; times it from start to exit.
Run runProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(2);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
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
    waitpid(pid, &status, 0);
    r.seconds = secondsSince(t0);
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
    // The window keeps its settings and list files in a home of its own, removed afterwards.
    std::string home = std::filesystem::temp_directory_path().string() + "/scan_bench-home-XXXXXX";
    if (!mkdtemp(home.data()))
        return 2;
    setenv("HOME", home.c_str(), 1);
    for (const char* var :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        setenv(var, home.c_str(), 1);
    nimbrel::TSForm::setListFileDirectory(home);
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
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}

// --- Rounds ----------------------------------------------------------------------------------

struct Program {
    std::string name;
    std::vector<std::string> args;
    std::string unit;            // what it counts: "files", "rows", "entries"
    bool ours;                   // prints its count; the tools print a line per find
    std::vector<double> seconds; // one per round
    std::string count;
    // The window times its click itself (the third number it prints): `seconds` are the
    // clicks, these the whole process, start-up and first settings included.
    std::vector<double> processSeconds;
};

const Program* named(const std::vector<Program>& programs, const std::string& name) {
    for (const Program& p : programs)
        if (p.name == name)
            return &p;
    return nullptr;
}

void printTimes(const std::vector<Program>& programs) {
    for (const Program& p : programs) {
        std::printf("  %-32s %7.3f s  (", p.name.c_str(), median(p.seconds));
        for (std::size_t i = 0; i < p.seconds.size(); ++i)
            std::printf("%s%.3f", i ? " " : "", p.seconds[i]);
        std::printf(")  %s %s\n", p.count.c_str(), p.unit.c_str());
    }
}

// Runs every program once a round, starting each round with another program, and prints the
// median time of each.
void rounds(const char* title, std::vector<Program>& programs, int repeat, bool cold) {
    std::printf("\n%s, %d rounds:\n", title, repeat);
    for (int round = 0; round < repeat; ++round) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            Program& p = programs[(i + static_cast<std::size_t>(round)) % programs.size()];
            if (cold)
                dropCaches();
            const Run r = runProcess(p.args);
            p.count = p.ours ? r.output.substr(0, r.output.find_first_of(" \n"))
                             : std::to_string(r.lines);
            long rows = 0, kib = 0;
            double click = 0;
            if (p.ours && std::sscanf(r.output.c_str(), "%ld %ld %lf", &rows, &kib, &click) == 3) {
                p.seconds.push_back(click);
                p.processSeconds.push_back(r.seconds);
            } else {
                p.seconds.push_back(r.seconds);
            }
        }
        std::printf("  round %d of %d done (load %s)\n", round + 1, repeat, loadAverage().c_str());
        std::fflush(stdout);
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
        if (!programs[i].processSeconds.empty()) {
            Program whole = programs[i];
            whole.name += " process";
            whole.seconds = whole.processSeconds;
            programs.insert(programs.begin() + static_cast<std::ptrdiff_t>(++i), whole);
        }
    }
    std::printf("Medians (each run in brackets):\n");
    printTimes(programs);
}

void printRatio(const std::vector<Program>& programs, const char* ours, const char* theirs,
                double goal) {
    const Program* a = named(programs, ours);
    const Program* b = named(programs, theirs);
    if (!a || !b)
        return;
    const double ratio = median(a->seconds) / median(b->seconds);
    std::printf("  %-48s %6.2f", (std::string(ours) + " / " + theirs).c_str(), ratio);
    if (goal > 0)
        std::printf("   (goal <= %.1f: %s)", goal, ratio <= goal ? "met" : "MISSED");
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--list")
        return listMode(args[1]);
    if (args.size() == 2 && args[0] == "--window")
        return windowMode(argc, argv, args[1]);

    int files = 200000;
    int repeat = 3;
    unsigned threads = 0;
    std::string parts = ",warm,cold,deep,";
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
    const bool warm = part("warm"), cold = part("cold"), sweep = part("sweep"),
               million = part("million"), deep = part("deep");

    std::printf("Machine: %u cores, load %s; the engine's threads: %u\n",
                std::thread::hardware_concurrency(), loadAverage().c_str(),
                nimbrel::ScanEngine(kPatterns, {threads}).threads());
    const std::string root = keptTree(data, "tree-" + std::to_string(files), buildTree, files);

    const std::string self = "/proc/self/exe";
    const std::string engineProgram = host::programDirectory() + "scan_bench_engine";
    auto tool = [&](std::string name, std::vector<std::string> argv, std::string unit) {
        const bool ours = argv[0] == self || argv[0] == engineProgram;
        return Program{std::move(name), std::move(argv), std::move(unit), ours, {}, {}, {}};
    };
    std::vector<std::string> bfsArgs = {"bfs", root, "-mindepth", "2"};
    std::vector<std::string> findArgs = {"find", root, "-mindepth", "2"};
    const auto expr = patternExpression();
    bfsArgs.insert(bfsArgs.end(), expr.begin(), expr.end());
    findArgs.insert(findArgs.end(), expr.begin(), expr.end());
    const Program engine = tool("engine", {engineProgram, root, std::to_string(threads)}, "files");
    const Program window = tool("window", {self, "--window", root}, "rows");
    const Program bfs = tool("bfs", bfsArgs, "files");
    const Program bare = tool("bare bfs walk", {"bfs", root, "-mindepth", "2"}, "entries");
    const Program gnuFind = tool("find", findArgs, "files");
    const bool haveFd = installed("fdfind");
    const Program fd = tool(
        "fd", {"fdfind", "-H", "-I", "-t", "f", "--min-depth", "2", "-i", patternRegex(), root},
        "files");
    if (!haveFd)
        std::printf("fd: skipped (fdfind is not installed; Debian's package is fd-find)\n");

    if (warm) {
        std::vector<Program> programs = {engine, window, bfs, bare, gnuFind};
        if (haveFd)
            programs.push_back(fd);
        runProcess(bare.args); // fills the caches
        rounds("Warm cache", programs, repeat, false);
        std::printf("Ratios of the medians:\n");
        printRatio(programs, "engine", "fd", 0.6);
        printRatio(programs, "engine", "bfs", 0.5);
        printRatio(programs, "window", "bfs", 0.5);
        printRatio(programs, "window process", "bfs", 0);
        printRatio(programs, "engine", "find", 0.3);
        printRatio(programs, "engine", "bare bfs walk", 1.3);
    }

    const std::string cannotDrop = (cold || sweep) ? dropCaches() : "";
    if (cold && !cannotDrop.empty())
        std::printf("\nCold cache: skipped (%s; it needs root)\n", cannotDrop.c_str());
    if (cold && cannotDrop.empty()) {
        std::vector<Program> programs = {engine, bfs};
        if (haveFd)
            programs.push_back(fd);
        rounds("Cold cache (caches dropped before every run)", programs, repeat, true);
        std::printf("Ratios of the medians:\n");
        printRatio(programs, "engine", "fd", 0.8);
        printRatio(programs, "engine", "bfs", 0);
    }

    if (sweep) {
        for (const bool coldSweep : {false, true}) {
            if (coldSweep && !cannotDrop.empty())
                break;
            std::vector<Program> programs;
            for (unsigned t : {1u, 2u, 4u, 8u, 15u})
                programs.push_back(tool("engine, " + std::to_string(t) + " threads",
                                        {engineProgram, root, std::to_string(t)}, "files"));
            if (haveFd)
                programs.push_back(fd);
            if (!coldSweep)
                runProcess(bare.args);
            rounds(coldSweep ? "Threads, cold cache" : "Threads, warm cache", programs, repeat,
                   coldSweep);
        }
    }

    if (million) {
        const int count = 1000000;
        const std::string folder = keptTree(data, "million", buildMillion, count);
        std::printf("\nA folder of %d matching files, warm cache:\n", count);
        runProcess({"bfs", folder, "-mindepth", "2"}); // fills the caches
        struct Case {
            const char* what;
            std::vector<std::string> args;
            double goalMB;
        } cases[] = {
            {"engine", {engineProgram, folder, std::to_string(threads)}, 150},
            {"window", {self, "--window", folder}, 150},
        };
        for (const Case& c : cases) {
            const Run r = runProcess(c.args);
            long found = 0, kib = 0;
            std::sscanf(r.output.c_str(), "%ld %ld", &found, &kib);
            std::printf("  %-8s %7.3f s  %ld rows  peak memory %7.1f MB (goal < %.0f MB: %s)\n",
                        c.what, r.seconds, found, kib / 1024.0, c.goalMB,
                        kib / 1024.0 < c.goalMB ? "met" : "MISSED");
        }
    }
    if (deep) {
        const int levels = 10000;
        const std::string tree = keptTree(data, "deep", buildDeep, levels);
        std::vector<std::string> deepBfs = {"bfs", tree};
        deepBfs.insert(deepBfs.end(), expr.begin(), expr.end());
        std::vector<Program> programs = {
            tool("Nimbrel --scan", {host::programDirectory() + "Nimbrel", "--scan", tree}, "files"),
            tool("bfs", deepBfs, "files")};
        runProcess({"bfs", tree}); // fills the caches
        rounds("A tree 10,000 levels deep, two folders at each, warm cache", programs, repeat,
               false);
        std::printf("Ratios of the medians:\n");
        printRatio(programs, "Nimbrel --scan", "bfs", 2.0);
    }
    std::printf("\nLoad at the end: %s\n", loadAverage().c_str());
    return 0;
}
