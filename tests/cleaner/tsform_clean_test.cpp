// The Clean page: the clean run with its progress and results, and the user directory list.
#include "formfixture.h"

#include <cleaner/window/statusbar.h>

#include <host/base/text.h>
#include <host/window/shell.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <utility>

namespace formtest {
namespace {

using CleanRunTest = FormTest;

// Expected lprog colours: green when a run counted kilobytes, maroon when it reports "Nothing to
// clean".
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kMaroon(0x80, 0x00, 0x00);

// The temporary folder and the two listed folders make three targets, so the bar steps by 100 div
// 3 = 33 after each one (33, 66, 99), never reaches 100, and is set back to 0 when the run ends.
TEST_F(CleanRunTest, ThreeTargetsStepTheBarThenItFallsBack) {
    completeKey({settings::kTemp});
    sb.writeFileOfSize("tmp/junk", 4096);
    sb.writeFileOfSize("u1/a", 100);
    sb.writeFileOfSize("u2/b", 100);
    // nb.ini names u2 before u1, yet the expected order below has "a" (in u1) deleted before "b"
    // (in u2), which matches the sorted order of the list.
    sb.writeFile("prog/nb.ini", sb.path("u2") + "\r\n" + sb.path("u1") + "\r\n");
    TSForm& f = start();

    std::vector<std::pair<std::string, int>> seen; // file deleted, bar position then
    // Records each deleted file with the bar value at that moment, and checks that "Clean now!"
    // stays disabled while the run is going.
    f.onFileDeleted = [&](std::string_view name, std::int32_t) {
        seen.emplace_back(std::string(name), f.ProgressBar1->value());
        EXPECT_FALSE(f.bCleanNow->isEnabled());
    };
    click(f.bCleanNow);

    const std::vector<std::pair<std::string, int>> expected = {{"junk", 33}, {"a", 66}, {"b", 99}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(f.ProgressBar1->value(), 0);
    EXPECT_TRUE(f.bCleanNow->isEnabled());
    // Sizes are cut to whole kilobytes: 4096 bytes counts 4, and each 100-byte file counts 0.
    EXPECT_EQ(f.lprog->text(), "4KB cleaned");
    EXPECT_TRUE(errors.empty());
}

// Both files are removed, but 1023 and 1 bytes each cut to 0 KB. The run therefore counts nothing,
// says so in maroon, and leaves the stored total of 777 and the status panel alone.
TEST_F(CleanRunTest, NothingToCleanInMaroonLeavesTheTotalAlone) {
    completeKey({}, 777);
    sb.writeFileOfSize("u/small1", 1023);
    sb.writeFileOfSize("u/small2", 1);
    sb.writeFile("prog/nb.ini", sb.path("u") + "\r\n");
    TSForm& f = start();
    // A marker text that would be overwritten if the run rewrote panel 1.
    f.StatusBar1->setPanelText(1, "unchanged");
    click(f.bCleanNow);

    EXPECT_FALSE(sb.exists("u/small1"));
    EXPECT_FALSE(sb.exists("u/small2"));
    EXPECT_EQ(f.lprog->text(), "Nothing to clean");
    EXPECT_EQ(lprogColour(), kMaroon);
    EXPECT_EQ(storedInteger(settings::kCleaned), 777);
    EXPECT_EQ(f.StatusBar1->panelText(1), "unchanged");
    EXPECT_TRUE(f.bCleanNow->isEnabled());

    // No target at all: the same result, the bar never moves.
    sb.writeFile("prog/nb.ini", "");
    // Destroys the form, so start() builds a new one that reads the now empty nb.ini.
    form.reset();
    TSForm& g = start();
    ASSERT_EQ(g.ListBox1->count(), 0);
    int moves = 0;
    // Counts every change of the bar's value; with no target it must stay at zero.
    QObject::connect(g.ProgressBar1, &QProgressBar::valueChanged, [&] { ++moves; });
    click(g.bCleanNow);
    EXPECT_EQ(g.lprog->text(), "Nothing to clean");
    EXPECT_EQ(moves, 0);
    EXPECT_TRUE(errors.empty());
}

// Each file is cut to 1024 KB (the 1023 extra bytes count 0), giving 2048 KB. The stored 10000
// becomes 12048, which the status panel shows as "12MB". The emptied subfolders go, but the listed
// folder itself stays.
TEST_F(CleanRunTest, KilobytesCleanedInGreenAreAddedToTheTotal) {
    completeKey({}, 10000);
    sb.writeFileOfSize("u/one", 1024 * 1024);
    sb.writeFileOfSize("u/deep/er/two", 1024 * 1024 + 1023);
    sb.writeFile("prog/nb.ini", sb.path("u") + "\r\n");
    TSForm& f = start();
    click(f.bCleanNow);

    EXPECT_EQ(f.lprog->text(), "2048KB cleaned");
    EXPECT_EQ(lprogColour(), kGreen);
    EXPECT_EQ(storedInteger(settings::kCleaned), 12048);
    EXPECT_EQ(f.StatusBar1->panelText(1), "12MB");
    EXPECT_FALSE(sb.exists("u/deep"));
    EXPECT_TRUE(sb.exists("u"));

    // A second run counts only what it removed.
    sb.writeFileOfSize("u/three", 3 * 1024);
    // Only the new 3 KB file is there, so the total grows from 12048 to 12051.
    click(f.bCleanNow);
    EXPECT_EQ(f.lprog->text(), "3KB cleaned");
    EXPECT_EQ(storedInteger(settings::kCleaned), 12051);
    EXPECT_TRUE(errors.empty());
}

// 2147483646 plus 4 saturates at the int32 maximum instead of wrapping, and the panel shows
// formatCleanedTotal of that maximum.
TEST_F(CleanRunTest, TotalNearTheLimitStaysAtTheLimit) {
    completeKey({}, 2147483647 - 1);
    sb.writeFileOfSize("u/f", 4096);
    sb.writeFile("prog/nb.ini", sb.path("u") + "\r\n");
    TSForm& f = start();
    click(f.bCleanNow);
    EXPECT_EQ(storedInteger(settings::kCleaned), 2147483647);
    EXPECT_EQ(f.StatusBar1->panelText(1), "2147483.6MB");
}

// One temporary folder plus 120 listed folders give 121 targets of 1 KB each. Every one is purged,
// up to the last listed folder d119, although the bar's step rounds down to nothing.
TEST_F(CleanRunTest, EveryTargetIsPurgedBeyondAHundred) {
    completeKey({settings::kTemp});
    sb.writeFileOfSize("tmp/t", 1024);
    std::string list;
    for (int i = 0; i < 120; ++i) {
        const std::string dir = "u/d" + std::to_string(i);
        sb.writeFileOfSize(dir + "/f", 1024);
        list += sb.path(dir) + "\r\n";
    }
    sb.writeFile("prog/nb.ini", list);
    TSForm& f = start();
    int moves = 0;
    QObject::connect(f.ProgressBar1, &QProgressBar::valueChanged, [&] { ++moves; });
    click(f.bCleanNow);
    EXPECT_EQ(f.lprog->text(), "121KB cleaned");
    EXPECT_EQ(moves, 0); // 100 div 121 is 0: the bar stands still
    EXPECT_FALSE(sb.exists("u/d119/f"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(CleanRunTest, ErrorStopsTheRunCountsWhatWentAndLeavesThePageReady) {
    // The run stops where the error is; what the targets before it lost is counted, the box
    // names the folder (a system folder this desktop lacks has no path to name), and "Clean now!"
    // works again.
    const struct {
        const char* what;
        // Runs after the form has started and just before the click, so it changes only what the
        // run itself reads from the registry.
        std::function<void()> spoil;
        const char* listedFolder; // below the sandbox
        // The exact text expected in the single error box.
        std::string box;
        std::int32_t cleaned; // 500 before the run; the temporary folder holds 8 KB
    } cases[] = {
        {"Recent folder not recorded", [] { setShellFolder(settings::kRecent, nullptr); }, "u",
         "File not found.", 508},
        {"listed folder missing", [] {}, "gone", sb.path("gone") + ": File not found.", 508},
        {"Recent folder recorded as a number, before any folder is emptied",
         [] {
             // Writes Recent as an integer under the shell folders key in the current user hive.
             // The last case's withKey call names no key, and there writes kCleaned.
             withKey([](host::Registry& reg) { reg.writeInteger(settings::kRecent, 1); },
                     settings::kShellFoldersKeyPath, host::RootKey::CurrentUser);
         },
         "u", "Invalid data type for 'Recent'", 500},
        {"cleaned total stored as text, after the run",
         [] { withKey([](host::Registry& reg) { reg.writeString(settings::kCleaned, "500"); }); },
         "recent", "Invalid data type for 'Cleaned'", -1},
    };
    // The three cases that keep a number can be read off the table. The two that end at 508 have
    // the 8 KB temporary folder purged before the failure. The case that ends at 500 fails before
    // anything is emptied. -1 marks the case whose total is stored as text and cannot be read back
    // as a number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form.reset();
        errors.clear();
        completeKey({settings::kTemp, settings::kRecent}, 500);
        sb.makeDirs("recent");
        setShellFolder(settings::kRecent, sb.path("recent").c_str());
        sb.writeFileOfSize("tmp/junk", 8192);
        sb.writeFileOfSize("u/keep", 8192);
        sb.writeFile("prog/nb.ini", sb.path(c.listedFolder) + "\r\n");
        TSForm& f = start();
        c.spoil();
        click(f.bCleanNow);

        // The temporary file survives only where the total stayed at 500, that is where the error
        // came before the temporary folder was purged.
        EXPECT_EQ(sb.exists("tmp/junk"), c.cleaned == 500);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].caption, "Nimbrel");
        EXPECT_EQ(errors[0].text, QString::fromStdString(c.box));
        EXPECT_TRUE(
            sb.exists("u/keep")); // not purged: the run stopped before it, or it is not listed
        // Skipped for -1, where kCleaned holds text and storedInteger would not apply.
        if (c.cleaned >= 0) {
            EXPECT_EQ(storedInteger(settings::kCleaned), c.cleaned);
        }
        EXPECT_TRUE(f.bCleanNow->isEnabled());
        EXPECT_EQ(f.ProgressBar1->value(), 0);

        // Enter on the page starts the next run, which stops at the same place.
        sb.writeFileOfSize("tmp/junk", 8192);
        // The junk file was rewritten above so that the second run meets the same layout. A second
        // error box shows that it failed at the same place rather than being blocked.
        f.CheckBox3->setFocus();
        QTest::keyClick(f.CheckBox3, Qt::Key_Return);
        EXPECT_EQ(errors.size(), 2u);
    }
}

TEST_F(CleanRunTest, KeyThatWentDownInAnotherWindowDoesNothingOnTheCleanPage) {
    // Return pressed in another window of the program (a folder picked in the browser with
    // Enter): while it is held its repeats arrive at the Clean page, and with its release they
    // neither add the directory typed in the edit nor start a clean run.
    completeKey();
    sb.makeDirs("typed");
    TSForm& f = start();
    QWidget other;
    auto* otherEdit = new QLineEdit(&other);
    other.show();
    // A press with no release, so Return stays held down in the other window.
    QTest::keyPress(otherEdit, Qt::Key_Return);
    f.Edit1->setText(QString::fromStdString(sb.path("typed")));
    // To both the edit and a check box, sends two auto-repeat presses and then the release that
    // ends the key held in the other window.
    for (QWidget* target : {static_cast<QWidget*>(f.Edit1), static_cast<QWidget*>(f.CheckBox3)}) {
        for (const bool repeat : {true, true, false}) {
            QKeyEvent key(repeat ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Return,
                          Qt::NoModifier, QStringLiteral("\r"), repeat);
            QApplication::sendEvent(target, &key);
        }
    }
    // Neither the edit's Return (adding the typed folder) nor the page's Return (starting a run)
    // has acted.
    EXPECT_EQ(f.ListBox1->count(), 0);
    EXPECT_EQ(f.lprog->text(), "");

    // The page's own Return works as ever.
    QTest::keyClick(f.Edit1, Qt::Key_Return);
    // shown() lists the entries now in the list box.
    EXPECT_EQ(shown(), std::vector<std::string>{sb.path("typed")});
    QTest::keyClick(f.CheckBox3, Qt::Key_Return);
    EXPECT_EQ(f.lprog->text(), "Nothing to clean");
    EXPECT_TRUE(errors.empty());
}

// Cache and Cookies are set in the user hive, so both are found. History is never set, so its
// lookup returns an empty path. The cleaned sizes are 2 KB plus 1 KB, giving 3 KB.
TEST_F(CleanRunTest, SystemFoldersAreLookedUpInTheUserHive) {
    completeKey({settings::kCache, settings::kCookies});
    sb.writeFileOfSize("cache/c", 2048);
    sb.writeFileOfSize("cookies/k", 1024);
    setShellFolder(settings::kCache, sb.path("cache").c_str());
    setShellFolder(settings::kCookies, sb.path("cookies").c_str());
    TSForm& f = start();
    EXPECT_EQ(f.GetWhereDir("Cache"), sb.path("cache"));
    EXPECT_EQ(f.GetWhereDir("History"), "");
    EXPECT_EQ(f.GetTemp(), sb.path("tmp"));
    click(f.bCleanNow);
    EXPECT_EQ(f.lprog->text(), "3KB cleaned");
    EXPECT_FALSE(sb.exists("cache/c"));
    EXPECT_FALSE(sb.exists("cookies/k"));
    EXPECT_TRUE(errors.empty());
}

// Only the focused Remove button takes Enter itself: it removes the current row and leaves one
// entry, without starting a run. Every other focus starts a run, which finds two empty folders.
// Enter never ticks CheckBox2.
TEST_F(CleanRunTest, EnterPressesTheFocusedButtonElseCleanNow) {
    completeKey();
    sb.makeDirs("one");
    sb.makeDirs("two");
    sb.writeFile("prog/nb.ini", sb.path("one") + "\r\n" + sb.path("two") + "\r\n");
    const struct {
        const char* what;
        QWidget* (*focus)(TSForm&);
        bool runs;
        int entriesLeft;
    } cases[] = {
        {"a check box", [](TSForm& f) -> QWidget* { return f.CheckBox2; }, true, 2},
        {"the list", [](TSForm& f) -> QWidget* { return f.ListBox1; }, true, 2},
        {"Remove", [](TSForm& f) -> QWidget* { return f.Button2; }, false, 1},
        {"Clean now!", [](TSForm& f) -> QWidget* { return f.bCleanNow; }, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form.reset();
        TSForm& f = start();
        // Selects row 0 so that Remove has an entry to act on.
        f.ListBox1->setCurrentRow(0);
        QWidget* target = c.focus(f);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(f.lprog->text(), c.runs ? "Nothing to clean" : "");
        EXPECT_EQ(f.ListBox1->count(), c.entriesLeft);
        EXPECT_FALSE(f.CheckBox2->isChecked());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(CleanRunTest, EnterPressedDuringARunIsDroppedNotReplayed) {
    completeKey();
    sb.writeFileOfSize("u/a", 4096);
    sb.writeFileOfSize("u/b", 1024);
    sb.writeFile("prog/nb.ini", sb.path("u") + "\r\n");
    TSForm& f = start();
    f.CheckBox2->setFocus();
    int runs = 0; // one target: the bar goes to 100 once a run
    QObject::connect(f.ProgressBar1, &QProgressBar::valueChanged, [&](int v) { runs += v == 100; });
    bool pressed = false;
    f.onFileDeleted = [&](std::string_view, std::int32_t) {
        // std::exchange makes only the first deletion post the keys; later calls return at once.
        if (std::exchange(pressed, true))
            return;
        // Fifty Return press and release pairs are queued for CheckBox2 while the run is still
        // inside its deletions.
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::postEvent(
                f.CheckBox2, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            QCoreApplication::postEvent(
                f.CheckBox2, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
        }
    };
    QTest::keyClick(f.CheckBox2, Qt::Key_Return);
    // Delivers the queued keys after the run. runs staying at 1 shows that they started nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(f.lprog->text(), "5KB cleaned");
    // 4096 and 1024 bytes give 4 KB plus 1 KB.
    EXPECT_EQ(storedInteger(settings::kCleaned), 5);
    EXPECT_TRUE(f.bCleanNow->isEnabled());
    EXPECT_TRUE(errors.empty());

    // Once the run is over, Enter starts the next one.
    QTest::keyClick(f.CheckBox2, Qt::Key_Return);
    // The second run finds the listed folder empty, yet with one target the bar still reaches 100,
    // so runs becomes 2 while the text says nothing was cleaned.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(f.lprog->text(), "Nothing to clean");
}

TEST_F(CleanRunTest, NoRunStartsInsideAnother) {
    completeKey();
    sb.writeFileOfSize("u/a", 2048);
    sb.writeFileOfSize("u/b", 2048);
    sb.writeFile("prog/nb.ini", sb.path("u") + "\r\n");
    TSForm& f = start();
    f.cDisks->clear(); // a scan that started would only say "No drive selected!"
    int deleted = 0;
    f.onFileDeleted = [&](std::string_view, std::int32_t) {
        ++deleted;
        f.bCleanNowClick(); // as a handler reached from inside the run would
        f.bScanClick();
    };
    click(f.bCleanNow);
    // Each file is deleted once: the nested clicks did not start a second purge. 2048 bytes twice
    // gives 4 KB.
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(f.lprog->text(), "4KB cleaned");
    EXPECT_EQ(storedInteger(settings::kCleaned), 4);
    // An empty Label9 shows the nested scan click did nothing either.
    EXPECT_EQ(f.Label9->text(), "");
    EXPECT_TRUE(errors.empty());
}

// --- User directory list ----------------------------------------------------------------------

using UserDirsTest = FormTest;

// Add becomes enabled only at three characters. Below that, Return in the edit adds nothing and
// starts no run. Escape clears the edit and disables Add again.
TEST_F(UserDirsTest, TypingEnablesAddFromThreeCharacters) {
    completeKey();
    TSForm& f = start();
    QTest::keyClicks(f.Edit1, "ab");
    EXPECT_FALSE(f.Button1->isEnabled());
    QTest::keyClick(f.Edit1, Qt::Key_Return); // does nothing, and no run starts
    EXPECT_EQ(f.ListBox1->count(), 0);
    EXPECT_EQ(f.Edit1->text(), "ab");
    EXPECT_EQ(f.lprog->text(), "");
    QTest::keyClicks(f.Edit1, "c");
    EXPECT_TRUE(f.Button1->isEnabled());
    QTest::keyClick(f.Edit1, Qt::Key_Escape);
    EXPECT_EQ(f.Edit1->text(), "");
    EXPECT_FALSE(f.Button1->isEnabled());
}

// A new entry goes into sorted place, Add is disabled again once the edit is cleared, and Button3
// (save) becomes enabled because the list changed.
TEST_F(UserDirsTest, AddPutsTheEntryInItsSortedPlace) {
    completeKey();
    sb.writeFile("prog/nb.ini", "/data/temp\r\n");
    TSForm& f = start();
    QTest::keyClicks(f.Edit1, "/srv/Work");
    click(f.Button1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"/data/temp", "/srv/Work"}));
    EXPECT_EQ(f.Edit1->text(), "");
    EXPECT_FALSE(f.Button1->isEnabled());
    EXPECT_TRUE(f.Button3->isEnabled());

    // Letter case ignored, by Enter in the edit; the same text twice gives two entries.
    for (const char* dir : {"/DATA/a", "/data/Z", "/srv/Work"}) {
        QTest::keyClicks(f.Edit1, dir);
        QTest::keyClick(f.Edit1, Qt::Key_Return);
    }
    // Sorted without regard to case: "/DATA/a", "/data/temp" and "/data/Z" compare as a < t < z,
    // and the repeated "/srv/Work" stays as two entries.
    EXPECT_EQ(shown(), (std::vector<std::string>{"/DATA/a", "/data/temp", "/data/Z", "/srv/Work",
                                                 "/srv/Work"}));
    EXPECT_EQ(f.lprog->text(), ""); // Enter in the edit never reaches "Clean now!"
}

// The same folder entered twice is two entries, and a run purges it twice (the clean run's own
// tests show a file arriving between the two purges going too).
TEST_F(UserDirsTest, SameDirectoryTwiceIsPurgedTwice) {
    // Two entries for one folder make two targets, so the bar goes 50, 100, then 0. The one file
    // is deleted during the first purge, at 50, and the second purge finds nothing.
    completeKey();
    sb.writeFileOfSize("u/first", 10);
    TSForm& f = start();
    for (int i = 0; i < 2; ++i) {
        QTest::keyClicks(f.Edit1, QString::fromStdString(sb.path("u")));
        QTest::keyClick(f.Edit1, Qt::Key_Return);
    }
    ASSERT_EQ(f.ListBox1->count(), 2);
    std::vector<int> bar;
    QObject::connect(f.ProgressBar1, &QProgressBar::valueChanged,
                     [&](int value) { bar.push_back(value); });
    std::vector<std::pair<std::string, int>> deleted;
    f.onFileDeleted = [&](std::string_view name, std::int32_t) {
        deleted.emplace_back(std::string(name), f.ProgressBar1->value());
    };
    click(f.bCleanNow);
    EXPECT_EQ(bar, (std::vector<int>{50, 100, 0}));
    EXPECT_EQ(deleted, (std::vector<std::pair<std::string, int>>{{"first", 50}}));
    EXPECT_FALSE(sb.exists("u/first"));
}

// The added entry is never saved. It is purged on every run while the form lives, is gone from a
// new form, and nb.ini is never created.
TEST_F(UserDirsTest, UnsavedEntryIsCleanedUntilTheProgramEnds) {
    completeKey();
    TSForm& f = start();
    QTest::keyClicks(f.Edit1, QString::fromStdString(sb.path("u")));
    QTest::keyClick(f.Edit1, Qt::Key_Return);
    for (int run = 0; run < 2; ++run) {
        sb.writeFileOfSize("u/junk", 2048);
        click(f.bCleanNow);
        EXPECT_FALSE(sb.exists("u/junk")) << run;
        EXPECT_EQ(f.lprog->text(), "2KB cleaned");
    }
    form.reset();
    start();
    EXPECT_EQ(form->ListBox1->count(), 0);
    EXPECT_FALSE(sb.exists("prog/nb.ini"));
}

// The listed entry matches the temporary folder's path only when letter case is ignored. Remove
// then unticks CheckBox1 and stores 0 for kTemp instead of dropping the entry, and marks the list
// as changed.
TEST_F(UserDirsTest, RemoveOnASystemFolderUnticksItInstead) {
    completeKey({settings::kTemp});
    // The TEMP path in another letter case.
    const std::string upper = host::upperAscii(sb.path("tmp"));
    ASSERT_NE(upper, sb.path("tmp"));
    sb.writeFile("prog/nb.ini", upper + "\r\n/plain/dir\r\n");
    TSForm& f = start();
    ASSERT_TRUE(f.CheckBox1->isChecked());
    f.ListBox1->setCurrentRow(1);
    ASSERT_EQ(f.ListBox1->currentItem()->text().toStdString(), upper);
    click(f.Button2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"/plain/dir", upper}));
    EXPECT_FALSE(f.CheckBox1->isChecked());
    EXPECT_EQ(storedInteger(settings::kTemp), 0);
    EXPECT_TRUE(f.Button3->isEnabled());
    EXPECT_TRUE(errors.empty());
}

// Removing row 0 leaves the other two entries in order and enables save.
TEST_F(UserDirsTest, RemoveDeletesAnOrdinaryEntry) {
    completeKey();
    sb.writeFile("prog/nb.ini", "/a/one\r\n/b/two\r\n/c/three\r\n");
    TSForm& f = start();
    f.ListBox1->setCurrentRow(0);
    click(f.Button2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"/b/two", "/c/three"}));
    EXPECT_TRUE(f.Button3->isEnabled());

    // A double-click on an entry does the same.
    f.Button3->setEnabled(false);
    // The single click selects row 1, so the double-click removes that entry. Save was disabled
    // just before this, so it becomes enabled again.
    QListWidgetItem* item = f.ListBox1->item(1);
    const QPoint at = f.ListBox1->visualItemRect(item).center();
    QTest::mouseClick(f.ListBox1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f.ListBox1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(shown(), (std::vector<std::string>{"/b/two"}));
    EXPECT_TRUE(f.Button3->isEnabled());

    // An entry that is empty (an empty line of nb.ini) goes too, although the folders that are
    // not set on this desktop have an empty path.
    form.reset();
    sb.writeFile("prog/nb.ini", "\r\n/x/y\r\n");
    TSForm& g = start();
    // Row 0 is the empty entry from the blank first line.
    g.ListBox1->setCurrentRow(0);
    click(g.Button2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"/x/y"}));
    EXPECT_TRUE(errors.empty());
}

// With an empty list, Remove does nothing. With entries but no current row, it reports index -1 in
// an error box and changes neither the list nor the save button.
TEST_F(UserDirsTest, RemoveWithoutSelectionOrEntries) {
    completeKey();
    TSForm& f = start();
    click(f.Button2); // empty list: nothing at all
    EXPECT_FALSE(f.Button3->isEnabled());
    EXPECT_TRUE(errors.empty());

    f.addUserDirectory("/a/b");
    f.ListBox1->clearSelection();
    f.ListBox1->setCurrentItem(nullptr);
    click(f.Button2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "List index out of bounds (-1)");
    EXPECT_EQ(f.ListBox1->count(), 1);
    EXPECT_FALSE(f.Button3->isEnabled());
}

// Save writes the entries in sorted order, each ending in CRLF, keeping the non-UTF-8 byte as it
// was. Saving an emptied list deletes nb.ini, and saving again with no file raises no error.
TEST_F(UserDirsTest, SaveWritesTheListAndAnEmptyListDeletesTheFile) {
    completeKey();
    sb.writeFile("prog/nb.ini", "/b\xe9/2\r\n");
    TSForm& f = start();
    EXPECT_EQ(f.userDirectories(), std::vector<std::string>{"/b\xe9/2"});
    QTest::keyClicks(f.Edit1, "/a/1");
    click(f.Button1);
    click(f.Button3);
    EXPECT_EQ(sb.readFile("prog/nb.ini"), "/a/1\r\n/b\xe9/2\r\n");
    EXPECT_FALSE(f.Button3->isEnabled());

    for (int i = 0; i < 2; ++i) {
        f.ListBox1->setCurrentRow(0);
        click(f.Button2);
    }
    click(f.Button3);
    EXPECT_FALSE(sb.exists("prog/nb.ini"));
    EXPECT_FALSE(f.Button3->isEnabled());
    click(f.Button3); // nothing to delete: no error
    form.reset();
    EXPECT_EQ(start().ListBox1->count(), 0);
    EXPECT_TRUE(errors.empty());
}

// A folder standing where nb.ini belongs makes the write fail. The error names the file, save
// stays enabled, and the list and the folder are left as they were.
TEST_F(UserDirsTest, SaveThatCannotWriteKeepsSaveEnabled) {
    completeKey();
    TSForm& f = start();
    sb.makeDirs("prog/nb.ini/sub"); // a folder where the file belongs
    QTest::keyClicks(f.Edit1, "/a/1");
    click(f.Button1);
    click(f.Button3);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text,
              QString::fromStdString("Cannot create file " + sb.path("prog/nb.ini") + "."));
    EXPECT_TRUE(f.Button3->isEnabled());
    EXPECT_EQ(f.ListBox1->count(), 1);
    EXPECT_TRUE(sb.exists("prog/nb.ini/sub"));
}

// The hook stands in for the folder browser: it records the title and returns answer. A folder
// answer fills the edit, enables Add and focuses the edit. An empty answer (cancel) leaves the
// edit's text as typed.
TEST_F(UserDirsTest, BrowsePutsThePickedFolderIntoTheEdit) {
    completeKey();
    TSForm& f = start();
    QString asked;
    std::optional<std::string> answer = sb.path("caf\xe9");
    host::setFolderBrowserHook([&](const QString& title) {
        asked = title;
        return answer;
    });
    click(f.Button4);
    EXPECT_EQ(asked, "Select Directory");
    EXPECT_TRUE(f.Button1->isEnabled());
    EXPECT_EQ(f.focusWidget(), f.Edit1);
    click(f.Button1);
    // The folder keeps its exact bytes although its name is not UTF-8.
    EXPECT_EQ(f.userDirectories(), std::vector<std::string>{sb.path("caf\xe9")});

    // Cancel: the edit keeps its text and gets the focus.
    QTest::keyClicks(f.Edit1, "/typed");
    answer.reset();
    f.bCleanNow->setFocus();
    f.Add1->trigger(); // the context menu's "Add" browses too
    EXPECT_EQ(f.Edit1->text(), "/typed");
    EXPECT_EQ(f.focusWidget(), f.Edit1);
    // Clears the hook, so later tests get the real dialog.
    host::setFolderBrowserHook({});
}

// The run leaves the process in the purged folder. The dialog must still open at the home folder,
// not at that current directory.
TEST_F(UserDirsTest, SelectDirectoryOpensAtTheHomeFolder) {
    completeKey();
    sb.writeFileOfSize("u/sub/a.tmp", 10);
    sb.writeFile("prog/nb.ini", sb.path("u") + "\r\n");
    TSForm& f = start();
    // A clean run leaves the process in the folder it purged last.
    click(f.bCleanNow);
    ASSERT_EQ(std::filesystem::current_path(), sb.path("u"));

    QString title;
    QString opened;
    // Polls every 10 ms until the modal file dialog is visible, then records its title and folder
    // and rejects it, so the edit stays empty.
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            QTimer::singleShot(10, answer); // not open yet
            return;
        }
        title = dialog->windowTitle();
        opened = dialog->directory().absolutePath();
        dialog->reject();
    };
    QTimer::singleShot(0, answer);
    click(f.Button4);
    EXPECT_EQ(title, "Select Directory");
    EXPECT_EQ(opened, QString::fromStdString(sb.home()));
    EXPECT_EQ(f.Edit1->text(), "");
    EXPECT_TRUE(errors.empty());
}

// A right-click on row 2 opens PopupMenu1 but leaves row 0 current, with its text as the list's
// tool tip, so the menu's Remove takes "/a".
TEST_F(UserDirsTest, RightClickOpensTheMenuAndRemoveTakesTheSelectedEntry) {
    completeKey();
    sb.writeFile("prog/nb.ini", "/a\r\n/b\r\n/c\r\n");
    TSForm& f = start();
    auto at = [&](int row) { return f.ListBox1->visualItemRect(f.ListBox1->item(row)).center(); };
    QTest::mouseClick(f.ListBox1->viewport(), Qt::LeftButton, {}, at(0));

    // The right button as the window system delivers it: a press that also asks for the menu.
    QTest::mouseClick(f.windowHandle(), Qt::RightButton, {},
                      f.ListBox1->viewport()->mapTo(&f, at(2)));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu, f.PopupMenu1);
    EXPECT_EQ(f.ListBox1->currentRow(), 0);
    EXPECT_EQ(f.ListBox1->toolTip(), "/a");

    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(f.Remove1).center());
    EXPECT_EQ(shown(), (std::vector<std::string>{"/b", "/c"}));
    EXPECT_TRUE(errors.empty());
}

// The menu holds Add then Remove, with Remove as its bold default action. Clicking an entry puts
// its full path in the list's tool tip, and triggering Remove1 removes that selected entry.
TEST_F(UserDirsTest, ContextMenuAndHint) {
    completeKey();
    sb.writeFile("prog/nb.ini", "/a/very/long/path/that/does/not/fit\r\n/b\r\n");
    TSForm& f = start();
    ASSERT_EQ(f.PopupMenu1->actions().size(), 2);
    EXPECT_EQ(f.PopupMenu1->actions()[0]->text(), "Add");
    EXPECT_EQ(f.PopupMenu1->actions()[1]->text(), "Remove");
    EXPECT_EQ(f.PopupMenu1->defaultAction(), f.Remove1);
    EXPECT_TRUE(f.Remove1->font().bold());

    const QPoint at = f.ListBox1->visualItemRect(f.ListBox1->item(0)).center();
    QTest::mouseClick(f.ListBox1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(f.ListBox1->toolTip(), "/a/very/long/path/that/does/not/fit");

    f.Remove1->trigger();
    EXPECT_EQ(shown(), std::vector<std::string>{"/b"});
}

} // namespace
} // namespace formtest
