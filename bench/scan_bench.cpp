// Scan benchmark. Without arguments it builds a tree of about 20,000 directories and 200,000
// files (2% of the names junk, some hidden) in a temporary folder and times, on that same tree:
//   - the scan engine alone (walk, matching and the per-pattern hand-out),
//   - the whole " Scan " click of the main window on the offscreen platform, all rows added,
//   - find ROOT -mindepth 2 -type f \( -iname P1 -o ... \) with the 19 default patterns,
//   - bfs with the same expression,
//   - bfs ROOT -mindepth 2: reading the tree and nothing else, the floor.
// Each is run as its own process (best of --repeat runs) and its peak memory is read back from
// the kernel. Prints the ratios against the reference tools.
//
//   scan_bench [--files N] [--repeat R] [--dir PARENT]
//   scan_bench --list ROOT   scans ROOT as a drive's root with the default patterns and prints
//                            the full path of every file found, in result-list order.
#include <cleaner/resultmodel.h>
#include <cleaner/scanengine.h>
#include <cleaner/statusbar.h>
#include <cleaner/tsform.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::vector<std::string> kPatterns = {"*.BAK", "*.TMP", "*.OLD",       "*.~*",        "~*.*",
                                            "*.$$$", "*.---", "*.GID",       "*.FTG",       "*.FTS",
                                            "*.FND", "*.CHK", "*.DMP",       "*.NCH",       "*.DA0",
                                            "*.$DB", "*.DB$", "FILE_ID.DIZ", "ANTI-VIR.DAT"};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// --- The tree ------------------------------------------------------------------------------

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
        const std::string path = dir + "/" + name;
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (ftruncate(fd, size(rng)) != 0) { // sparse: costs no disk
            }
            close(fd);
        }
    }
}

// --- Runs in their own process ---------------------------------------------------------------

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    long lines = 0;
    std::string output;
    bool measureMemory = false;
};

// Runs argv, reading its standard output; times it from start to exit.
Run runProcess(const std::vector<std::string>& args, bool keepOutput) {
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
        if (keepOutput)
            r.output.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    r.seconds = secondsSince(t0);
    r.peakKiB = ru.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "scan_bench: %s failed\n", args[0].c_str());
        std::exit(2);
    }
    return r;
}

Run best(const std::vector<std::string>& args, int repeat, bool keepOutput = false) {
    Run b;
    for (int i = 0; i < repeat; ++i) {
        Run r = runProcess(args, keepOutput);
        if (i == 0 || r.seconds < b.seconds)
            b = std::move(r);
    }
    return b;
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

// The engine alone: prints the number of files found.
int engineMode(const std::string& root) {
    nimbrel::ScanEngine engine(kPatterns);
    engine.scanDrive(root);
    std::size_t rows = 0;
    for (std::size_t k = 0; k < engine.patternCount(); ++k)
        rows += engine.takeNewFiles(k).size();
    std::printf("%zu\n", rows);
    return 0;
}

// Full paths in result-list order.
int listMode(const std::string& root) {
    nimbrel::ScanEngine engine(kPatterns);
    engine.scanDrive(root);
    nimbrel::ResultModel model;
    for (std::size_t k = 0; k < engine.patternCount(); ++k) {
        std::vector<nimbrel::ResultRow> rows;
        for (auto& f : engine.takeNewFiles(k))
            rows.push_back({std::move(f.name), std::move(f.directory), f.size / 1024});
        model.addRows(std::move(rows));
    }
    std::string out;
    for (int i = 0; i < model.size(); ++i)
        out += model.fullPath(i) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// The whole " Scan " click in the offscreen main window: prints the number of rows.
int windowMode(int argc, char** argv, const std::string& root) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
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
    form.bScanClick();
    std::printf("%d\n", form.ListFilesModel->size());
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}

std::string firstLine(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

std::string ratioLine(const char* what, double ours, double theirs, double goal) {
    char buf[200];
    const double ratio = ours / theirs;
    std::snprintf(buf, sizeof buf, "  %-34s %6.2f   (goal <= %.1f: %s)\n", what, ratio, goal,
                  ratio <= goal ? "met" : "MISSED");
    return buf;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--list")
        return listMode(args[1]);
    if (args.size() == 2 && args[0] == "--engine")
        return engineMode(args[1]);
    if (args.size() == 2 && args[0] == "--window")
        return windowMode(argc, argv, args[1]);

    int files = 200000;
    int repeat = 3;
    std::string parent;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--files")
            files = std::atoi(args[i + 1].c_str());
        else if (args[i] == "--repeat")
            repeat = std::max(1, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--dir")
            parent = args[i + 1];
    }
    if (parent.empty())
        parent = std::filesystem::temp_directory_path().string();
    std::string work = parent + "/scan_bench-XXXXXX";
    if (!mkdtemp(work.data())) {
        std::perror("scan_bench: mkdtemp");
        return 2;
    }
    const std::string root = work + "/tree";
    std::printf("Building a tree of %d files in %d directories under %s ...\n", files, files / 10,
                root.c_str());
    std::fflush(stdout);
    auto t0 = Clock::now();
    buildTree(root, files);
    std::printf("  built in %.1f s\n", secondsSince(t0));

    const std::string self = "/proc/self/exe";
    std::vector<std::string> findArgs = {"find", root, "-mindepth", "2"};
    std::vector<std::string> bfsArgs = {"bfs", root, "-mindepth", "2"};
    const auto expr = patternExpression();
    findArgs.insert(findArgs.end(), expr.begin(), expr.end());
    bfsArgs.insert(bfsArgs.end(), expr.begin(), expr.end());

    runProcess({"bfs", root, "-mindepth", "2"}, false); // warm the caches
    const Run bare = best({"bfs", root, "-mindepth", "2"}, repeat);
    const Run bfsP = best(bfsArgs, repeat);
    const Run find = best(findArgs, repeat);
    Run engine = best({self, "--engine", root}, repeat, true);
    Run window = best({self, "--window", root}, repeat, true);
    engine.measureMemory = window.measureMemory = true;

    // Peak memory is shown for our own runs only: a child forked from this process counts this
    // process's pages too, which says nothing about the tools it then executes.
    std::printf("\nTimes (best of %d), peak memory of our runs:\n", repeat);
    auto line = [](const char* what, const Run& r, const std::string& count) {
        std::printf("  %-34s %7.3f s   %-14s", what, r.seconds, count.c_str());
        if (r.measureMemory)
            std::printf(" %8.1f MB", r.peakKiB / 1024.0);
        std::printf("\n");
    };
    line("bfs -mindepth 2 (bare walk)", bare, std::to_string(bare.lines) + " entries");
    line("bfs with the 19 patterns", bfsP, std::to_string(bfsP.lines) + " files");
    line("find with the 19 patterns", find, std::to_string(find.lines) + " files");
    line("scan engine", engine, firstLine(engine.output) + " files");
    line("window \" Scan \" click", window, firstLine(window.output) + " rows");

    std::printf("\nRatios:\n%s%s%s%s",
                ratioLine("engine / bfs with patterns", engine.seconds, bfsP.seconds, 0.5).c_str(),
                ratioLine("engine / find with patterns", engine.seconds, find.seconds, 0.3).c_str(),
                ratioLine("engine / bare bfs walk", engine.seconds, bare.seconds, 1.3).c_str(),
                ratioLine("window / bfs with patterns", window.seconds, bfsP.seconds, 1.0).c_str());
    if (files >= 1000000)
        std::printf("  window peak memory %.1f MB (goal <= 150 MB: %s)\n", window.peakKiB / 1024.0,
                    window.peakKiB <= 150 * 1024 ? "met" : "MISSED");

    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return 0;
}
