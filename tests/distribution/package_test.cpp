// The Debian package as a packager builds it (cpack -G DEB from this build folder, done by the
// test fixture "package" before these tests) and as a user gets it: its files and control
// fields, the checks of the desktop's own tools and of lintian, and the packaged program run by
// an ordinary user from a throw-away root.
#include <host/window/help.h>

#include <support/desktopvalidate.h>
#include <support/elf.h>
#include <support/processes.h>
#include <support/sandbox.h>

#include <host/desktop/desktopentry.h>
#include <host/fs/files.h>
#include <host/registry/registry.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QXmlStreamReader>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::runProgram;

const std::string kOut = NIMBREL_PACKAGE_DIR;
const std::string kRoot = kOut + "/root";
const std::string kAppId = NIMBREL_APP_ID;

// Returns the first .deb that the directory walk meets, whichever that is, or an empty string when
// there is none. Each call scans the folder again.
std::string package() {
    for (const auto& e : fs::directory_iterator(kOut))
        if (e.path().extension() == ".deb")
            return e.path().string();
    return {};
}

// Splits on '\n' and drops the newlines. A trailing newline adds no empty element, so "a\nb\n"
// gives {"a", "b"}, and empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// dpkg-deb -f prints the value with a newline, so callers compare against "x\n". On failure the
// error text comes back in angle brackets, so a failed EXPECT shows why.
std::string field(const std::string& name) {
    const auto run = runProgram("dpkg-deb", {"-f", package(), name});
    return run.status == 0 ? run.out : "<" + run.err + ">";
}

class Package : public ::testing::Test {
protected:
    // An ASSERT in SetUp stops each test before its body when no package was built.
    void SetUp() override {
        ASSERT_FALSE(package().empty())
            << "no package in " << kOut << ": the fixture test package_build makes it";
    }
};

TEST_F(Package, HoldsTheProgramAndItsDesktopFiles) {
    const auto listing = runProgram("dpkg-deb", {"-c", package()});
    ASSERT_EQ(listing.status, 0) << listing.err;
    std::vector<std::string> files;
    // The lines are tar-style listings. Directory lines start with 'd' and are skipped, so only
    // files are compared below.
    for (const std::string& line : lines(listing.out)) {
        // "-rwxr-xr-x root/root  512 2026-12-14 12:00 ./usr/bin/nimbrel"
        if (line.front() == 'd')
            continue;
        std::istringstream words(line);
        std::string mode, owner, size, date, time, path;
        // The path is the sixth blank-separated word, after mode, owner, size, date and time.
        words >> mode >> owner >> size >> date >> time >> path;
        EXPECT_EQ(owner, "root/root") << path;
        files.push_back(mode + " " + path);
    }
    // The mode takes 10 characters plus a blank, so substr(11) is the path. For example,
    // "-rwxr-xr-x ./usr/bin/nimbrel" gives "./usr/bin/nimbrel". Sorting by path makes the result
    // independent of archive order.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.substr(11) < b.substr(11); });
    // The list is exact: a missing or extra file, or another mode, fails the test.
    EXPECT_EQ(files, (std::vector<std::string>{
                         "-rwxr-xr-x ./usr/bin/nimbrel",
                         "-rw-r--r-- ./usr/share/applications/" + kAppId + ".desktop",
                         "-rw-r--r-- ./usr/share/doc/nimbrel/changelog.gz",
                         "-rw-r--r-- ./usr/share/doc/nimbrel/copyright",
                         "-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
                         "-rw-r--r-- ./usr/share/man/de/man1/nimbrel.1.gz",
                         "-rw-r--r-- ./usr/share/man/fr/man1/nimbrel.1.gz",
                         "-rw-r--r-- ./usr/share/man/man1/nimbrel.1.gz",
                         "-rw-r--r-- ./usr/share/metainfo/" + kAppId + ".metainfo.xml",
                         "-rw-r--r-- ./usr/share/nimbrel/Nimbrel.cnt",
                         "-rw-r--r-- ./usr/share/nimbrel/Nimbrel.hlp",
                     }));
    EXPECT_TRUE(testsupport::isStripped(kRoot + "/usr/bin/nimbrel"));
    EXPECT_EQ(host::readWholeFile(kRoot + "/usr/share/doc/nimbrel/copyright"),
              host::readWholeFile(NIMBREL_SOURCE_DIR "/LICENSE"));
    std::cout << "package " << fs::path(package()).filename().string() << ": "
              << fs::file_size(package()) << " bytes\n"
              << listing.out;
}

TEST_F(Package, ControlFieldsAreFilledAndDependenciesComeFromTheProgram) {
    EXPECT_EQ(field("Package"), "nimbrel\n");
    EXPECT_EQ(field("Section"), "utils\n");
    EXPECT_EQ(field("Priority"), "optional\n");
    // Each library is found by substring only, so version constraints and further dependencies in
    // Depends are allowed.
    const std::string depends = field("Depends");
    for (const char* library :
         {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6svg6"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    const auto description = lines(field("Description"));
    // Three lines means the one-line synopsis plus at least two lines of long description. lines()
    // has already dropped the newline that front() is compared without.
    ASSERT_GE(description.size(), 3u);
    EXPECT_EQ(description.front(), "disk-space cleaner for the desktop");
}

TEST_F(Package, DesktopEntryAndMetadataPassTheirValidators) {
    const std::string desktop = kRoot + "/usr/share/applications/" + kAppId + ".desktop";
    EXPECT_EQ(testsupport::validateDesktopFile(desktop), "");
    const auto keys = host::readDesktopFile(desktop);
    ASSERT_TRUE(keys);
    auto value = [&](const std::string& key) {
        for (const auto& [k, v] : *keys)
            if (k == key)
                return v;
        return std::string("<none>");
    };
    for (const char* key : {"Name", "GenericName", "Comment", "Categories", "Keywords"})
        EXPECT_NE(value(key), "<none>") << key;
    // In each language the program speaks, the menu's texts and the software centre's.
    const std::string metainfo =
        host::readWholeFile(kRoot + "/usr/share/metainfo/" + kAppId + ".metainfo.xml");
    for (const std::string language : {"de", "fr"}) {
        for (const char* key : {"Name", "GenericName", "Comment", "Keywords"})
            EXPECT_NE(value(key + ("[" + language + "]")), "<none>") << key << " " << language;
        for (const char* element :
             {"<summary xml:lang=\"", "<p xml:lang=\"", "<caption xml:lang=\""})
            EXPECT_NE(metainfo.find(element + language + "\">"), std::string::npos)
                << element << language;
    }
    // Exec must be the bare name, which the desktop resolves through PATH. The next line checks
    // that the name exists in the packaged /usr/bin.
    EXPECT_EQ(value("Exec"), "nimbrel");
    EXPECT_TRUE(fs::exists(kRoot + "/usr/bin/" + value("Exec")));
    EXPECT_TRUE(
        fs::exists(kRoot + "/usr/share/icons/hicolor/scalable/apps/" + value("Icon") + ".svg"));
    // The window's class, as the program names itself.
    EXPECT_EQ(value("StartupWMClass"), "Nimbrel");

    // --no-net keeps the validator offline, and --pedantic makes it report even minor issues,
    // which the test expects the file to pass.
    const auto appstream =
        runProgram("appstreamcli", {"validate", "--no-net", "--pedantic",
                                    kRoot + "/usr/share/metainfo/" + kAppId + ".metainfo.xml"});
    EXPECT_EQ(appstream.status, 0) << appstream.out << appstream.err;
}

// Software centres show the README's screenshot, with its caption and its size.
TEST_F(Package, MetadataShowsTheReadmesScreenshot) {
    const std::string readme = host::readWholeFile(NIMBREL_SOURCE_DIR "/README.md");
    // Group 1 captures the image's alt text. For example, "![Main window](doc/screenshot.png)"
    // gives "Main window", which the caption must equal.
    const std::regex image(R"(!\[([^\]]*)\]\(doc/screenshot\.png\))");
    std::smatch readmeImage;
    ASSERT_TRUE(std::regex_search(readme, readmeImage, image)) << "no screenshot in the README";
    // QImageReader::size reads the dimensions from the file without decoding the image. An
    // unreadable file gives an invalid size.
    const QSize size =
        QImageReader(QStringLiteral(NIMBREL_SOURCE_DIR "/doc/screenshot.png")).size();
    ASSERT_TRUE(size.isValid());

    QFile metainfo(
        QString::fromStdString(kRoot + "/usr/share/metainfo/" + kAppId + ".metainfo.xml"));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&metainfo);
    std::vector<std::string> screenshots;
    QString type, caption;
    // type and caption carry over between elements, so a <screenshot> and its untranslated
    // <caption> must come before their <image>. Translated captions are passed over.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"screenshot") {
            type = xml.attributes().value(QLatin1String("type")).toString();
        } else if (xml.name() == u"caption" &&
                   !xml.attributes().hasAttribute(QLatin1String("xml:lang"))) {
            caption = xml.readElementText();
        } else if (xml.name() == u"image") {
            // The attributes are taken before readElementText, which moves the reader past the
            // start element that holds width and height.
            const auto attributes = xml.attributes();
            const QString text =
                QStringLiteral("%1, %2: %3x%4 %5")
                    .arg(type, caption, attributes.value(QLatin1String("width")),
                         attributes.value(QLatin1String("height")), xml.readElementText());
            screenshots.push_back(text.toStdString());
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Exactly one image is expected. For example, an 800x600 file gives "default, Main window:
    // 800x600 " followed by the URL.
    EXPECT_EQ(screenshots, std::vector<std::string>{"default, " + readmeImage[1].str() + ": " +
                                                    std::to_string(size.width()) + "x" +
                                                    std::to_string(size.height()) + " " +
                                                    NIMBREL_SCREENSHOT_URL});
}

TEST_F(Package, LintianFindsNoErrors) {
    // --fail-on error makes lintian exit non-zero only for error tags. A display limit of 0 shows
    // every tag, and --display-info adds info tags to the printed log.
    const auto lintian = runProgram(
        "lintian", {"--fail-on", "error", "--tag-display-limit", "0", "--display-info", package()});
    EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
    std::cout << "lintian:\n" << lintian.out << lintian.err;
}

// Owned by the ordinary user, everything in it.
void giveToOrdinaryUser(const std::string& path) {
    // lchown changes symbolic links themselves, not what they point to. The directory walk does
    // not follow links either.
    ASSERT_EQ(::lchown(path.c_str(), testsupport::kOtherUid, testsupport::kOtherUid), 0);
    for (const auto& e : fs::recursive_directory_iterator(path))
        ASSERT_EQ(::lchown(e.path().c_str(), testsupport::kOtherUid, testsupport::kOtherUid), 0);
}

// The packaged program from a throw-away root that the user cannot write, as on a system-wide
// installation: it runs, finds its help, and keeps its list files in the user's configuration
// folder.
TEST_F(Package, ExtractedProgramCleansForAnOrdinaryUser) {
    // Running the program under another uid needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    testsupport::Sandbox sb;
    // Copied by root, the tree stays root-owned, so the ordinary user cannot write into it.
    fs::copy(kRoot, sb.path("root"), fs::copy_options::recursive);
    const std::string home = sb.ordinaryUsersFolder("user");
    ASSERT_FALSE(home.empty());
    // nb.ini names the folder to clean, one path per line, ending in CRLF.
    sb.writeFile("user/.config/nimbrel/nb.ini", sb.path("user/junk") + "\r\n");
    sb.writeFileOfSize("user/junk/old.tmp", 4096);
    sb.writeFileOfSize("user/junk/sub/older.tmp", 2048);
    sb.makeDirs("user/tmp");
    // Runs after every file is written, so the user owns all of them, including the settings
    // folder.
    giveToOrdinaryUser(home);

    const std::string program = sb.path("root/usr/bin/nimbrel");
    EXPECT_EQ(host::helpFileFor(sb.path("root/usr/bin/")),
              sb.path("root/usr/share/nimbrel/Nimbrel.hlp"));

    testsupport::RunOptions options;
    options.uid = testsupport::kOtherUid;
    // Without display variables the program runs headless. Without XDG_* it falls back to folders
    // under HOME, which the checks below read.
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME",
                            "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        options.environment.remove(QString::fromLatin1(var));
    options.environment.insert("HOME", QString::fromStdString(home));
    options.environment.insert("TMPDIR", QString::fromStdString(home + "/tmp"));
    options.workingDirectory = home;

    const auto version = runProgram(program, {"--version"}, options);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "Nimbrel 3.0\n");

    // "auto" removes the files and subfolders inside junk but keeps junk itself.
    const auto clean = runProgram(program, {"auto"}, options);
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_FALSE(sb.exists("user/junk/old.tmp"));
    EXPECT_FALSE(sb.exists("user/junk/sub"));
    EXPECT_TRUE(sb.exists("user/junk"));
    const std::string settings = sb.readFile("user/.config/nimbrel/system.reg");
    // 4096 + 2048 bytes is 6 KB, so the total is counted in kilobytes and written as dword
    // 00000006.
    EXPECT_NE(settings.find("\"Cleaned\"=dword:00000006"), std::string::npos) << settings;
    // InstallDir is the program's folder with a trailing slash.
    EXPECT_NE(settings.find("\"InstallDir\"=\"" + sb.path("root/usr/bin/") + "\""),
              std::string::npos)
        << settings;
    // Nothing was written into the installation.
    EXPECT_FALSE(sb.exists("root/usr/bin/nb.ini"));
    EXPECT_FALSE(sb.exists("root/usr/bin/NBext.ini"));
}

} // namespace
