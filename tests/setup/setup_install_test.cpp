// Installing from a copy of the distribution folder and uninstalling again, driving the real
// windows, with the real registry hives, menu and autostart folders of a sandbox home.
#include "installfixture.h"

#include <host/desktop/autostart.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>

#include <support/processes.h>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace setuptest;

namespace {

const char* const kNoRecord =
    "The uninstall entry does not list the installed files, so no file was deleted.";

// The names in a folder with their sizes, one a line, sorted.
std::string listing(const std::string& folder) {
    std::vector<std::string> lines;
    for (const auto& e : fs::directory_iterator(folder)) {
        lines.push_back(e.path().filename().string() +
                        (e.is_regular_file() ? " " + std::to_string(e.file_size()) : "/"));
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

TEST_F(SetupInstallTest, UnusableDestinationKeepsTheWindowAndWritesNothing) {
    sandbox.writeFile("plain", "a file");
    const struct {
        const char* what;
        std::string destination;
    } cases[] = {
        {"parent missing", sandbox.path("no/such/Nimbrel")},
        {"a plain file", sandbox.path("plain")},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.texts.clear();
        TFormSetup* form = acceptLicence();
        form->Edit1->setText(QString::fromStdString(c.destination));
        QTest::mouseClick(form->ButtonYes, Qt::LeftButton);
        EXPECT_EQ(boxes.texts, QStringList{"Cannot copy files!"});
        EXPECT_EQ(boxes.captions.last(), "Nimbrel Setup");
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(quit.requests(), 0);
        EXPECT_FALSE(sandbox.exists("no"));
        EXPECT_EQ(sandbox.readFile("plain"), "a file");
        EXPECT_FALSE(host::fileExists(uninstaller));
        EXPECT_FALSE(keyOpens(kUninstallKey));
        EXPECT_FALSE(keyOpens(kSettingsKey));
        EXPECT_EQ(menuFiles(sandbox), std::vector<std::string>{});
    }
}

TEST_F(SetupInstallTest, DestinationIsUsedExactlyAsTyped) {
    // A trailing separator doubles in the targets and is kept in InstallDir; an existing
    // folder is used as it is and files of the same names are replaced.
    sandbox.writeFile("apps/Nimbrel/Nimbrel.exe", "an old version");
    sandbox.writeFile("apps/Nimbrel/mine.txt", "mine");
    const std::string typed = sandbox.path("apps/Nimbrel/");
    TFormSetup* form = acceptLicence();
    form->Edit1->setText(QString::fromStdString(typed));
    QTest::mouseClick(form->ButtonYes, Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(quit.requests(), 1);
    EXPECT_EQ(readValue(kSettingsKey, "InstallDir"), typed);
    EXPECT_EQ(sandbox.readFile("apps/Nimbrel/Nimbrel.exe"), readBytes(dist + "/Nimbrel.ex_"));
    EXPECT_EQ(sandbox.readFile("apps/Nimbrel/mine.txt"), "mine");
}

TEST_F(SetupInstallTest, StartedFromAnotherFolderInstallsFromSetupsOwnFolder) {
    // The current directory holds files of the same names: they are not what setup installs.
    sandbox.writeFile("elsewhere/license.txt", "not the licence");
    sandbox.writeFile("elsewhere/Nimbrel.ex_", "not the cleaner");
    TFormSetup* form = acceptLicence(sandbox.path("elsewhere"));
    EXPECT_EQ(windows->formLicense(), nullptr);
    QTest::mouseClick(form->ButtonYes, Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(quit.requests(), 1);
    for (size_t i = 0; i < std::size(kInstalled); ++i)
        EXPECT_EQ(readBytes(target + "/" + kInstalled[i]), readBytes(dist + "/" + kSources[i]))
            << kInstalled[i];
    EXPECT_EQ(readBytes(uninstaller), readBytes(dist + "/Setup.exe"));
    EXPECT_EQ(readValue(kUninstallKey, "InstallLocation"), target);
    EXPECT_EQ(readValue(kSettingsKey, "InstallDir"), target);
    EXPECT_EQ(menuFiles(sandbox).size(), 7u);
}

TEST_F(SetupInstallTest, LicenceComesFromSetupsOwnFolder) {
    sandbox.writeFile("elsewhere/license.txt", "not the licence");
    ASSERT_EQ(chdir(sandbox.path("elsewhere").c_str()), 0);
    SetupWindows installer(dist + "/Setup.exe");
    const std::string shown = installer.formLicense()->Memo1->toPlainText().toStdString();
    EXPECT_NE(shown.find("MIT License"), std::string::npos) << shown;
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
}

TEST_F(SetupInstallTest, AFileThatCannotBeCopiedTakesTheInstallationBack) {
    // Whatever setup copied before the failure goes again, the folder it made too, and nothing
    // is registered: no menu group, no uninstall entry, no InstallDir.
    const struct {
        const char* what;
        std::function<void(SetupInstallTest&)> spoil;
        std::vector<std::string> leftInTarget; // empty: the folder is gone
    } cases[] = {
        {"the cleaner missing",
         [](SetupInstallTest& t) { fs::remove(t.dist + "/Nimbrel.ex_"); },
         {}},
        {"the read-me missing after a read-only licence was copied",
         [](SetupInstallTest& t) {
             fs::permissions(t.dist + "/License.txt", fs::perms(0444));
             fs::remove(t.dist + "/Readme.txt");
         },
         {}},
        {"the uninstaller cannot be written",
         [](SetupInstallTest& t) { t.sandbox.makeDirs("home/.local/bin/NBUnInst.exe/in-the-way"); },
         {}},
        {"the destination held the user's file",
         [](SetupInstallTest& t) {
             t.sandbox.writeFile("home/.local/opt/Nimbrel/notes.txt", "mine");
             fs::remove(t.dist + "/Setup.exe");
         },
         {"notes.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignore;
        fs::remove_all(dist, ignore);
        fs::copy(NIMBREL_DIST_DIR, dist);
        fs::remove_all(target, ignore);
        fs::remove_all(uninstaller, ignore);
        boxes.texts.clear();
        c.spoil(*this);

        TFormSetup* form = acceptLicence();
        QTest::mouseClick(form->ButtonYes, Qt::LeftButton);
        EXPECT_EQ(boxes.texts, QStringList{"Cannot copy files!"});
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(quit.requests(), 0);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(target, ignore))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, c.leftInTarget);
        EXPECT_EQ(host::directoryExists(target), !c.leftInTarget.empty());
        EXPECT_FALSE(host::fileExists(uninstaller));
        EXPECT_FALSE(keyOpens(kUninstallKey));
        EXPECT_FALSE(keyOpens(kSettingsKey));
        EXPECT_EQ(menuFiles(sandbox), std::vector<std::string>{});
        windows.reset();
    }
}

TEST_F(SetupInstallTest, UninstallLeavesEverythingItDidNotInstall) {
    // User files, a read-only installed file, an installed file the user changed and a
    // subdirectory stay, and the folder with them; InstallDir, with or without its trailing
    // separator, changes nothing.
    const struct {
        const char* what;
        std::function<void(SetupInstallTest&)> add;
        std::string installDirSuffix;
        std::vector<std::string> left;
    } cases[] = {
        {"user file",
         [](SetupInstallTest& t) {
             t.sandbox.writeFile("home/.local/opt/Nimbrel/notes.txt", "keep");
         },
         "",
         {"notes.txt"}},
        {"user file, trailing separator",
         [](SetupInstallTest& t) {
             t.sandbox.writeFile("home/.local/opt/Nimbrel/notes.txt", "keep");
         },
         "/",
         {"notes.txt"}},
        {"read-only installed file",
         [](SetupInstallTest& t) { chmod((t.target + "/License.txt").c_str(), 0444); },
         "",
         {"License.txt"}},
        {"subdirectory",
         [](SetupInstallTest& t) {
             t.sandbox.writeFile("home/.local/opt/Nimbrel/sub/nb.ini", "keep");
         },
         "",
         {"sub"}},
        {"installed file the user rewrote",
         [](SetupInstallTest& t) {
             t.sandbox.writeFile("home/.local/opt/Nimbrel/Readme.txt", "my own notes");
         },
         "",
         {"Readme.txt"}},
        {"installed file changed in one byte",
         [](SetupInstallTest& t) {
             std::string bytes = t.sandbox.readFile("home/.local/opt/Nimbrel/Nimbrel.cnt");
             bytes[0] ^= 1;
             t.sandbox.writeFile("home/.local/opt/Nimbrel/Nimbrel.cnt", bytes);
         },
         "",
         {"Nimbrel.cnt"}},
        {"nothing else", [](SetupInstallTest&) {}, "/", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        install();
        sandbox.writeFile("home/.local/opt/Nimbrel/nb.ini", "/tmp/x\r\n");
        sandbox.writeFile("home/.local/opt/Nimbrel/NBext.ini", "*.BAK\r\n");
        c.add(*this);
        if (!c.installDirSuffix.empty()) {
            host::Registry reg(host::RootKey::LocalMachine);
            ASSERT_TRUE(reg.openKey(kSettingsKey, false));
            reg.writeString("InstallDir", target + c.installDirSuffix);
        }
        uninstall(uninstaller);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
        std::vector<std::string> left;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(target, ec))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(host::directoryExists(target), !c.left.empty());
        if (sandbox.exists("home/.local/opt/Nimbrel/sub")) {
            EXPECT_EQ(sandbox.readFile("home/.local/opt/Nimbrel/sub/nb.ini"), "keep");
        }
        EXPECT_FALSE(keyOpens(kSettingsKey));
        EXPECT_EQ(menuFiles(sandbox), std::vector<std::string>{});
        // Next case starts clean.
        std::error_code ignore;
        fs::permissions(target, fs::perms::owner_all, fs::perm_options::add, ignore);
        fs::remove_all(target, ignore);
    }
}

TEST_F(SetupInstallTest, SecondUninstallRecreatesAndDeletesTheKeyAndDeletesNoFile) {
    install();
    uninstall(uninstaller);
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    const int quitsBefore = quit.requests();
    // Remove the one-shot entry to see it written again.
    ASSERT_TRUE(host::autostart::deleteValue(host::autostart::Kind::RunOnce, "Nimbrel Uninstall"));
    sandbox.writeFile("home/.local/opt/unrelated.txt", "keep");

    SetupWindows again(uninstaller);
    again.mainWindow()->show();
    QTest::mouseClick(again.formUninstall()->ButtonYes, Qt::LeftButton);
    EXPECT_EQ(boxes.texts, QStringList{kNoRecord});
    EXPECT_TRUE(again.formUninstall()->isVisible());
    EXPECT_EQ(quit.requests(), quitsBefore);
    EXPECT_FALSE(keyOpens(kSettingsKey));
    EXPECT_TRUE(keyOpens("\\Software\\Brelund"));
    EXPECT_EQ(host::autostart::readValue(host::autostart::Kind::RunOnce, "Nimbrel Uninstall"),
              "del " + uninstaller);
    EXPECT_EQ(sandbox.readFile("home/.local/opt/unrelated.txt"), "keep");
}

TEST_F(SetupInstallTest, UninstallThatCannotWriteTheSettingsSaysSoAndStays) {
    // Already uninstalled, and the settings' folder cannot be written by the user who runs the
    // uninstaller again: the settings key can be neither opened nor created. The program must
    // not end as if it had uninstalled: it says why, changes nothing and stays for another try.
    install();
    uninstall(uninstaller);
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    const std::string hive = host::Registry::hivePath(host::RootKey::LocalMachine);
    for (const std::string& dir : {sandbox.root(), home, home + "/.config"})
        fs::permissions(dir, fs::perms(0755));
    fs::permissions(home + "/.config/nimbrel", fs::perms(0555));
    fs::permissions(hive, fs::perms(0444));
    fs::permissions(home + "/.config/nimbrel/registry.lock", fs::perms(0666));
    const std::string hiveBefore = readBytes(hive);
    const int quitsBefore = quit.requests();

    const int status = testsupport::runAsOrdinaryUser([&] {
        boxes.texts.clear();
        SetupWindows again(uninstaller);
        again.mainWindow()->show();
        QTest::mouseClick(again.formUninstall()->ButtonYes, Qt::LeftButton);
        if (boxes.texts !=
            QStringList{"The settings cannot be changed, so nothing was uninstalled."})
            return 11;
        if (quit.requests() != quitsBefore || !again.formUninstall()->isVisible())
            return 12;
        return 20; // the program went on after the box
    });
    EXPECT_EQ(status, 20);
    EXPECT_EQ(readBytes(hive), hiveBefore);
}

TEST_F(SetupInstallTest, UninstallEntryWithoutARecordDeletesNoFile) {
    // An entry as a setup that kept no record wrote it: the name and the uninstall command.
    install();
    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(kUninstallKey, false));
        ASSERT_TRUE(reg.deleteValue("InstallLocation"));
        ASSERT_TRUE(reg.deleteKey("InstalledFiles"));
    }
    sandbox.writeFile("home/.local/opt/Nimbrel/nb.ini", "/srv/x\r\n");
    uninstall(uninstaller);
    EXPECT_EQ(boxes.texts, QStringList{kNoRecord});
    for (const char* name : kInstalled)
        EXPECT_TRUE(host::fileExists(target + "/" + name)) << name;
    EXPECT_TRUE(host::fileExists(target + "/nb.ini"));
    EXPECT_EQ(menuFiles(sandbox).size(), 7u);
    EXPECT_FALSE(keyOpens(kSettingsKey));
    EXPECT_FALSE(keyOpens(kUninstallKey));
}

TEST_F(SetupInstallTest, UninstallRemovesWhatSetupInstalledWhereverInstallDirPoints) {
    // A copy of the cleaner tried out from another folder, among the user's own files of the
    // same names, wrote its own folder as InstallDir when it first ran; or InstallDir was edited
    // to name the home folder. Neither folder loses anything, and the installation goes.
    const char* const userFiles[] = {"License.txt", "Readme.txt",  "nb.ini",
                                     "NBext.ini",   "Nimbrel.hlp", "Nimbrel.cnt"};
    const std::string tryout = home + "/Downloads/cleaner-tryout";
    for (const bool editedToHome : {false, true}) {
        SCOPED_TRACE(editedToHome ? "InstallDir edited to the home folder"
                                  : "InstallDir written by a copy tried out elsewhere");
        boxes.texts.clear();
        install();
        const std::string folder = editedToHome ? home : tryout;
        for (const char* name : userFiles)
            sandbox.writeFile(folder.substr(sandbox.root().size() + 1) + "/" + name,
                              std::string("the user's ") + name);
        if (editedToHome) {
            host::Registry reg(host::RootKey::LocalMachine);
            ASSERT_TRUE(reg.openKey(kSettingsKey, false));
            reg.writeString("InstallDir", home);
        } else {
            fs::copy_file(dist + "/Nimbrel.ex_", tryout + "/Nimbrel.exe",
                          fs::copy_options::overwrite_existing);
            sandbox.writeFile(tryout.substr(sandbox.root().size() + 1) + "/nb.ini", "");
            testsupport::RunOptions options;
            options.environment.insert("QT_QPA_PLATFORM", "offscreen");
            const auto copy = testsupport::runProgram(tryout + "/Nimbrel.exe", {"auto"}, options);
            ASSERT_EQ(copy.status, 0) << copy.err;
            ASSERT_EQ(readValue(kSettingsKey, "InstallDir"), tryout + "/");
        }
        const std::string folderBefore = listing(folder);

        uninstall(uninstaller);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
        EXPECT_FALSE(sandbox.exists("home/.local/opt/Nimbrel"));
        EXPECT_EQ(listing(folder), folderBefore);
        for (const char* name : userFiles) {
            if (!editedToHome && std::string_view(name) == "nb.ini")
                continue; // the copy's own list, written above
            EXPECT_EQ(readBytes(folder + "/" + name), std::string("the user's ") + name) << name;
        }
    }
}

TEST_F(SetupInstallTest, UninstallRemovesTheStartupEntryOnlyWhenItStartsTheRemovedCleaner) {
    const std::string elsewhere = home + "/Downloads/cleaner-tryout/Nimbrel.exe";
    const struct {
        const char* what;
        std::string command;
        bool removed;
    } cases[] = {
        {"the installed cleaner", "\"" + target + "/Nimbrel.exe\" auto", true},
        {"the installed cleaner, by another spelling of its path",
         "\"" + home + "/.local/opt/../opt/Nimbrel/Nimbrel.exe\" auto", true},
        {"another copy of the cleaner", "\"" + elsewhere + "\" auto", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        install();
        sandbox.writeFile(elsewhere.substr(sandbox.root().size() + 1), "another copy");
        {
            host::Registry reg(host::RootKey::LocalMachine);
            ASSERT_TRUE(reg.openKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", true));
            reg.writeString("Nimbrel", c.command);
        }
        uninstall(uninstaller);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
        const auto left = host::autostart::readValue(host::autostart::Kind::Run, "Nimbrel");
        EXPECT_EQ(left.has_value(), !c.removed);
        if (left) {
            EXPECT_EQ(*left, c.command);
        }
        host::autostart::deleteValue(host::autostart::Kind::Run, "Nimbrel");
    }
}

TEST_F(SetupInstallTest, ReturnOnTheLicenceActsThereOnly) {
    // One Return sent to the licence: its press accepts the licence, and what follows of the same
    // key arrives at the setup window that now has the focus (a repeat while it is held, its
    // release). The setup window does nothing with it: it installs only on a Return of its own.
    // Times as the window system stamps key events, in milliseconds.
    windows = std::make_unique<SetupWindows>(dist + "/Setup.exe");
    windows->mainWindow()->show();
    TFormSetup* form = windows->formSetup();
    const auto send = [](QWidget* window, QEvent::Type type, bool repeat, quint64 time) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
        key.setTimestamp(time);
        QApplication::sendEvent(window->focusWidget() ? window->focusWidget() : window, &key);
    };
    send(windows->formLicense(), QEvent::KeyPress, false, 1000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(windows->formLicense(), nullptr);
    ASSERT_TRUE(form->isVisible());
    for (int i = 1; i <= 3; ++i)
        send(form, QEvent::KeyPress, true, 1000 + 40 * i);
    // A repeat that the platform took for a release and a new press: the X server sends the two
    // with one time, and a busy program reads the press only after it has handled the release.
    send(form, QEvent::KeyRelease, false, 1160);
    send(form, QEvent::KeyPress, false, 1160);
    send(form, QEvent::KeyRelease, false, 1200);
    QCoreApplication::processEvents();
    EXPECT_FALSE(sandbox.exists("home/.local/opt/Nimbrel"));
    EXPECT_EQ(quit.requests(), 0);

    send(form, QEvent::KeyPress, false, 5000);
    send(form, QEvent::KeyRelease, false, 5100);
    EXPECT_TRUE(host::fileExists(target + "/Nimbrel.exe"));
    EXPECT_EQ(quit.requests(), 1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
}

TEST_F(SetupInstallTest, EnterHeldDuringAnInstallOrUninstallRunsItOnce) {
    // The presses beyond the first arrive while the run goes on (and lets the window system
    // deliver what is waiting): they neither start it again inside itself nor afterwards.
    TFormSetup* form = acceptLicence();
    pressEnter(form, 51);
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(quit.requests(), 1);
    EXPECT_TRUE(host::fileExists(target + "/Nimbrel.exe"));
    windows.reset();

    SetupWindows uninstallWindows(uninstaller);
    uninstallWindows.mainWindow()->show();
    pressEnter(uninstallWindows.formUninstall(), 51);
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(quit.requests(), 2);
    EXPECT_FALSE(sandbox.exists("home/.local/opt/Nimbrel"));
    EXPECT_EQ(host::autostart::readValue(host::autostart::Kind::RunOnce, "Nimbrel Uninstall"),
              "del " + uninstaller);
}

// Install and the uninstaller's Yes do their work while the window goes on: a timer fires
// meanwhile, and the keys pressed then (text typed, Abort or No pressed with the space bar)
// change nothing, then or afterwards.
TEST_F(SetupInstallTest, InstallAndUninstallLetTheWindowGoOnAndDropTheInputMeanwhile) {
    int ticks = 0;
    QWidget* typedInto = nullptr;
    QPushButton* refusal = nullptr;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!host::RunGuard::goingOn() || ticks++ > 0)
            return;
        if (typedInto)
            QTest::keyClicks(typedInto, QStringLiteral("/elsewhere"));
        QTest::keyClick(refusal, Qt::Key_Space);
    });

    TFormSetup* form = acceptLicence();
    typedInto = form->Edit1;
    refusal = form->ButtonNo;
    const QString destination = form->Edit1->text();
    timer.start();
    QTest::mouseClick(form->ButtonYes, Qt::LeftButton);
    timer.stop();
    QCoreApplication::processEvents();
    EXPECT_GT(ticks, 0) << "no timer fired while Install worked";
    EXPECT_EQ(form->Edit1->text(), destination);
    EXPECT_EQ(quit.requests(), 1) << "Abort was pressed after all";
    EXPECT_TRUE(host::fileExists(target + "/Nimbrel.exe"));
    windows.reset();

    ticks = 0;
    SetupWindows uninstallWindows(uninstaller);
    uninstallWindows.mainWindow()->show();
    typedInto = nullptr;
    refusal = uninstallWindows.formUninstall()->ButtonNo;
    timer.start();
    QTest::mouseClick(uninstallWindows.formUninstall()->ButtonYes, Qt::LeftButton);
    timer.stop();
    QCoreApplication::processEvents();
    EXPECT_GT(ticks, 0) << "no timer fired while the uninstaller worked";
    EXPECT_EQ(quit.requests(), 2);
    EXPECT_FALSE(sandbox.exists("home/.local/opt/Nimbrel"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
}

TEST_F(SetupInstallTest, UninstallNamesTheFilesItHadToLeaveOnceItIsDone) {
    // The cleaner runs (its help window open) while it is uninstalled: everything else goes,
    // then one box names what stayed, and the program ends.
    install();
    testsupport::FileHolder running(target + "/Nimbrel.exe", true);
    ASSERT_TRUE(running.ok());
    const int quitsBefore = quit.requests();
    uninstall(uninstaller);
    EXPECT_EQ(boxes.texts, QStringList{QString::fromStdString(
                               "These files could not be removed: " + target + "/Nimbrel.exe.")});
    EXPECT_EQ(quit.requests(), quitsBefore + 1);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(target))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Nimbrel.exe"});
    EXPECT_FALSE(keyOpens(kSettingsKey));
    EXPECT_EQ(menuFiles(sandbox), std::vector<std::string>{});
}

TEST_F(SetupInstallTest, MissingInstallationFolderStopsAfterTheRegistryIsCleaned) {
    install();
    fs::remove_all(target);
    uninstall(uninstaller);
    EXPECT_EQ(boxes.texts, QStringList{"File not found."});
    EXPECT_FALSE(keyOpens(kSettingsKey));
    EXPECT_FALSE(keyOpens(kUninstallKey));
    EXPECT_EQ(host::autostart::readValue(host::autostart::Kind::RunOnce, "Nimbrel Uninstall"),
              "del " + uninstaller);
    // The group is still there: the removal never got to it.
    EXPECT_EQ(menuFiles(sandbox).size(), 7u);
}

TEST_F(SetupInstallTest, UninstallNoChangesNothing) {
    install();
    const std::string hive = readBytes(host::Registry::hivePath(host::RootKey::LocalMachine));
    const auto group = menuFiles(sandbox);
    SetupWindows uninstallWindows(uninstaller);
    uninstallWindows.mainWindow()->show();
    const int quitsBefore = quit.requests();
    QTest::mouseClick(uninstallWindows.formUninstall()->ButtonNo, Qt::LeftButton);
    EXPECT_EQ(quit.requests(), quitsBefore + 1);
    EXPECT_EQ(readBytes(host::Registry::hivePath(host::RootKey::LocalMachine)), hive);
    EXPECT_EQ(menuFiles(sandbox), group);
    for (const char* name : kInstalled)
        EXPECT_TRUE(host::fileExists(target + "/" + name)) << name;
    EXPECT_FALSE(host::autostart::readValue(host::autostart::Kind::RunOnce, "Nimbrel Uninstall"));
}

TEST_F(SetupInstallTest, UnreadableRegistryIsAnErrorAndChangesNothing) {
    install();
    // A hive that does not parse: its keys do not open, and it is never taken for a missing key
    // or overwritten. Yes says why and changes nothing; the window stays for another try.
    const std::string hive = host::Registry::hivePath(host::RootKey::LocalMachine);
    sandbox.writeFile(hive.substr(sandbox.root().size() + 1), "not a registry file\n");
    SetupWindows uninstallWindows(uninstaller);
    uninstallWindows.mainWindow()->show();
    const int quitsBefore = quit.requests();
    QTest::mouseClick(uninstallWindows.formUninstall()->ButtonYes, Qt::LeftButton);
    EXPECT_EQ(boxes.texts,
              QStringList{QString::fromStdString("Registry file " + hive +
                                                 ", line 1: the first line is not REGEDIT4.")});
    EXPECT_EQ(quit.requests(), quitsBefore);
    EXPECT_TRUE(uninstallWindows.formUninstall()->isVisible());
    EXPECT_EQ(readBytes(hive), "not a registry file\n");
    for (const char* name : kInstalled)
        EXPECT_TRUE(host::fileExists(target + "/" + name)) << name;
    EXPECT_FALSE(host::autostart::readValue(host::autostart::Kind::RunOnce, "Nimbrel Uninstall"));

    // The installer says so when it opens, and its Install writes nothing over it.
    boxes.texts.clear();
    TFormSetup* form = acceptLicence();
    form->Edit1->setText(QString::fromStdString(home + "/.local/opt/Again"));
    QTest::mouseClick(form->ButtonYes, Qt::LeftButton);
    ASSERT_EQ(boxes.texts.size(), 2);
    for (const QString& text : boxes.texts)
        EXPECT_TRUE(text.startsWith(QString::fromStdString("Registry file " + hive)))
            << text.toStdString();
    EXPECT_EQ(quit.requests(), quitsBefore);
    EXPECT_EQ(readBytes(hive), "not a registry file\n");
}

TEST_F(SetupInstallTest, RegistryWriteFailureKeepsTheWindowForAnotherTry) {
    // Both keys exist but the hive's folder cannot be written by the user who installs: the
    // first value written fails, the error is shown, the program goes on and Install repeats
    // the installation from the first copy.
    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(kUninstallKey, true));
        ASSERT_TRUE(reg.openKey(kSettingsKey, true));
    }
    TFormSetup* form = acceptLicence();
    sandbox.makeDirs("open");
    const std::string destination = sandbox.path("open/Nimbrel");
    form->Edit1->setText(QString::fromStdString(destination));
    // The user who installs may read and traverse everything, and write only the destination's
    // parent, the folder the uninstaller goes to and the registry's lock file.
    for (const std::string& dir : {sandbox.root(), home, home + "/.config", home + "/.local", dist})
        fs::permissions(dir, fs::perms(0755));
    fs::permissions(home + "/.config/nimbrel", fs::perms(0555));
    fs::permissions(sandbox.path("open"), fs::perms(0777));
    fs::permissions(home + "/.local/bin", fs::perms(0777));
    fs::permissions(host::Registry::hivePath(host::RootKey::LocalMachine), fs::perms(0444));
    fs::permissions(home + "/.config/nimbrel/registry.lock", fs::perms(0666));
    const std::string hiveBefore = readBytes(host::Registry::hivePath(host::RootKey::LocalMachine));

    const int status = testsupport::runAsOrdinaryUser([&] {
        for (int attempt = 0; attempt < 2; ++attempt) {
            boxes.texts.clear();
            fs::remove(destination + "/Nimbrel.exe");
            form->ButtonYes->click();
            if (boxes.texts != QStringList{"Failed to set data for 'DisplayName'"})
                return 11 + attempt;
            if (quit.requests() != 0 || !form->isVisible())
                return 13;
            if (!host::fileExists(destination + "/Nimbrel.exe"))
                return 14;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readBytes(host::Registry::hivePath(host::RootKey::LocalMachine)), hiveBefore);
}
