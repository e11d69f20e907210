// What the window costs a clean run: empties two identical trees, one by "Clean now!" in the main
// window (the clean run reporting to it: every deleted file's name goes into lprog, painted now
// and then) and one by the clean run alone, reporting to nobody, and prints both times and their
// ratio (window / run alone).
//
//   clean_run_bench [--dirs N] [--files-per-dir N] [--rounds N]
//
// Runs on the offscreen platform unless a display is there. The trees, and the settings the
// window writes at its start, live in a fresh folder below the temporary directory that is
// removed afterwards; the user's own settings are not touched.

#include <cleaner/core/cleanrun.h>
#include <cleaner/window/tsform.h>
#include <host/fs/paths.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "clean_run_bench: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(2);
}

void makeDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0)
        die("mkdir " + path);
}

// `dirs` directories of `files` small files each, in groups of 100 below the root.
void buildTree(const std::string& root, int dirs, int files) {
    makeDir(root);
    const std::string payload(3000, 'x');
    for (int d = 0; d < dirs; ++d) {
        const std::string group = root + "/g" + std::to_string(d / 100);
        if (d % 100 == 0)
            makeDir(group);
        const std::string dir = group + "/d" + std::to_string(d);
        makeDir(dir);
        for (int f = 0; f < files; ++f) {
            const std::string file = dir + "/junk" + std::to_string(f) + ".tmp";
            const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (fd < 0)
                die("create " + file);
            const auto size = static_cast<size_t>((f * 977 + d * 131) % 3000);
            if (::write(fd, payload.data(), size) != static_cast<ssize_t>(size))
                die("write " + file);
            ::close(fd);
        }
    }
}

template <typename F> double timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    int dirs = 10000, files = 10, rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (a == "--dirs")
            dirs = v;
        else if (a == "--files-per-dir")
            files = v;
        else if (a == "--rounds")
            rounds = v;
        else {
            std::fprintf(stderr, "clean_run_bench: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);

    std::string base = host::systemTempDirectory() + "/clean-run-bench-XXXXXX";
    if (!::mkdtemp(base.data()))
        die("mkdtemp");
    // The window reads and writes its settings: keep them inside the bench folder.
    makeDir(base + "/config");
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("TMPDIR", base.c_str(), 1); // the Temp folder, should a box be ticked after all

    QApplication app(argc, argv);
    nimbrel::TSForm::setListFileDirectory(base);
    nimbrel::TSForm form({});
    form.show();
    QApplication::processEvents();
    // The window empties the one tree on its directory list, no system folder.
    for (QCheckBox* box :
         {form.CheckBox1, form.CheckBox2, form.CheckBox3, form.CheckBox4, form.CheckBox5})
        box->setChecked(false);

    std::printf("clean_run_bench: %d directories, %d files each, platform %s\n", dirs, files,
                qPrintable(QGuiApplication::platformName()));
    double windowTotal = 0, bareTotal = 0;
    for (int r = 0; r < rounds; ++r) {
        const std::string a = base + "/a", b = base + "/b";
        buildTree(a, dirs, files);
        buildTree(b, dirs, files);
        form.setUserDirectories({a});
        auto viaWindow = [&] { return timed([&] { form.bCleanNowClick(); }); };
        nimbrel::CleanRun alone;
        auto bare = [&] { return timed([&] { alone.run({b}); }); };
        double tw, tb;
        if (r % 2 == 0) {
            tw = viaWindow();
            tb = bare();
        } else {
            tb = bare();
            tw = viaWindow();
        }
        std::printf("round %d: window %.3f s (%s), run alone %.3f s (%lld KB), ratio %.3f\n", r + 1,
                    tw, qPrintable(form.lprog->text()), tb, static_cast<long long>(alone.total()),
                    tw / tb);
        std::fflush(stdout);
        windowTotal += tw;
        bareTotal += tb;
        std::filesystem::remove_all(a);
        std::filesystem::remove_all(b);
    }
    std::filesystem::current_path("/");
    std::filesystem::remove_all(base);
    std::printf("window %.3f s, run alone %.3f s over %d round(s): ratio %.3f (goal <= 1.1)\n",
                windowTotal, bareTotal, rounds, windowTotal / bareTotal);
    return 0;
}
