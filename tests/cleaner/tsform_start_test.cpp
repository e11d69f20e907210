// The main window's creation and show steps: the settings key, the options, the list files,
// the command-line mode auto and the start-up option.
#include "formfixture.h"

#include <cleaner/window/statusbar.h>

#include <QGroupBox>
#include <QProcess>

#include <host/desktop/autostart.h>
#include <host/desktop/desktopentry.h>
#include <host/fs/paths.h>

#include <support/processes.h>

namespace formtest {
namespace {

using StartTest = FormTest;

// A key holding only InstallDir is treated as a first start: the creation step writes all eight
// values, puts the program's own directory over the stale InstallDir path, and stores every option
// and the Cleaned total as the integer 0.
TEST_F(StartTest, FirstStartWithOnlyInstallDirWritesAllValues) {
    withKey([](host::Registry& reg) { reg.writeString(settings::kInstallDir, "/old/place/"); });
    TSForm& f = start({}, false);

    EXPECT_TRUE(errors.empty());
    const std::vector<std::string> names = {"InstallDir", "Temp",    "Recent",  "Cache",
                                            "History",    "Cookies", "StClean", "Cleaned"};
    EXPECT_EQ(storedNames(), names);
    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
        EXPECT_EQ(reg.readString(settings::kInstallDir), host::programDirectory());
        for (const auto& name : names) {
            if (name != "InstallDir") {
                EXPECT_EQ(reg.valueType(name), host::ValueType::Integer) << name;
                EXPECT_EQ(reg.readInteger(name), 0) << name;
            }
        }
    }
    // With every option stored as 0, all six boxes, CheckBoot included, come up unticked.
    for (QCheckBox* box :
         {f.CheckBox1, f.CheckBox2, f.CheckBox3, f.CheckBox4, f.CheckBox5, f.CheckBoot})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    // A creation step that completes switches to the Clean page. The failure tests below expect
    // the About page instead.
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TabClean);
    EXPECT_EQ(f.StatusBar1->panelText(1), "0MB");
    // A height of 10 is what the creation step leaves before any show. The show step later raises
    // it to 262.
    EXPECT_EQ(f.height(), 10);
}

// Only the show step lays out the full window. The 262-pixel height is the 242-pixel page control
// plus the 20-pixel status bar placed directly under it.
TEST_F(StartTest, ClientAreaIsThePagesWithTheStatusBarRightUnderThem) {
    completeKey();
    TSForm& f = start({}, false);
    EXPECT_EQ(f.size(), QSize(356, 10)) << "the creation step's height";
    f.show();
    EXPECT_EQ(f.size(), QSize(356, 262));
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "not resizable";
    EXPECT_EQ(f.PageControl1->geometry(), QRect(0, 0, 356, 242));
    EXPECT_EQ(f.StatusBar1->geometry(), QRect(0, 242, 356, 20));
    // The status bar's visible region must cover its whole rect, so nothing overlaps it or clips
    // it.
    EXPECT_EQ(f.StatusBar1->visibleRegion().boundingRect(), f.StatusBar1->rect());
    // The pages keep the room their controls were laid out in: the Clean page's right group
    // box and the Scan page's result list reach 210 pixels down.
    for (QWidget* page : {f.TabClean, f.TabScan}) {
        f.PageControl1->setCurrentWidget(page);
        EXPECT_GE(page->height(), 210) << page->objectName().toStdString();
    }
    f.PageControl1->setCurrentWidget(f.TabClean);
    // The right group box on the Clean page must be fully visible inside the shown window, not cut
    // off by the status bar.
    EXPECT_EQ(f.GroupBox2->visibleRegion().boundingRect(), f.GroupBox2->rect());
    EXPECT_TRUE(errors.empty());
}

// Adding an "Extra" value gives the key a ninth value. Every start then resets the eight known
// values to 0 but leaves the unknown value in place, so the key never shrinks back to eight.
TEST_F(StartTest, NinthValueResetsTheKeyAtEveryStartAndStays) {
    completeKey({settings::kTemp, settings::kCookies}, 5000);
    withKey([](host::Registry& reg) { reg.writeString("Extra", "kept"); });
    // The second pass proves the reset is not a one-off: the option ticked again at the end of the
    // first pass is cleared again.
    for (int run = 0; run < 2; ++run) {
        TSForm& f = start({}, false);
        EXPECT_FALSE(f.CheckBox1->isChecked());
        EXPECT_FALSE(f.CheckBox5->isChecked());
        EXPECT_EQ(f.StatusBar1->panelText(1), "0MB");
        EXPECT_EQ(storedInteger(settings::kTemp), 0);
        EXPECT_EQ(storedInteger(settings::kCleaned), 0);
        EXPECT_EQ(storedNames().size(), 9u);
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
        EXPECT_EQ(reg.readString("Extra"), "kept");
        // Set the option again: the next start resets it once more.
        reg.writeBool(settings::kTemp, true);
    }
    EXPECT_TRUE(errors.empty());
}

// Stored options are read as true for any non-zero integer (5 and -1 here). The start then writes
// each ticked box back as exactly 1.
TEST_F(StartTest, StoredOptionsTickTheirBoxesAndAreWrittenBack) {
    completeKey({}, 12345);
    // Any integer but 0 is true; ticking the box writes it back as 1.
    withKey([](host::Registry& reg) {
        reg.writeInteger(settings::kTemp, 5);
        reg.writeInteger(settings::kCookies, -1);
    });
    TSForm& f = start({}, false);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(f.CheckBox1->isChecked());
    EXPECT_FALSE(f.CheckBox2->isChecked());
    EXPECT_FALSE(f.CheckBox3->isChecked());
    EXPECT_FALSE(f.CheckBox4->isChecked());
    EXPECT_TRUE(f.CheckBox5->isChecked());
    EXPECT_FALSE(f.CheckBoot->isChecked());
    EXPECT_EQ(storedInteger(settings::kTemp), 1);
    EXPECT_EQ(storedInteger(settings::kCookies), 1);
    EXPECT_EQ(storedInteger(settings::kRecent), 0);
    // Cleaned holds kilobytes and is shown in MB as the value divided by 1000 and cut to one
    // decimal: 12345 gives 12.345, shown as "12.3MB".
    EXPECT_EQ(f.StatusBar1->panelText(1), "12.3MB");
}

// The decimal separator comes from the numeric locale the environment selects. A German locale is
// compiled into a private directory, and the test is skipped if that cannot be done.
TEST_F(StartTest, CleanedTotalTakesTheDecimalSeparatorOfTheUserLocale) {
    const std::string locales = sb.path("locales");
    std::filesystem::create_directories(locales);
    if (const std::string why =
            testsupport::compileLocale(locales, "de_DE", "UTF-8", "de_DE.UTF-8");
        !why.empty())
        GTEST_SKIP() << "no German locale to test with: " << why;
    // LOCPATH makes the C library look for locales in the private directory, so "de_DE.UTF-8"
    // resolves without a system-wide install.
    testsupport::ScopedEnv locpath("LOCPATH", locales.c_str());

    const char* const de = "de_DE.UTF-8";
    const struct {
        const char* lcAll;
        const char* lcNumeric;
        const char* lang;
        const char* shown;
    } cases[] = {
        {de, nullptr, nullptr, "1,9MB"},
        {nullptr, nullptr, de, "1,9MB"},
        {nullptr, de, "C", "1,9MB"},
        {"C", de, de, "1.9MB"},                     // LC_ALL comes first
        {nullptr, "C", de, "1.9MB"},                // then LC_NUMERIC
        {"xx_XX.UTF-8", nullptr, nullptr, "1.9MB"}, // a locale that is not installed
    };
    // 1999 KB shows as "1,9" or "1.9", not "2,0": the value is truncated rather than rounded.
    completeKey({}, 1999);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("LC_ALL=") + (c.lcAll ? c.lcAll : "") + " LC_NUMERIC=" +
                     (c.lcNumeric ? c.lcNumeric : "") + " LANG=" + (c.lang ? c.lang : ""));
        // Each case sets the three variables only for the life of its own start. A null entry
        // means that variable takes no part in the case.
        testsupport::ScopedEnv lcAll("LC_ALL", c.lcAll);
        testsupport::ScopedEnv lcNumeric("LC_NUMERIC", c.lcNumeric);
        testsupport::ScopedEnv lang("LANG", c.lang);
        TSForm& f = start({}, false);
        EXPECT_EQ(f.StatusBar1->panelText(1), c.shown);
    }

    // The total shown after a clean run follows the same rule.
    testsupport::ScopedEnv lcAll("LC_ALL", de);
    // The 150 KB total shows as "0,1MB". Cleaning the 2 MiB file (2048 KB) brings it to 2198 KB,
    // shown as "2,1MB" with the German comma.
    completeKey({}, 150);
    sb.writeFileOfSize("u/big", 2048 * 1024);
    sb.writeFile("prog/nb.ini", sb.path("u") + "\r\n");
    // Unlike start({}, false), this call leaves the window ready for the clean button to be
    // clicked.
    TSForm& f = start();
    EXPECT_EQ(f.StatusBar1->panelText(1), "0,1MB");
    click(f.bCleanNow);
    EXPECT_EQ(f.lprog->text(), "2048KB cleaned");
    EXPECT_EQ(f.StatusBar1->panelText(1), "2,1MB");
    EXPECT_EQ(storedInteger(settings::kCleaned), 2198);
    EXPECT_TRUE(errors.empty());
}

// Reading the stored values stops at the first value that fails. One message box appears with the
// program name as caption, and the rest of the creation step is skipped.
TEST_F(StartTest, ValueThatCannotBeReadEndsTheCreationStep) {
    const struct {
        const char* what;
        std::function<void(host::Registry&)> fill;
        const char* message;
        // CheckBox1 stays ticked only in the Cookies case, where Temp is read as true before the
        // Cookies value fails.
        bool tempTicked;           // boxes read before the failing value stay ticked
        bool startComplete = true; // begin from a complete key
    } cases[] = {
        // No full stop is added after a closing quote: it sorts before ".".
        {"eight values with other names",
         [](host::Registry& reg) {
             // Eight values with unknown names and no Temp value make reading fail on Temp itself.
             // The case starts from an empty key for this reason.
             for (const char* n : {"A", "B", "C", "D", "E", "F", "G", "H"})
                 reg.writeInteger(n, 1);
         },
         "Failed to get data for 'Temp'", false, false},
        {"Temp stored as text", [](host::Registry& reg) { reg.writeString(settings::kTemp, "1"); },
         "Invalid data type for 'Temp'", false},
        {"Cookies stored as binary after a true Temp",
         [](host::Registry& reg) {
             reg.writeBool(settings::kTemp, true);
             reg.writeBinary(settings::kCookies, std::string("\x01\x00", 2));
         },
         "Invalid data type for 'Cookies'", true},
        {"Cleaned stored as text",
         [](host::Registry& reg) { reg.writeString(settings::kCleaned, "12"); },
         "Invalid data type for 'Cleaned'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            host::Registry reg(host::RootKey::LocalMachine);
            // The key is deleted before each case so that one case's values do not leak into the
            // next.
            reg.deleteKey(settings::kKeyPath);
        }
        if (c.startComplete)
            completeKey();
        withKey(c.fill);
        // A list file is written so that a completed step would fill ListBox1. A count of 0
        // therefore shows that list loading was skipped.
        sb.writeFile("prog/nb.ini", "/data/temp\r\n");
        errors.clear();

        TSForm& f = start({}, false);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].caption, "Nimbrel");
        EXPECT_EQ(errors[0].text, c.message);
        EXPECT_EQ(f.CheckBox1->isChecked(), c.tempTicked);
        // The rest of the step did not happen.
        EXPECT_EQ(f.PageControl1->currentWidget(), f.TabAbout);
        EXPECT_EQ(f.StatusBar1->panelText(1), "");
        EXPECT_EQ(f.ListBox1->count(), 0);
        // The height of 10 is set late in the creation step, so a failed step leaves some other
        // height.
        EXPECT_NE(f.height(), 10);
        // The show step runs as usual.
        f.show();
        EXPECT_EQ(f.height(), 262);
    }
}

// When the settings store's folder path is an ordinary file, opening or creating the key fails
// without any message. The list file is still loaded, but the page switch, the total and the
// height change tied to the key behave as shown.
TEST_F(StartTest, SettingsKeyThatCannotBeCreatedIsPassedOverSilently) {
    // The machine hive's folder is a plain file: no key opens or can be created.
    sb.writeFile("home/.config/nimbrel", "not a folder");
    sb.writeFile("prog/nb.ini", "/data/temp\r\n");
    TSForm& f = start({}, false);
    EXPECT_TRUE(errors.empty());
    for (QCheckBox* box :
         {f.CheckBox1, f.CheckBox2, f.CheckBox3, f.CheckBox4, f.CheckBox5, f.CheckBoot})
        EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TabAbout);
    EXPECT_EQ(f.StatusBar1->panelText(1), "");
    // The list is loaded even though no settings could be read.
    EXPECT_EQ(shown(), std::vector<std::string>{"/data/temp"});
    EXPECT_EQ(f.height(), 10);

    // Option clicks change the boxes and store nothing, without a message.
    f.show();
    f.PageControl1->setCurrentWidget(f.TabClean);
    tick(f.CheckBox2);
    tick(f.CheckBoot);
    EXPECT_TRUE(f.CheckBox2->isChecked());
    EXPECT_TRUE(f.CheckBoot->isChecked());
    EXPECT_TRUE(errors.empty());
    // With no key, ticking CheckBoot neither stores the option nor creates the Run entry. The
    // blocking file must also stay untouched.
    EXPECT_FALSE(host::autostart::readValue(host::autostart::Kind::Run, "Nimbrel"));
    EXPECT_EQ(sb.readFile("home/.config/nimbrel"), "not a folder");
}

// Each tick writes the box's state straight to its own value: 1 when ticked, 0 when unticked, with
// no separate save step.
TEST_F(StartTest, OptionClickStoresTheBoxAtOnce) {
    completeKey();
    TSForm& f = start();
    const struct {
        QCheckBox* box;
        std::string_view name;
    } boxes[] = {{f.CheckBox1, settings::kTemp},
                 {f.CheckBox2, settings::kRecent},
                 {f.CheckBox3, settings::kCache},
                 {f.CheckBox4, settings::kHistory},
                 {f.CheckBox5, settings::kCookies}};
    for (const auto& b : boxes) {
        tick(b.box);
        EXPECT_EQ(storedInteger(b.name), 1) << b.name;
        tick(b.box);
        EXPECT_EQ(storedInteger(b.name), 0) << b.name;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(StartTest, ListFilesAreLoadedSorted) {
    completeKey();
    // The list file mixes CRLF, LF and lone CR line ends, and its last line has no end. All five
    // paths are still read.
    sb.writeFile("prog/nb.ini", "/d/B\r\n/c/A\r\n/x/b\n/X/a\r/x/C");
    TSForm& f = start({}, false);
    // The expected order ignores case (a, b, C under /x), so "/X/a" sorts before "/x/b".
    EXPECT_EQ(shown(), (std::vector<std::string>{"/c/A", "/d/B", "/X/a", "/x/b", "/x/C"}));
    // Button3 is expected to be disabled right after the list loads.
    EXPECT_FALSE(f.Button3->isEnabled());
}

// Only the first argument counts, and it must equal "auto" in any letter case. Extra arguments
// after it are ignored. Leading dashes, suffixes and spaces do not match.
TEST_F(StartTest, FirstArgumentAutoInAnyCaseCleansAtShow) {
    const struct {
        std::vector<std::string> args;
        bool cleans;
    } cases[] = {
        {{"auto"}, true},      {{"AUTO"}, true},   {{"Auto"}, true},
        {{"aUtO", "x"}, true}, {{}, false},        {{"x", "auto"}, false},
        {{"-auto"}, false},    {{"auto1"}, false}, {{" auto"}, false},
    };
    completeKey();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        TSForm& f = start(c.args, false);
        // The automatic clean does not run during creation. It runs only when the window is shown,
        // which is why lprog is still empty here.
        EXPECT_EQ(f.lprog->text(), "");
        f.show();
        // No cleaning option is set, so an automatic run reports "Nothing to clean" instead of a
        // size.
        EXPECT_EQ(f.lprog->text(), c.cleans ? "Nothing to clean" : "");
        EXPECT_EQ(f.height(), 262);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(StartTest, AutoRunErrorEndsTheShowStepAndTheWindowShowsWhole) {
    // The Recent option is on but its shell folder has no path. The automatic run fails with "File
    // not found." before it reaches the list's folder.
    completeKey({settings::kRecent});
    setShellFolder(settings::kRecent, nullptr);
    sb.makeDirs("data/docs");
    sb.writeFileOfSize("data/docs/a.tmp", 4096);
    sb.writeFile("prog/nb.ini", sb.path("data/docs") + "\r\n");
    TSForm& f = start({"auto"});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "File not found.");
    // The run ended at the error: the list's folder was not purged, nothing was prepared.
    EXPECT_TRUE(sb.exists("data/docs/a.tmp"));
    // After the failure, the clean button is enabled again and the first extension item is left
    // unchecked.
    EXPECT_TRUE(f.bCleanNow->isEnabled()); // ready for another run
    EXPECT_EQ(f.cExt->item(0)->checkState(), Qt::Unchecked);
    // Once the box is answered the window shows at its full height, with the Clean page.
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.size(), QSize(356, 262));
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TabClean);
    EXPECT_EQ(f.bCleanNow->visibleRegion().boundingRect(), f.bCleanNow->rect());
}

// --- Start-up option --------------------------------------------------------------------------

std::optional<std::string> runValue() {
    // Returns the start-up command stored under the Run key, or nullopt when either the key or the
    // named value does not exist.
    host::Registry reg(host::RootKey::LocalMachine);
    if (!reg.openKey(settings::kRunKeyPath, false))
        return std::nullopt;
    if (!reg.valueExists(settings::kRunValueName))
        return std::nullopt;
    return reg.readString(settings::kRunValueName);
}

// The argument list the entry's Exec key starts.
std::vector<std::string> execOf(const std::string& entry) {
    // Returns an empty list when the desktop entry cannot be read, has no Exec key, or its Exec
    // value fails to parse.
    const auto keys = host::readDesktopFile(entry);
    if (!keys)
        return {};
    for (const auto& [key, value] : *keys) {
        if (key == "Exec")
            return host::parseExec(value).value_or(std::vector<std::string>{});
    }
    return {};
}

TEST_F(StartTest, StartupOptionWritesAndRemovesTheAutostartEntry) {
    completeKey();
    TSForm& f = start();
    const std::string entry = sb.path("home/.config/autostart/Nimbrel.desktop");
    // The stored command quotes the program path and appends "auto", so a start from the entry
    // triggers the automatic clean.
    const std::string command = "\"" + host::programPath() + "\" auto";

    tick(f.CheckBoot);
    EXPECT_EQ(storedInteger(settings::kStClean), 1);
    EXPECT_EQ(runValue(), command);
    EXPECT_EQ(execOf(entry), (std::vector<std::string>{host::programPath(), "auto"}));
    // The entry is checked with desktop-file-validate only when that tool can be started.
    // waitForFinished(-1) waits with no timeout.
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {QString::fromStdString(entry)});
    if (validate.waitForStarted()) {
        validate.waitForFinished(-1);
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }

    // Unticking stores 0 and removes both the Run value and the desktop entry that backs it.
    tick(f.CheckBoot);
    EXPECT_EQ(storedInteger(settings::kStClean), 0);
    EXPECT_EQ(runValue(), std::nullopt);
    EXPECT_FALSE(sb.exists("home/.config/autostart/Nimbrel.desktop"));

    // Unticking when the entry has gone by other means: no message.
    tick(f.CheckBoot);
    std::filesystem::remove(entry);
    tick(f.CheckBoot);
    EXPECT_EQ(storedInteger(settings::kStClean), 0);
    EXPECT_FALSE(sb.exists("home/.config/autostart/Nimbrel.desktop"));
    EXPECT_TRUE(errors.empty());
}

// A true StClean makes every start rewrite the Run value for the running program, replacing a
// command that points at an old path.
TEST_F(StartTest, TrueStartupOptionRewritesTheEntryAtEveryStart) {
    completeKey({settings::kStClean});
    withKey(
        [](host::Registry& reg) {
            reg.writeString(settings::kRunValueName, "\"/old/Nimbrel\" auto");
        },
        settings::kRunKeyPath);
    TSForm& f = start({}, false);
    EXPECT_TRUE(f.CheckBoot->isChecked());
    EXPECT_EQ(runValue(), "\"" + host::programPath() + "\" auto");
    EXPECT_EQ(storedInteger(settings::kStClean), 1);

    // A deleted entry comes back at the next start.
    form.reset();
    std::filesystem::remove(sb.path("home/.config/autostart/Nimbrel.desktop"));
    start({}, false);
    EXPECT_EQ(runValue(), "\"" + host::programPath() + "\" auto");
    EXPECT_TRUE(errors.empty());
}

// The desktop's start-up settings turn our entry off with a key of their own. The option then
// counts as off and the entry stays as the desktop wrote it, until the box is ticked again.
TEST_F(StartTest, EntryTurnedOffByTheDesktopCountsAsTheOptionOff) {
    // The path is relative to the sandbox. The sandbox helpers resolve it, and sb.path gives the
    // absolute form.
    const std::string entry = "home/.config/autostart/Nimbrel.desktop";
    const std::string command = "\"" + host::programPath() + "\" auto";
    const struct {
        const char* line;
        bool off;
    } cases[] = {
        {"Hidden=true", true},
        {"X-GNOME-Autostart-enabled=false", true},
        {"Hidden=false", false},
        {"X-GNOME-Autostart-enabled=true", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        form.reset();
        completeKey({settings::kStClean});
        withKey(
            [](host::Registry& reg) {
                reg.writeString(settings::kRunValueName, "\"/old/Nimbrel\" auto");
            },
            settings::kRunKeyPath);
        // The entry read here is the one that stands for the Run value written just before. One
        // disabling or enabling line is appended to it.
        const std::string written = sb.readFile(entry) + c.line + "\n";
        sb.writeFile(entry, written);

        TSForm& f = start({}, false);
        // Hidden=true or X-GNOME-Autostart-enabled=false makes the option count as off: the box is
        // unticked, StClean is stored as 0, and the entry is left exactly as written.
        EXPECT_EQ(f.CheckBoot->isChecked(), !c.off);
        EXPECT_EQ(storedInteger(settings::kStClean), c.off ? 0 : 1);
        // The "=false" and "=true" variants of the lines do not turn the entry off. The start
        // rewrites the Run value for the current program as usual.
        if (!c.off) {
            EXPECT_EQ(runValue(), command);
            continue;
        }
        EXPECT_EQ(sb.readFile(entry), written);

        // Ticked again: the entry is on, for the program as it runs now.
        tick(f.CheckBoot);
        EXPECT_EQ(storedInteger(settings::kStClean), 1);
        EXPECT_FALSE(
            host::autostart::turnedOff(host::autostart::Kind::Run, settings::kRunValueName));
        EXPECT_EQ(execOf(sb.path(entry)), (std::vector<std::string>{host::programPath(), "auto"}));
        form.reset();
        EXPECT_TRUE(start({}, false).CheckBoot->isChecked());
    }
    EXPECT_TRUE(errors.empty());
}

// When there is no settings key, the start initialises it with StClean 0. An existing Run value is
// neither removed nor rewritten by that reset.
TEST_F(StartTest, ResetOfTheKeyLeavesAnExistingEntryAlone) {
    withKey(
        [](host::Registry& reg) {
            reg.writeString(settings::kRunValueName, "\"/old/Nimbrel\" auto");
        },
        settings::kRunKeyPath);
    TSForm& f = start({}, false); // no settings key yet: it is initialised
    EXPECT_FALSE(f.CheckBoot->isChecked());
    EXPECT_EQ(storedInteger(settings::kStClean), 0);
    EXPECT_EQ(runValue(), "\"/old/Nimbrel\" auto");
}

} // namespace
} // namespace formtest
