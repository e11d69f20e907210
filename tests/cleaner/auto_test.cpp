// The program itself started as "Nimbrel auto" with no display: it cleans, adds to the total,
// refreshes its autostart entry and ends by itself.
#include <cleaner/settings.h>

#include <host/desktopentry.h>
#include <host/registry.h>

#include <support/sandbox.h>

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace settings = nimbrel::settings;

TEST(AutoMode, CleansAndEndsWithoutADisplay) {
    testsupport::Sandbox sb;
    sb.makeDirs("app dir");
    const std::string program = sb.path("app dir/Nimbrel");
    std::filesystem::copy_file(NIMBREL_PROGRAM, program);

    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(settings::kKeyPath, true));
        reg.writeString(settings::kInstallDir, "/opt/nimbrel/");
        for (auto name : {settings::kTemp, settings::kRecent, settings::kCache, settings::kHistory,
                          settings::kCookies})
            reg.writeBool(name, name == settings::kTemp);
        reg.writeBool(settings::kStClean, true);
        reg.writeInteger(settings::kCleaned, 100);
        // The entry names the folder the program was started from before.
        ASSERT_TRUE(reg.openKey(settings::kRunKeyPath, true));
        reg.writeString(settings::kRunValueName, "\"/old/place/Nimbrel\" auto");
    }
    sb.writeFileOfSize("tmp/junk", 4096);
    sb.writeFileOfSize("tmp/sub/more", 2048);
    sb.writeFileOfSize("mine/x", 3072);
    sb.writeFile("app dir/nb.ini", sb.path("mine") + "\r\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(var));
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setWorkingDirectory(QString::fromStdString(sb.root()));
    proc.start(QString::fromStdString(program), {QStringLiteral("AUTO")});
    ASSERT_TRUE(proc.waitForStarted());
    // A guard against a program that never ends, not a measure of speed.
    const bool ended = proc.waitForFinished(120000);
    if (!ended)
        proc.kill();
    ASSERT_TRUE(ended) << proc.readAllStandardError().toStdString();
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();

    EXPECT_FALSE(sb.exists("tmp/junk"));
    EXPECT_FALSE(sb.exists("tmp/sub"));
    EXPECT_FALSE(sb.exists("mine/x"));
    EXPECT_TRUE(sb.exists("mine"));
    host::Registry reg(host::RootKey::LocalMachine);
    ASSERT_TRUE(reg.openKey(settings::kKeyPath, false));
    EXPECT_EQ(reg.readInteger(settings::kCleaned), 100 + 4 + 2 + 3);
    ASSERT_TRUE(reg.openKey(settings::kRunKeyPath, false));
    EXPECT_EQ(reg.readString(settings::kRunValueName), "\"" + program + "\" auto");
    // The login starts the program from its new folder, blank in the path and all.
    const auto keys = host::readDesktopFile(sb.path("home/.config/autostart/Nimbrel.desktop"));
    ASSERT_TRUE(keys);
    const auto exec =
        std::find_if(keys->begin(), keys->end(), [](const auto& kv) { return kv.first == "Exec"; });
    ASSERT_NE(exec, keys->end());
    EXPECT_EQ(host::parseExec(exec->second), (std::vector<std::string>{program, "auto"}));
}

} // namespace
