// The main window stays alive while its runs work: a clean run, a scan and a deletion, each
// driven through the real widgets on the offscreen platform.
#include "formfixture.h"

#include <cleaner/runs/resultmodel.h>

#include <QTableView>
#include <QTimer>

#include <functional>

namespace formtest {
namespace {

// Counts the events of one type a widget receives while `when` holds.
struct Counter : QObject {
    Counter(QWidget* widget, QEvent::Type type, std::function<bool()> when)
        : type(type), when(std::move(when)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == type && when();
        return false;
    }
    QEvent::Type type;
    std::function<bool()> when;
    int count = 0;
};

using AliveTest = FormTest;

// While a run works, the window's event loop goes on: a timer fires and a label asked to update
// is painted. A box ticked with the keyboard, text typed and buttons clicked meanwhile change
// nothing, then or after the run, and the run ends as it would have.
TEST_F(AliveTest, EveryRunLetsTheWindowGoOnAndDropsTheInputMeanwhile) {
    completeKey();
    struct Run {
        const char* what;
        std::function<void(TSForm&)> prepare;
        std::function<void(TSForm&)> start;
        std::function<bool(TSForm&)> goesOn;
        std::function<void(TSForm&)> check;
    };
    const Run runs[] = {
        {"clean run",
         [&](TSForm& f) {
             for (int i = 0; i < 50; ++i)
                 sb.writeFileOfSize("u/junk" + std::to_string(i), 1024);
             f.setUserDirectories({sb.path("u")});
             f.PageControl1->setCurrentWidget(f.TabClean);
         },
         [&](TSForm& f) { click(f.bCleanNow); },
         [](TSForm& f) { return !f.bCleanNow->isEnabled(); },
         [&](TSForm& f) {
             EXPECT_EQ(f.lprog->text(), "50KB cleaned");
             EXPECT_FALSE(sb.exists("u/junk0"));
         }},
        {"scan",
         [&](TSForm& f) {
             for (int i = 0; i < 50; ++i)
                 sb.writeFileOfSize("d/a/x" + std::to_string(i) + ".bak", 2048);
             f.cDisks->clear();
             f.addScanDrive(QStringLiteral("/d"), sb.path("d"));
             f.PageControl1->setCurrentWidget(f.TabScan);
         },
         [&](TSForm& f) { click(f.bScan); }, [](TSForm& f) { return !f.bScan->isEnabled(); },
         [](TSForm& f) {
             EXPECT_EQ(f.ListFilesModel->size(), 50);
             EXPECT_EQ(f.Label9->text(), "Found: 100Kb in 50 files");
         }},
        {"deletion",
         [&](TSForm& f) {
             click(f.bScan);
             click(f.bSelAll);
         },
         [&](TSForm& f) { click(f.bDelete); },
         [](TSForm& f) { return f.ProgressBar2->isVisible(); },
         [&](TSForm& f) {
             EXPECT_EQ(f.ListFilesModel->size(), 0);
             EXPECT_EQ(f.Label9->text(), "Deleted: 100KB");
             EXPECT_FALSE(sb.exists("d/a/x0.bak"));
         }},
    };
    TSForm& f = start();
    QApplication::setActiveWindow(&f);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        run.prepare(f);
        const bool boxBefore = f.CheckBox2->isChecked();
        // A caption of the page the run shows, asked to update by the timer.
        Counter paints(f.Label5, QEvent::Paint, [&] { return run.goesOn(f); });
        Counter labelPaints(f.lStatus, QEvent::Paint, [&] { return run.goesOn(f); });
        int ticks = 0;
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!run.goesOn(f) || ticks++ > 0)
                return;
            f.Label5->update();
            f.lStatus->update();
            QTest::keyClick(f.CheckBox2, Qt::Key_Space);
            QTest::keyClicks(f.Edit1, QStringLiteral("/typed"));
            click(f.bClearAll);
            click(f.Button1);
        });
        timer.start();
        run.start(f);
        timer.stop();
        QApplication::processEvents();

        EXPECT_GT(ticks, 0) << "no timer fired while the run worked";
        EXPECT_GT(paints.count + labelPaints.count, 0) << "nothing was painted meanwhile";
        EXPECT_EQ(f.CheckBox2->isChecked(), boxBefore);
        EXPECT_EQ(f.Edit1->text(), QString());
        EXPECT_EQ(f.ListBox1->count(), 1);
        run.check(f);
    }
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace formtest
