// Shell services: the help contents format, topics, the help windows, and the test hooks.
#include <host/window/help.h>
#include <host/window/shell.h>

#include <support/sandbox.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, because
// the iterator over a stream that failed to open is at its end at once; the shipped-help test
// treats empty as missing.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns the first visible top-level widget with this object name, or nullptr. Hidden widgets are
// skipped, so a closed window or pop-up that still exists is not found.
QWidget* topLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

TEST(HelpContents, ReadsHeadingsEntriesAndIndex) {
    // Lines end in "\r\n", "\n" and a lone "\r", so all three must split lines. The ";" comment
    // and the blank line add nothing. Spaces around "=" are trimmed, so "2 The Clean page =
    // topic-3" gives the title "The Clean page".
    const QString text = QStringLiteral(":Base Nimbrel.hlp\r\n"
                                        ":Title Nimbrel Help\r\n"
                                        "; a comment\r\n"
                                        "\r\n"
                                        "1 Overview=topic-2\r\n"
                                        "1 Pages\n"
                                        "2 The Clean page = topic-3\r"
                                        "3 Deep=topic-4\n"
                                        "K zebra=topic-4\n"
                                        "K Apple=topic-2\n"
                                        "K apricot=topic-3\n");
    const host::HelpContents c = host::parseHelpContents(text);
    EXPECT_EQ(c.base, QStringLiteral("Nimbrel.hlp"));
    EXPECT_EQ(c.title, QStringLiteral("Nimbrel Help"));
    // One expected contents entry; an empty target marks a heading that leads to no topic.
    struct Want {
        int level;
        const char* title;
        const char* target;
    };
    const std::vector<Want> contents = {{1, "Overview", "topic-2"},
                                        {1, "Pages", ""},
                                        {2, "The Clean page", "topic-3"},
                                        {3, "Deep", "topic-4"}};
    // ASSERT rather than EXPECT, so the loop below never indexes past a shorter list.
    ASSERT_EQ(c.contents.size(), contents.size());
    for (size_t i = 0; i < contents.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.contents[i].level, contents[i].level);
        EXPECT_EQ(c.contents[i].title, QLatin1String(contents[i].title));
        EXPECT_EQ(c.contents[i].target, QLatin1String(contents[i].target));
    }
    // The index is sorted without regard to letter case.
    ASSERT_EQ(c.index.size(), 3u);
    // The index was given as zebra, Apple, apricot; it comes back as Apple, apricot, zebra, and
    // each entry keeps its own target.
    EXPECT_EQ(c.index[0].title, QStringLiteral("Apple"));
    EXPECT_EQ(c.index[1].title, QStringLiteral("apricot"));
    EXPECT_EQ(c.index[2].title, QStringLiteral("zebra"));
    EXPECT_EQ(c.index[2].target, QStringLiteral("topic-4"));
}

TEST(HelpContents, IgnoresLinesOfNoKnownForm) {
    // Each line is parsed on its own and must add nothing. The rejected lines are an unknown kind
    // letter, levels 0 and 12, an empty title, an index line without "=", bare words and an
    // unknown directive. A contents line may lack a target ("1 Pages" above) but an index line may
    // not.
    for (const char* line :
         {"x Foo=topic-2", "0 Level zero=topic-2", "12 Too deep=topic-2", "1 =topic-2",
          "K =topic-2", "K no target", "Just words", ":Unknown directive"}) {
        SCOPED_TRACE(line);
        const auto c = host::parseHelpContents(QString::fromUtf8(line));
        EXPECT_TRUE(c.contents.empty());
        EXPECT_TRUE(c.index.empty());
    }
}

TEST(HelpTopic, CutsOneTopicOutOfTheDocument) {
    // The ids are quoted with either quote kind, and the attribute is spelt "ID" once. A topic
    // runs from its heading up to the next topic heading or the end of the body.
    const QString doc =
        QStringLiteral("<html><body><h1 id=\"topic-2\">Two</h1><p>two text</p>"
                       "<h2 id='topic-23'>Twenty-three</h2><p>23 text</p>"
                       "<h2 ID=\"topic-3\">Three</h2><p>three text</p></body></html>");
    struct Case {
        int context;
        const char* expected;
    };
    for (const Case& c :
         {Case{2, "<h1 id=\"topic-2\">Two</h1><p>two text</p>"},
          Case{23, "<h2 id='topic-23'>Twenty-three</h2><p>23 text</p>"},
          Case{3, "<h2 ID=\"topic-3\">Three</h2><p>three text</p>"}, Case{4, ""}, Case{0, ""}}) {
        SCOPED_TRACE(c.context);
        EXPECT_EQ(host::helpTopicHtml(doc, c.context), QString::fromUtf8(c.expected));
    }
}

TEST(HelpFiles, FoundWithoutRegardToLetterCase) {
    testsupport::Sandbox box;
    box.writeFile("a/Help.hlp", "x");
    box.writeFile("a/HELP.Cnt", "x");
    box.writeFile("b/Other.hlp", "x");
    box.writeFile("c/Help.hlp", "x");
    box.writeFile("c/Help.cnt", "x");
    struct Case {
        const char* help;
        const char* contents;
    };
    // The contents file is matched by name without regard to case, and its spelling on disk is
    // returned ("a/HELP.Cnt" for "a/HELP.HLP"). With none on disk, the help path's stem gets
    // ".cnt", as for "b/Other.hlp".
    for (const Case& c : {Case{"a/Help.hlp", "a/HELP.Cnt"}, Case{"a/HELP.HLP", "a/HELP.Cnt"},
                          Case{"b/Other.hlp", "b/Other.cnt"}, // none: the name as written
                          Case{"c/Help.hlp", "c/Help.cnt"}, Case{"c/HELP.HLP", "c/Help.cnt"}}) {
        SCOPED_TRACE(c.help);
        EXPECT_EQ(host::helpContentsFile(box.path(c.help)), box.path(c.contents));
    }
}

// A program in a folder of its own has its help beside it; an installed one (bin/nimbrel) in its
// data folder (share/nimbrel/). The one beside wins.
TEST(HelpFiles, FoundBesideTheProgramOrInItsDataFolder) {
    testsupport::Sandbox box;
    box.writeFile("usr/bin/nimbrel", "x");
    box.writeFile("usr/share/nimbrel/Nimbrel.hlp", "x");
    // Only the data folder holds a help file, so it is found there. The folder is given with a
    // trailing slash.
    EXPECT_EQ(host::helpFileFor(box.path("usr/bin/")), box.path("usr/share/nimbrel/Nimbrel.hlp"));
    box.writeFile("usr/bin/nimbrel.HLP", "x");
    // Once a file spelt "nimbrel.HLP" sits beside the program, it is chosen over the data folder.
    EXPECT_EQ(host::helpFileFor(box.path("usr/bin/")), box.path("usr/bin/nimbrel.HLP"));
    // Neither: the name beside the program, as written.
    box.makeDirs("opt/Nimbrel");
    EXPECT_EQ(host::helpFileFor(box.path("opt/Nimbrel/")), box.path("opt/Nimbrel/NIMBREL.HLP"));
}

// The help file and its contents file travel with the program (the build puts them beside it):
// the program finds "NIMBREL.HLP" however it is spelt, and every entry leads to a topic.
TEST(ShippedHelp, ContentsAndIndexLeadToTopicsOfTheHelpFile) {
    // Locates the help file for the running test program; the assertion prints this path if
    // nothing could be read.
    const std::string helpFile = host::programHelpFile();
    const std::string document = readBytes(helpFile);
    ASSERT_FALSE(document.empty()) << helpFile;
    const QString html = QString::fromUtf8(document);
    for (const int topic : {2, 3})
        EXPECT_FALSE(host::helpTopicHtml(html, topic).isEmpty()) << topic;

    const std::string cnt = readBytes(host::helpContentsFile(helpFile));
    ASSERT_FALSE(cnt.empty());
    const host::HelpContents contents = host::parseHelpContents(QString::fromUtf8(cnt));
    // Lowered before comparing, since the directive's spelling may differ from the file's.
    EXPECT_EQ(contents.base.toLower(), QStringLiteral("nimbrel.hlp"));
    EXPECT_FALSE(contents.title.isEmpty());
    ASSERT_FALSE(contents.contents.empty());
    ASSERT_FALSE(contents.index.empty());
    // Contents and index entries are checked together; headings with an empty target are skipped.
    std::vector<host::HelpEntry> all = contents.contents;
    all.insert(all.end(), contents.index.begin(), contents.index.end());
    for (const auto& e : all) {
        if (e.target.isEmpty())
            continue;
        SCOPED_TRACE(e.title.toStdString());
        ASSERT_TRUE(e.target.startsWith(QLatin1String("topic-")));
        // mid(6) drops the six characters of "topic-", so "topic-3" gives 3. A malformed number
        // converts to 0, which finds no topic, so it fails here.
        EXPECT_FALSE(host::helpTopicHtml(html, e.target.mid(6).toInt()).isEmpty());
    }
}

// The document has 4000-character paragraphs, so the text view must scroll and each topic sits at
// its own height. The contents file is spelt "NIMBREL.CNT", so it is found only through the
// case-blind lookup. The owner is shown before any help window opens.
class HelpWindows : public ::testing::Test {
protected:
    void SetUp() override {
        box.writeFile("prog/Nimbrel.hlp",
                      "<html><head><title>Doc</title></head><body>"
                      "<h1 id=\"topic-2\">Overview</h1><p>" +
                          std::string(4000, 'o') +
                          "</p>"
                          "<h2 id=\"topic-3\">Cleaning</h2><p>Cleaning text</p>" +
                          std::string(60, '\n') + "<p>" + std::string(4000, 'c') +
                          "</p>"
                          "<h2 id=\"topic-4\">Last words</h2><p>The end</p></body></html>");
        // The title comes from ":Title". "Pages" is a heading whose two level-2 entries become its
        // children, and the index is given as "end", "clean".
        box.writeFile("prog/NIMBREL.CNT", ":Base Nimbrel.hlp\n:Title Test Help\n"
                                          "1 Overview=topic-2\n1 Pages\n2 Cleaning=topic-3\n"
                                          "2 Last words=topic-4\nK end=topic-4\nK clean=topic-3\n");
        helpFile = box.path("prog/Nimbrel.hlp");
        owner.resize(200, 100);
        owner.show();
    }

    testsupport::Sandbox box;
    std::string helpFile;
    QWidget owner;
};

TEST_F(HelpWindows, TopicsWindowShowsContentsIndexAndTextAndIsReused) {
    host::showHelpTopics(&owner, helpFile);
    QWidget* window = topLevel("HelpTopics");
    ASSERT_NE(window, nullptr);
    // The window title is the contents file's ":Title", not the HTML <title>.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Test Help"));
    auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("HelpContents"));
    auto* index = window->findChild<QListWidget*>(QStringLiteral("HelpIndex"));
    auto* text = window->findChild<QTextBrowser*>(QStringLiteral("HelpText"));
    ASSERT_TRUE(tree && index && text);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Overview"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Pages"));
    ASSERT_EQ(tree->topLevelItem(1)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->child(1)->text(0), QStringLiteral("Last words"));
    // The index is sorted, so "clean" comes first.
    ASSERT_EQ(index->count(), 2);
    EXPECT_EQ(index->item(0)->text(), QStringLiteral("clean"));
    // The text view holds the whole document, not one topic: topic-3's text is there while the
    // view is still at the top.
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Cleaning text")));

    // Choosing an entry brings its topic into view.
    QScrollBar* scroll = text->verticalScrollBar();
    ASSERT_EQ(scroll->value(), 0);
    QTreeWidgetItem* last = tree->topLevelItem(1)->child(1);
    // Clicking "Last words" scrolls the view to topic-4's heading.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(last).center());
    const int atLast = scroll->value();
    EXPECT_GT(atLast, 0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(tree->topLevelItem(0)).center());
    // Overview is the first topic, so the view returns near zero. A tenth of the earlier position
    // allows for the document margin.
    EXPECT_LT(scroll->value(), atLast / 10); // back at the top, give or take the margin
    QListWidgetItem* end = index->item(1);
    // The item must be scrolled into the list's view before the centre of its rectangle can be
    // clicked.
    index->scrollToItem(end);
    QTest::mouseClick(index->viewport(), Qt::LeftButton, {}, index->visualItemRect(end).center());
    EXPECT_GT(scroll->value(), 0);

    // A second request uses the same window.
    host::showHelpTopics(&owner, helpFile);
    // All top-level widgets named "HelpTopics" are counted, hidden ones too, so a second window
    // would show even if the first were hidden.
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += w->objectName() == QLatin1String("HelpTopics") ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(topLevel("HelpTopics"), window);
    // Closed so that it is not visible to topLevel() in the tests that follow.
    window->close();
}

TEST_F(HelpWindows, MissingHelpFileIsReportedInTheHelpWindowItself) {
    host::showHelpTopics(&owner, box.path("prog/Gone.hlp"));
    QWidget* window = topLevel("HelpTopics");
    ASSERT_NE(window, nullptr);
    auto* text = window->findChild<QTextBrowser*>(QStringLiteral("HelpText"));
    // The window opens even without the file and gives the reason in its text area.
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("Cannot open the help file ")));
    window->close();
}

TEST_F(HelpWindows, PopUpShowsOneTopicAtThePlaceAskedAndGoesAtAKey) {
    // A global position, which the pop-up's own position must equal.
    const QPoint where = owner.mapToGlobal(QPoint(10, 20));
    struct Case {
        int context;
        const char* shows;
        const char* hides;
    };
    for (const Case& c : {Case{3, "Cleaning text", "The end"}, Case{4, "The end", "Cleaning"},
                          Case{9, "no help topic 9", "Cleaning"}}) {
        SCOPED_TRACE(c.context);
        host::showHelpPopup(&owner, helpFile, c.context, where);
        // A QPointer becomes null if the pop-up deletes itself, so the visibility checks below
        // hold whether it is hidden or deleted.
        QPointer<QWidget> popup = topLevel("HelpPopup");
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->pos(), where);
        // The pop-up is expected to be a QLabel; any other type would make the cast null.
        const QString text = qobject_cast<QLabel*>(popup.data())->text();
        EXPECT_TRUE(text.contains(QLatin1String(c.shows))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(c.hides)));
        QTest::keyClick(popup.data(), Qt::Key_Escape);
        EXPECT_FALSE(popup && popup->isVisible());
    }
    // A help file that is not there is said so in the pop-up.
    host::showHelpPopup(&owner, box.path("prog/Gone.hlp"), 2, where);
    QPointer<QWidget> popup = topLevel("HelpPopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(
        qobject_cast<QLabel*>(popup.data())->text().startsWith("Cannot open the help file"));
    // A mouse click dismisses it as Escape does.
    QTest::mouseClick(popup.data(), Qt::LeftButton);
    EXPECT_FALSE(popup && popup->isVisible());
}

TEST(ShellHooks, AnswerInsteadOfTheDesktop) {
    std::vector<QString> opened;
    // The hook takes the place of the desktop: the URL is only recorded.
    host::setUrlOpenHook([&](const QString& url) { opened.push_back(url); });
    host::openUrl(QStringLiteral("mailto:someone@example.org"));
    host::setUrlOpenHook({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QStringLiteral("mailto:someone@example.org"));

    std::vector<QString> titles;
    // A path with a byte that is not valid UTF-8 must come back unchanged in the std::string.
    std::optional<std::string> answer = std::string("/data/t\xe9mp");
    // The lambda holds `answer` by reference, so resetting it below changes what the next call
    // returns.
    host::setFolderBrowserHook([&](const QString& title) {
        titles.push_back(title);
        return answer;
    });
    EXPECT_EQ(host::browseForFolder(nullptr, QStringLiteral("Select Directory")), answer);
    answer.reset();
    // An empty optional, as a cancelled dialog gives, passes through as nullopt.
    EXPECT_EQ(host::browseForFolder(nullptr, QStringLiteral("Select Directory")), std::nullopt);
    // Cleared before the captured locals go out of scope, so no later call reaches them.
    host::setFolderBrowserHook({});
    EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Select Directory"),
                                            QStringLiteral("Select Directory")}));
}

} // namespace
