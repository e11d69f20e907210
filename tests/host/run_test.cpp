// A run's job on its worker thread while the window stays alive: real widgets on the offscreen
// platform, real keys and clicks sent to them, timers and paints counted.
#include <host/base/errors.h>
#include <host/window/app.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Waits on the worker until `flag` is set on the window's thread, for ten seconds at most (a job
// that runs where the window cannot go on would wait for ever). Returns whether it was set.
bool waitFor(const std::atomic<bool>& flag) {
    for (auto until = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < until;) {
        if (flag.load())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Counts the events of one type an object receives, while `when` holds.
struct Counter : QObject {
    Counter(QObject* watched, QEvent::Type type, std::function<bool()> when = {})
        : type(type), when(std::move(when)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == type && (!when || when());
        return false;
    }
    QEvent::Type type;
    std::function<bool()> when;
    int count = 0;
};

class RunWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        label = new QLabel(QStringLiteral("label"), window.get());
        edit = new QLineEdit(window.get());
        box = new QCheckBox(QStringLiteral("box"), window.get());
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit),
                           static_cast<QWidget*>(box)})
            column->addWidget(w);
        window->show();
        QApplication::setActiveWindow(window.get());
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Calls `tick` on this thread every millisecond from now until the end of the test.
    void every(std::function<void()> tick) {
        timer = std::make_unique<QTimer>();
        timer->setInterval(0);
        QObject::connect(timer.get(), &QTimer::timeout, std::move(tick));
        timer->start();
    }

    std::unique_ptr<QWidget> window;
    QLabel* label = nullptr;
    QLineEdit* edit = nullptr;
    QCheckBox* box = nullptr;
    std::unique_ptr<QTimer> timer;
};

// While the job works, timers fire and the window paints on the window's thread; the keys and
// clicks that arrive meanwhile change nothing then and are not replayed once the run is over.
TEST_F(RunWindow, TheWindowStaysAliveWhileTheJobWorksAndInputIsDropped) {
    std::atomic<bool> jobGoesOn{false}, pressed{false};
    Counter paints(label, QEvent::Paint, [&] { return jobGoesOn.load(); });
    int ticks = 0;
    every([&] {
        if (!jobGoesOn.load())
            return;
        ++ticks;
        if (pressed.load())
            return;
        label->setText(QStringLiteral("changed")); // painted by the window's own event loop
        QTest::keyClicks(edit, QStringLiteral("typed"));
        QTest::keyClick(box, Qt::Key_Space);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        pressed = true;
    });
    {
        host::RunGuard run;
        ASSERT_TRUE(run.started());
        bool waited = false;
        run.work([&] {
            jobGoesOn = true;
            waited = waitFor(pressed);
            std::this_thread::sleep_for(100ms); // the window goes on meanwhile
            jobGoesOn = false;
        });
        EXPECT_TRUE(waited) << "no timer fired while the job worked";
        EXPECT_EQ(edit->text(), QString());
        EXPECT_FALSE(box->isChecked());
    }
    QApplication::processEvents();
    EXPECT_GT(ticks, 1);
    EXPECT_GT(paints.count, 0) << "the label was not painted while the job worked";
    EXPECT_EQ(label->text(), QStringLiteral("changed"));
    EXPECT_EQ(edit->text(), QString()) << "typed keys replayed after the run";
    EXPECT_FALSE(box->isChecked());

    // Once the run is over, the same keys work.
    QTest::keyClicks(edit, QStringLiteral("typed"));
    EXPECT_EQ(edit->text(), QStringLiteral("typed"));
}

// Reports made on the worker run on the window's thread, each once, in the order made, all of
// them before work() returns; far more of them than may wait at once, with arguments that die
// on the worker the moment the report is made (a string_view into a buffer written over, an
// object that can only be moved).
TEST_F(RunWindow, ReportsReachThisThreadInOrderBeforeTheHandlerGoesOn) {
    constexpr int kReports = 20000;
    std::vector<std::string> seen;
    int moved = 0;
    bool elsewhere = false;
    const auto here = std::this_thread::get_id();
    host::RunGuard run;
    const auto report =
        run.relay(std::function<void(int, std::string_view)>([&](int i, std::string_view text) {
            elsewhere |= std::this_thread::get_id() != here;
            seen.push_back(std::to_string(i) + ":" + std::string(text));
        }));
    const auto take = run.relay(
        std::function<void(std::unique_ptr<int>)>([&](std::unique_ptr<int> p) { moved += *p; }));
    run.work([&] {
        char buffer[16];
        for (int i = 0; i < kReports; ++i) {
            std::snprintf(buffer, sizeof buffer, "r%d", i);
            report(i, buffer);
            std::snprintf(buffer, sizeof buffer, "gone");
        }
        take(std::make_unique<int>(7));
    });
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kReports));
    for (int i = 0; i < kReports; ++i)
        ASSERT_EQ(seen[static_cast<std::size_t>(i)], std::to_string(i) + ":r" + std::to_string(i));
    EXPECT_EQ(moved, 7);
    EXPECT_FALSE(elsewhere) << "a report ran on the worker";

    // Outside a job a relayed report runs at once.
    report(-1, "now");
    EXPECT_EQ(seen.back(), "-1:now");
}

// An error the job raises reaches the handler as it was raised, after every report made before
// it, and the error box shows it.
TEST_F(RunWindow, AnErrorOfTheJobEndsTheHandlerAfterItsReports) {
    std::vector<QString> boxes;
    host::setErrorBoxHook([&](const QString&, const QString& text) { boxes.push_back(text); });
    int reports = 0;
    bool after = false;
    const bool ok = host::dispatch([&] {
        host::RunGuard run;
        const auto report = run.relay(std::function<void()>([&] { ++reports; }));
        run.work([&] {
            for (int i = 0; i < 3; ++i)
                report();
            throw host::InOutError(2);
        });
        after = true;
    });
    host::setErrorBoxHook({});
    EXPECT_FALSE(ok);
    EXPECT_EQ(reports, 3);
    EXPECT_FALSE(after);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("File not found.")});
}

// An error a report raises ends the handler the same way; the reports behind it do not run, and
// the job ends at its next report.
TEST_F(RunWindow, AnErrorOfAReportEndsTheJobAndTheHandler) {
    std::vector<QString> boxes;
    host::setErrorBoxHook([&](const QString&, const QString& text) { boxes.push_back(text); });
    int reports = 0;
    std::atomic<bool> ended{false};
    const bool ok = host::dispatch([&] {
        host::RunGuard run;
        const auto report = run.relay(std::function<void()>([&] {
            if (++reports == 2)
                throw std::runtime_error("report failed");
        }));
        run.work([&] {
            // Reports until one of them stops the job, for ten seconds at most.
            for (auto until = std::chrono::steady_clock::now() + 10s;
                 std::chrono::steady_clock::now() < until;)
                report();
            ended = true;
        });
    });
    host::setErrorBoxHook({});
    EXPECT_FALSE(ok);
    EXPECT_EQ(reports, 2);
    EXPECT_FALSE(ended.load()) << "the job went on after its report failed";
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("report failed.")});
}

// Esc asks the job to stop in a run that stops on Esc, and only there; the key never reaches the
// window.
TEST_F(RunWindow, EscapeStopsOnlyARunThatStopsOnEscape) {
    for (const bool stoppable : {true, false}) {
        SCOPED_TRACE(stoppable ? "stops on Esc" : "does not stop");
        Counter keys(edit, QEvent::KeyPress);
        std::atomic<bool> jobGoesOn{false}, sent{false};
        every([&] {
            if (jobGoesOn.load() && !sent.load()) {
                QTest::keyClick(edit, Qt::Key_Escape);
                sent = true;
            }
        });
        bool stopped = false;
        {
            host::RunGuard run;
            const std::stop_token stop = stoppable ? run.stopOnEscape() : std::stop_token();
            run.work([&] {
                jobGoesOn = true;
                ASSERT_TRUE(waitFor(sent));
                stopped = stop.stop_requested();
            });
        }
        EXPECT_EQ(stopped, stoppable);
        EXPECT_EQ(keys.count, 0);
        timer.reset();
    }
}

// The close box pressed while the job works closes the window once the run is over, not before.
TEST_F(RunWindow, AWindowClosedDuringTheRunClosesWhenTheRunIsOver) {
    Counter closes(window.get(), QEvent::Close);
    std::atomic<bool> jobGoesOn{false}, asked{false};
    every([&] {
        if (jobGoesOn.load() && !asked.load()) {
            window->windowHandle()->close(); // as the window system's close box does
            asked = true;
        }
    });
    {
        host::RunGuard run;
        run.work([&] {
            jobGoesOn = true;
            ASSERT_TRUE(waitFor(asked));
        });
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(closes.count, 0);
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closes.count, 1);
}

} // namespace

namespace {

// A thread that Qt cannot start (its own, or a thread pool's) ends the program with the error
// line and status 1, where Qt would go on and wait for it for ever; the check before the windows
// are made says the same. A child process as an ordinary user with no thread left to start.
TEST(ThreadStart, AThreadThatCannotStartEndsTheProgramWithItsError) {
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(err[0]);
        ::dup2(err[1], STDERR_FILENO);
        const uid_t other = 65534;
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(other, other, other) ||
                                 ::setresuid(other, other, other) != 0))
            ::_exit(4);
        const rlimit none{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0)
            ::_exit(5);
        host::setApplicationTitle(QStringLiteral("Prog"));
        host::prepareProgram();
        if (host::threadStartFailure() != std::strerror(EAGAIN))
            ::_exit(3);
        QThread thread;
        thread.start();
        ::_exit(2); // the program went on without its thread
    }
    ::close(err[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    EXPECT_EQ(text, std::string("Prog: Cannot start a thread: ") + std::strerror(EAGAIN) + ".\n");
}

} // namespace
