// The whole road: install from a copy of the distribution folder, run the installed cleaner
// unattended as its menu item does, and uninstall with the installed uninstaller, down to the
// one-shot entry that deletes the uninstaller at the next login.
#include "installfixture.h"

#include <host/desktop/autostart.h>
#include <host/desktop/desktopentry.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

using namespace setuptest;

TEST_F(SetupInstallTest, InstallsRunsAndUninstallsEndToEnd) {
    // Install with the default destination.
    TFormSetup* form = acceptLicence();
    EXPECT_EQ(form->Edit1->text().toStdString(), target);
    QTest::mouseClick(form->ButtonYes, Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(quit.requests(), 1);
    windows.reset();

    for (size_t i = 0; i < std::size(kInstalled); ++i) {
        const std::string installed = readBytes(target + "/" + kInstalled[i]);
        EXPECT_NE(installed, "<missing>") << kInstalled[i];
        EXPECT_EQ(installed, readBytes(dist + "/" + kSources[i])) << kInstalled[i];
    }
    EXPECT_EQ(readBytes(uninstaller), readBytes(dist + "/Setup.exe"));
    EXPECT_EQ(access(uninstaller.c_str(), X_OK), 0);
    EXPECT_EQ(access((target + "/Nimbrel.exe").c_str(), X_OK), 0);
    EXPECT_EQ(readValue(kUninstallKey, "DisplayName"), "Nimbrel 3.0");
    EXPECT_EQ(readValue(kUninstallKey, "UninstallString"), uninstaller);
    EXPECT_EQ(readValue(kSettingsKey, "InstallDir"), target);

    // The menu group: every file valid, one item starting the cleaner with auto.
    const auto group = menuFiles(sandbox);
    EXPECT_EQ(group.size(), 7u); // .menu, .directory, five items
    bool fastClean = false;
    for (const auto& file : group) {
        if (file.ends_with(".desktop") || file.ends_with(".directory")) {
            QProcess validate;
            validate.start("desktop-file-validate", {QString::fromStdString(file)});
            ASSERT_TRUE(validate.waitForFinished(60000));
            EXPECT_EQ(validate.exitCode(), 0)
                << file << validate.readAllStandardOutput().toStdString();
        }
        if (const auto keys = host::readDesktopFile(file)) {
            for (const auto& [key, value] : *keys) {
                if (key == "Exec") {
                    const auto argv = host::parseExec(value);
                    fastClean = fastClean ||
                                (argv && *argv == std::vector<std::string>{target + "/Nimbrel.exe",
                                                                           "auto"});
                }
            }
        }
    }
    EXPECT_TRUE(fastClean);

    // The installed cleaner, started as the fast-clean item starts it, completes its settings.
    QProcess cleaner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    cleaner.setProcessEnvironment(env);
    cleaner.setWorkingDirectory(QString::fromStdString(home));
    cleaner.start(QString::fromStdString(target + "/Nimbrel.exe"), {"auto"});
    const bool finished = cleaner.waitForFinished(120000);
    EXPECT_TRUE(finished) << "the cleaner did not end after its unattended clean";
    if (!finished) {
        cleaner.kill();
        cleaner.waitForFinished();
    }
    EXPECT_EQ(cleaner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cleaner.exitCode(), 0) << cleaner.readAllStandardError().toStdString();
    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(kSettingsKey, false));
        for (const char* name :
             {"InstallDir", "Temp", "Recent", "Cache", "History", "Cookies", "StClean", "Cleaned"})
            EXPECT_TRUE(reg.valueExists(name)) << name;
    }
    // The cleaner's list files live beside it.
    for (const char* list : {"/nb.ini", "/NBext.ini"}) {
        if (!host::fileExists(target + list))
            sandbox.writeFile(target.substr(sandbox.root().size() + 1) + list, "x\r\n");
    }

    // Uninstall with the installed uninstaller.
    uninstall(uninstaller);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(quit.requests(), 2);
    EXPECT_FALSE(keyOpens(kSettingsKey));
    EXPECT_FALSE(keyOpens(kUninstallKey));
    EXPECT_TRUE(keyOpens("\\Software\\Brelund"));
    EXPECT_FALSE(sandbox.exists("home/.local/opt/Nimbrel"));
    EXPECT_EQ(menuFiles(sandbox), std::vector<std::string>{});
    EXPECT_TRUE(host::fileExists(uninstaller));

    // The one-shot entry deletes the uninstaller and then itself.
    EXPECT_EQ(
        readValue("\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "Nimbrel Uninstall"),
        "del " + uninstaller);
    const std::string entry =
        host::autostart::entryPath(host::autostart::Kind::RunOnce, "Nimbrel Uninstall");
    QProcess validate;
    validate.start("desktop-file-validate", {QString::fromStdString(entry)});
    ASSERT_TRUE(validate.waitForFinished(60000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    const auto keys = host::readDesktopFile(entry);
    ASSERT_TRUE(keys);
    std::optional<std::vector<std::string>> argv;
    for (const auto& [key, value] : *keys)
        if (key == "Exec")
            argv = host::parseExec(value);
    ASSERT_TRUE(argv && !argv->empty());
    QProcess run;
    QStringList args;
    for (size_t i = 1; i < argv->size(); ++i)
        args << QString::fromStdString((*argv)[i]);
    run.start(QString::fromStdString(argv->front()), args);
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_FALSE(host::fileExists(uninstaller));
    EXPECT_FALSE(host::fileExists(entry));
}

TEST_F(SetupInstallTest, HelpItemOpensTheCleanersTopicsWindowOnAnyDesktop) {
    // Launched as the desktop's menu launches it: the item starts the installed cleaner with
    // its help topics window, whatever the desktop. A recorder in the cleaner's place notes how
    // it was started (no window can be looked at here); the cleaner's side of "--help-topics" is
    // tested with the cleaner's windows.
    install();
    std::string item;
    for (const auto& file : menuFiles(sandbox)) {
        if (const auto keys = host::readDesktopFile(file)) {
            for (const auto& [key, value] : *keys)
                if (key == "Name" && value == "Nimbrel Help")
                    item = file;
        }
    }
    ASSERT_FALSE(item.empty());
    const std::string record = sandbox.path("record");
    sandbox.writeFile(target.substr(sandbox.root().size() + 1) + "/Nimbrel.exe",
                      "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '" + record + ".new' && mv '" +
                          record + ".new' '" + record + "'\n");
    fs::permissions(target + "/Nimbrel.exe", fs::perms(0755));

    for (const char* desktop : {"GNOME", "KDE"}) {
        SCOPED_TRACE(desktop);
        fs::remove(record);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CURRENT_DESKTOP", desktop);
        QProcess gio;
        gio.setProcessEnvironment(env);
        gio.start("gio", {"launch", QString::fromStdString(item)});
        ASSERT_TRUE(gio.waitForFinished(60000));
        EXPECT_EQ(gio.exitCode(), 0);
        EXPECT_EQ(gio.readAllStandardError().toStdString(), "");
        // The launched program runs on its own; wait for its note (a guard, not a measure).
        QElapsedTimer waited;
        waited.start();
        while (!sandbox.exists("record") && waited.elapsed() < 60000)
            QThread::msleep(20);
        EXPECT_EQ(readBytes(record), target + "\n--help-topics\n");
    }
}
