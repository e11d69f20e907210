/*
 * Tests the Program Manager command emulation. parseProgmanBlock splits a block of bracketed
 * commands into names with raw and unquoted arguments; ProgramManager::execute runs a block,
 * turning each group into a merged XDG menu file, a .directory file and one .desktop file per item
 * in the sandbox home, and deleting a group removes just those files. The helpers build setup's
 * block, list the menu files and read one desktop key.
 */
#include <host/desktop/desktopentry.h>
#include <host/desktop/progman.h>
#include <host/desktop/progmancommands.h>
#include <support/desktopvalidate.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

// The block setup sends: seven lines, each ended by CR LF, and a NUL.
std::string setupBlock(const std::string& dest, const std::string& win) {
    std::string b = "[CreateGroup(Nimbrel 3.0)]\r\n[ShowGroup(Nimbrel 3.0,1)]\r\n";
    b += "[AddItem(\"" + win + "/NBUnInst.exe\",Uninstall Nimbrel,,0)]\r\n";
    b += "[AddItem(\"" + dest + "/Readme.txt\",Readme,,0)]\r\n";
    b += "[AddItem(\"" + dest + "/Nimbrel.hlp\",Nimbrel Help,,0)]\r\n";
    b += "[AddItem(\"" + dest + "/Nimbrel.exe\",Nimbrel,,0)]\r\n";
    // The quoted path is followed by an argument outside the quotes; the raw argument keeps it as
    // written, and the item's command line gets it as a second word.
    b += "[AddItem(\"" + dest + "/Nimbrel.exe\" auto,NB Fast Clean,,0)]\r\n";
    // The block ends in a NUL, which the parser must accept.
    b += '\0';
    return b;
}

// Every file below the menu folders, relative to the sandbox.
std::set<std::string> menuFiles(const testsupport::Sandbox& box) {
    std::set<std::string> files;
    for (const char* dir : {"home/.config/menus", "home/.local/share/applications",
                            "home/.local/share/desktop-directories"}) {
        std::error_code ec;
        // The error_code form skips folders that do not exist; the loop stops at the first error
        // instead of throwing.
        for (auto it = fs::recursive_directory_iterator(box.path(dir), ec);
             !ec && it != fs::end(it); it.increment(ec))
            if (!it->is_directory())
                files.insert(it->path().string().substr(box.root().size() + 1));
    }
    return files;
}

std::string keyOf(const std::string& file, const std::string& key) {
    // An unreadable file counts as having no keys; the first matching key wins, and "(none)" tells
    // a missing key apart from an empty value.
    for (const auto& [k, v] : host::readDesktopFile(file).value_or(host::DesktopKeys{}))
        if (k == key)
            return v;
    return "(none)";
}

} // namespace

TEST(Progman, ParsesTheCommandBlock) {
    auto cmds = host::parseProgmanBlock(setupBlock("/opt/Nimbrel", "/usr/local/bin"));
    ASSERT_TRUE(cmds);
    ASSERT_EQ(cmds->size(), 7u);
    EXPECT_EQ((*cmds)[0].name, "CreateGroup");
    EXPECT_EQ((*cmds)[0].args, Args{"Nimbrel 3.0"});
    EXPECT_EQ((*cmds)[1].args, (Args{"Nimbrel 3.0", "1"}));
    // An item has four arguments: the command with its quotes removed, the title, an empty one and
    // 0.
    EXPECT_EQ((*cmds)[2].args, (Args{"/usr/local/bin/NBUnInst.exe", "Uninstall Nimbrel", "", "0"}));
    EXPECT_EQ((*cmds)[6].rawArgs[0], "\"/opt/Nimbrel/Nimbrel.exe\" auto");
    EXPECT_EQ((*cmds)[6].args[1], "NB Fast Clean");

    // Quoted commas and parentheses, several commands on a line, no arguments.
    cmds = host::parseProgmanBlock(
        "[AddItem(\"/a,b (c)/x\",Title (2),,0)][Reload]\n[DeleteGroup(G,1)]");
    ASSERT_TRUE(cmds);
    ASSERT_EQ(cmds->size(), 3u);
    EXPECT_EQ((*cmds)[0].args, (Args{"/a,b (c)/x", "Title (2)", "", "0"}));
    EXPECT_EQ((*cmds)[1].name, "Reload");
    EXPECT_TRUE((*cmds)[1].args.empty());

    // Refused: an unclosed bracket, no bracket, an unclosed quote, text after a command, an empty
    // name and an unclosed parenthesis.
    for (const char* bad : {"[CreateGroup(x)", "CreateGroup(x)", "[AddItem(\"open,x,,0)]",
                            "[A()] junk", "[()]", "[CreateGroup(x]"})
        EXPECT_FALSE(host::parseProgmanBlock(bad)) << bad;
    // Blank line ends and a NUL alone make a valid block with nothing to do; the explicit length
    // keeps the NUL.
    EXPECT_TRUE(host::parseProgmanBlock(std::string("\r\n\0", 3)));
}

TEST(Progman, SetupGroupBecomesAnXdgSubmenu) {
    testsupport::Sandbox box;
    // Installed files in awkward folders.
    const std::string dest = box.path("home/.local/opt/Nim brel $x \"q\" 'a'");
    const std::string win = box.path("home/.local/bin");
    for (const char* f : {"Readme.txt", "Nimbrel.hlp", "Nimbrel.exe"})
        box.writeFile(dest.substr(box.root().size() + 1) + "/" + f, "x");
    box.writeFile("home/.local/bin/NBUnInst.exe", "x");
    chmod((dest + "/Nimbrel.exe").c_str(), 0755);
    // Someone else's entries stay as they are.
    box.writeFile("home/.local/share/applications/progman-nimbrel-3.0-1.desktop", "foreign");
    box.writeFile("home/.local/share/applications/other.desktop", "other");
    const auto before = menuFiles(box);

    host::ProgramManager pm;
    ASSERT_TRUE(pm.execute(setupBlock(dest, win)));
    // Running setup again replaces the items instead of doubling them.
    ASSERT_TRUE(pm.execute(setupBlock(dest, win)));

    auto after = menuFiles(box);
    std::set<std::string> made;
    for (const auto& f : after)
        if (!before.count(f))
            made.insert(f);
    const std::string apps = "home/.local/share/applications/progman-nimbrel-3.0-";
    // One menu file, one directory file and five desktop entries numbered 2 to 6, even after two
    // runs.
    EXPECT_EQ(made, (std::set<std::string>{
                        "home/.config/menus/applications-merged/progman-nimbrel-3.0.menu",
                        "home/.local/share/desktop-directories/progman-nimbrel-3.0.directory",
                        apps + "2.desktop", apps + "3.desktop", apps + "4.desktop",
                        apps + "5.desktop", apps + "6.desktop"}));
    EXPECT_EQ(box.readFile(apps + "1.desktop"), "foreign");

    struct Expect {
        std::string name;
        Args argv;
    };
    const Expect items[] = {
        {"Uninstall Nimbrel", {win + "/NBUnInst.exe"}},
        {"Readme", {"xdg-open", dest + "/Readme.txt"}},
        {"Nimbrel Help", {"xdg-open", dest + "/Nimbrel.hlp"}},
        {"Nimbrel", {dest + "/Nimbrel.exe"}},
        {"NB Fast Clean", {dest + "/Nimbrel.exe", "auto"}},
    };
    for (int i = 0; i < 5; ++i) {
        const std::string file = box.path(apps + std::to_string(i + 2) + ".desktop");
        EXPECT_EQ(keyOf(file, "Name"), items[i].name);
        // parseExec splits the Exec line back into words, showing that the awkward folder name
        // survives the quoting.
        EXPECT_EQ(host::parseExec(keyOf(file, "Exec")), items[i].argv) << keyOf(file, "Exec");
        // An empty string means the validator found nothing wrong.
        EXPECT_EQ(testsupport::validateDesktopFile(file), "") << file;
    }
    const std::string directory =
        box.path("home/.local/share/desktop-directories/progman-nimbrel-3.0.directory");
    EXPECT_EQ(testsupport::validateDesktopFile(directory), "");
    EXPECT_EQ(keyOf(directory, "Name"), "Nimbrel 3.0");

    // The menu merges a submenu under Applications listing the five items.
    QFile menu(QString::fromStdString(
        box.path("home/.config/menus/applications-merged/progman-nimbrel-3.0.menu")));
    ASSERT_TRUE(menu.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&menu);
    QStringList names, filenames, directories;
    // Collects the text of every Name, Filename and Directory element in document order.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"Name")
            names << xml.readElementText();
        else if (xml.name() == u"Filename")
            filenames << xml.readElementText();
        else if (xml.name() == u"Directory")
            directories << xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The outer Applications menu comes first, then the group's submenu.
    EXPECT_EQ(names, (QStringList{"Applications", "Nimbrel 3.0"}));
    EXPECT_EQ(directories, QStringList{"progman-nimbrel-3.0.directory"});
    EXPECT_EQ(filenames.size(), 5);

    // Uninstall: exactly what was made goes, other groups and entries stay.
    ASSERT_TRUE(pm.execute("[CreateGroup(Other)]\r\n[AddItem(\"/usr/bin/true\",True,,0)]\r\n"));
    const auto withOther = menuFiles(box);
    // A new ProgramManager, so the deletion has to find the group from the files on disk.
    host::ProgramManager fresh;
    // The lower-case group name still matches. A length of 32 takes in both the written NUL and
    // the literal's terminator, so the block ends in two NULs.
    ASSERT_TRUE(fresh.execute(std::string("[DeleteGroup(nimbrel 3.0,1)]\r\n\0", 32)));
    std::set<std::string> left = withOther;
    for (const auto& f : made)
        left.erase(f);
    EXPECT_EQ(menuFiles(box), left);
    EXPECT_TRUE(box.exists("home/.config/menus/applications-merged/progman-other.menu"));
    // A second delete finds nothing to do.
    EXPECT_TRUE(fresh.execute("[DeleteGroup(Nimbrel 3.0,1)]"));
    EXPECT_EQ(menuFiles(box), left);
}

TEST(Progman, UnwritableMenuFoldersDoNothing) {
    testsupport::Sandbox box;
    // A plain file where the applications folder belongs leaves the menu folders unwritable.
    box.writeFile("home/.local/share/applications", "a plain file");
    host::ProgramManager pm;
    // A block that parses still succeeds, though nothing can be written.
    EXPECT_TRUE(pm.execute(setupBlock("/opt/Nimbrel", "/usr/local/bin")));
    EXPECT_TRUE(menuFiles(box).empty());
    EXPECT_FALSE(box.exists("home/.config/menus/applications-merged/progman-nimbrel-3.0.menu"));
    EXPECT_TRUE(pm.execute("[DeleteGroup(Nimbrel 3.0,1)]"));
    // Only a block that does not parse makes execute fail.
    EXPECT_FALSE(pm.execute("[CreateGroup(Nimbrel 3.0)"));
}
