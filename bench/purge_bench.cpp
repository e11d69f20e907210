// Empties two identical trees, one with the directory purge and one with `rm -rf` on its
// contents, and prints both times and their ratio (purge / rm). Several rounds alternate which
// goes first when a round is quick.
//
//   purge_bench [--dir FOLDER] [--dirs N] [--files-per-dir N] [--rounds N]
//
// FOLDER defaults to the temporary directory; the trees are made in a fresh folder below it
// and removed afterwards.

#include <cleaner/core/purge.h>
#include <host/fs/dirreader.h>
#include <host/fs/paths.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's environment, handed on to the spawned `rm` in timeRm.
extern char** environ;

namespace {

struct Options {
    std::string dir = host::systemTempDirectory();
    int dirs = 10000;
    int filesPerDir = 10;
    // With 0, main runs one round and raises the count to five when that round's purge and rm
    // together took under 10 s.
    int rounds = 0; // 0: decide by the time of the first round
};

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "purge_bench: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(2);
}

// 100 top folders, each holding its share of the directories, each directory its files.
void buildTree(const std::string& root, const Options& o) {
    if (::mkdir(root.c_str(), 0755) != 0)
        die("mkdir " + root);
    const int tops = 100;
    const std::string payload(4000, 'x');
    int made = 0;
    // Each top folder counts as one of `o.dirs`, and `made < o.dirs` stops new tops once the count
    // is reached; with fewer than 100 directories only that many tops are made.
    for (int t = 0; t < tops && made < o.dirs; ++t) {
        const std::string top = root + "/top" + std::to_string(t);
        if (::mkdir(top.c_str(), 0755) != 0)
            die("mkdir " + top);
        ++made;
        // Subfolders per top so that 100 tops with their subfolders give `o.dirs`: with 10,000,
        // subs is 99 and each top plus its 99 subfolders makes 100 directories.
        const int subs = (o.dirs - tops) / tops;
        // `s == 0` stands for the top folder itself, so it gets files too; `made <= o.dirs` lets
        // the last subfolder be made when `made` is one short of the count.
        for (int s = 0; s <= subs && made <= o.dirs; ++s) {
            const std::string dir = s == 0 ? top : top + "/sub" + std::to_string(s);
            if (s > 0) {
                if (::mkdir(dir.c_str(), 0755) != 0)
                    die("mkdir " + dir);
                ++made;
            }
            for (int f = 0; f < o.filesPerDir; ++f) {
                const std::string file = dir + "/file" + std::to_string(f) + ".tmp";
                const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
                if (fd < 0)
                    die("create " + file);
                // Sizes spread from 0 to 3999 bytes; for example f = 3 and s = 2 give (2931 + 262)
                // % 4000 = 3193.
                const size_t size = static_cast<size_t>((f * 977 + s * 131) % 4000);
                if (::write(fd, payload.data(), size) != static_cast<ssize_t>(size))
                    die("write " + file);
                ::close(fd);
            }
        }
    }
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double timePurge(const std::string& root, long long& kilobytes, long long& files) {
    const auto start = std::chrono::steady_clock::now();
    // Each callback adds its kilobytes and counts as one file, so `files` is the number of
    // callbacks.
    nimbrel::purgeDirectory(root, [&](std::string_view, std::int32_t kb) {
        kilobytes += kb;
        ++files;
    });
    return seconds(std::chrono::steady_clock::now() - start);
}

// `rm -rf` on every entry of the folder (the folder itself stays, as with the purge).
double timeRm(const std::string& root) {
    const auto start = std::chrono::steady_clock::now();
    // The `--` keeps an entry whose name starts with '-' from being read as an option.
    std::vector<std::string> args = {"rm", "-rf", "--"};
    // The clock already runs, so listing the folder and spawning `rm` count toward its time, as
    // the purge's own walk counts toward its time.
    host::DirReader entries = host::DirReader::open(root);
    if (!entries)
        die("open " + root);
    for (const host::DirEntry& e : entries)
        args.push_back(root + "/" + e.name);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawnp looks `rm` up on PATH.
    if (::posix_spawnp(&pid, "rm", nullptr, nullptr, argv.data(), environ) != 0)
        die("spawn rm");
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal or a nonzero exit from `rm` ends the bench with code 2 rather than timing a partial
    // removal.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "purge_bench: rm failed\n");
        std::exit(2);
    }
    return seconds(std::chrono::steady_clock::now() - start);
}

bool isEmpty(const std::string& root) {
    host::DirReader entries = host::DirReader::open(root);
    // A folder counts as empty only if it opens, yields no entry and reading it reported no error.
    return entries && entries.begin() == entries.end() && entries.error() == 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    // Options are read in pairs; a last argument without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--dir")
            o.dir = argv[i + 1];
        else if (a == "--dirs")
            o.dirs = std::atoi(argv[i + 1]);
        else if (a == "--files-per-dir")
            o.filesPerDir = std::atoi(argv[i + 1]);
        else if (a == "--rounds")
            o.rounds = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "purge_bench: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    // mkdtemp replaces the X's in place, which is why `base` is passed as writable data.
    std::string base = o.dir + "/purge-bench-XXXXXX";
    if (!::mkdtemp(base.data()))
        die("mkdtemp in " + o.dir);
    std::printf("purge_bench: %d directories, %d files each, in %s\n", o.dirs, o.filesPerDir,
                base.c_str());

    double purgeTotal = 0, rmTotal = 0;
    int rounds = o.rounds > 0 ? o.rounds : 1;
    for (int r = 0; r < rounds; ++r) {
        const std::string a = base + "/a", b = base + "/b";
        buildTree(a, o);
        buildTree(b, o);
        long long kb = 0, files = 0;
        double tp, tr;
        // Even rounds run the purge first and odd rounds rm first, so neither always meets the
        // caches the other left.
        if (r % 2 == 0) {
            tp = timePurge(a, kb, files);
            tr = timeRm(b);
        } else {
            tr = timeRm(b);
            tp = timePurge(a, kb, files);
        }
        // Times are printed only after both trees are checked empty, so a purge that left files
        // behind cannot look fast.
        if (!isEmpty(a) || !isEmpty(b)) {
            std::fprintf(stderr, "purge_bench: a tree was not emptied\n");
            return 1;
        }
        std::printf("round %d: purge %.3f s (%lld files, %lld KB), rm -rf %.3f s, ratio %.3f\n",
                    r + 1, tp, files, kb, tr, tp / tr);
        std::fflush(stdout);
        purgeTotal += tp;
        rmTotal += tr;
        ::rmdir(a.c_str());
        ::rmdir(b.c_str());
        // Only an automatic count (`--rounds` not given) is raised, and only after the first
        // round.
        if (o.rounds == 0 && r == 0 && tp + tr < 10)
            rounds = 5;
    }
    ::rmdir(base.c_str());
    // The ratio is taken over the summed times, so longer rounds weigh more than short ones.
    std::printf("purge %.3f s, rm -rf %.3f s over %d round(s): ratio %.3f (goal <= 1.3)\n",
                purgeTotal, rmTotal, rounds, purgeTotal / rmTotal);
    return 0;
}
