// What a screen reader finds in both programs' windows: every control with a name and a
// description of its own, the Info page's links reached by Tab and opened by the keyboard, and
// the lists' menus opened by Shift+F10 and the Menu key. First through Qt's accessibility
// interfaces on the offscreen platform; then over AT-SPI, as a screen reader on the desktop reads
// the real program (on an X server and an accessibility bus of the test's own, or skipped with
// the reason where there are none).
#include "setupwindows.h"

#include <cleaner/formfixture.h>
#include <cleaner/window/statusbar.h>
#include <cleaner/window/taddext.h>

#include <host/window/help.h>
#include <host/window/shell.h>

#include <support/processes.h>
#include <support/sandbox.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QGroupBox>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace formtest {
namespace {

namespace fs = std::filesystem;

QString accessibleText(QWidget* widget, QAccessible::Text text) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(text) : QString();
}

QString describe(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

// The controls of a window as a screen reader meets them: what takes the focus by Tab, and the
// progress bars and pictures, which do not. A tab bar is named by its current tab, and its tabs
// are the controls (see below); its scroll buttons are part of it.
std::vector<QWidget*> controlsOf(QWidget* window) {
    std::vector<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || qobject_cast<QTabBar*>(w) ||
            qobject_cast<QTabBar*>(w->parentWidget()))
            continue;
        const auto* label = qobject_cast<QLabel*>(w);
        const bool picture = label && !label->pixmap().isNull();
        const bool focusable = (w->focusPolicy() & Qt::TabFocus) != 0 && !w->focusProxy();
        if (focusable || picture || qobject_cast<QProgressBar*>(w))
            controls.push_back(w);
    }
    return controls;
}

// Every control has a name and a description, and no two controls of a window share a name.
void expectNamedAndDescribed(QWidget* window, std::size_t atLeast) {
    SCOPED_TRACE(describe(window).toStdString());
    const std::vector<QWidget*> controls = controlsOf(window);
    EXPECT_GE(controls.size(), atLeast);
    std::map<QString, QString> named;
    for (QWidget* w : controls) {
        const QString name = accessibleText(w, QAccessible::Name);
        EXPECT_FALSE(name.trimmed().isEmpty()) << "no name: " << describe(w).toStdString();
        EXPECT_FALSE(accessibleText(w, QAccessible::Description).trimmed().isEmpty())
            << "no description: " << describe(w).toStdString() << " (" << name.toStdString() << ")";
        const auto [it, added] = named.emplace(name, describe(w));
        EXPECT_TRUE(added) << describe(w).toStdString() << " and " << it->second.toStdString()
                           << " are both \"" << name.toStdString() << "\"";
    }
}

using Accessibility = FormTest;

TEST_F(Accessibility, EveryControlOfBothProgramsHasANameAndADescription) {
    TSForm& f = start();
    // The main window on each page; the tabs say what their page is for.
    expectNamedAndDescribed(&f, 25);
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(f.PageControl1->tabBar());
    ASSERT_NE(tabs, nullptr);
    int described = 0;
    for (int i = 0; i < tabs->childCount(); ++i) {
        QAccessibleInterface* tab = tabs->child(i);
        if (tab->role() != QAccessible::PageTab)
            continue;
        ++described;
        EXPECT_FALSE(tab->text(QAccessible::Description).isEmpty())
            << tab->text(QAccessible::Name).toStdString();
    }
    EXPECT_EQ(described, f.PageControl1->count());
    nimbrel::TAddExt addExt;
    expectNamedAndDescribed(&addExt, 2);
    testsupport::forEachSetupWindow([](QWidget* window) { expectNamedAndDescribed(window, 2); });
}

TEST_F(Accessibility, ListsTablesBarsAndPicturesAreNamedForWhatTheyHold) {
    TSForm& f = start();
    const struct {
        QWidget* control;
        const char* name;
        QAccessible::Role role;
    } cases[] = {
        {f.ListBox1, "Your directories", QAccessible::List},
        {f.Edit1, "Directory path", QAccessible::EditableText},
        {f.Button4, "Browse", QAccessible::Button},
        {f.cDisks, "Drives", QAccessible::List},
        {f.cExt, "File types", QAccessible::List},
        {f.ListFiles, "Found files", QAccessible::Table},
        {f.ProgressBar1, "Clean progress", QAccessible::ProgressBar},
        {f.ProgressBar2, "Deletion progress", QAccessible::ProgressBar},
        {f.Image1, "Nimbrel icon", QAccessible::Graphic},
        {f.EMail, NIMBREL_AUTHOR_EMAIL, QAccessible::Link},
        {f.HTTP, NIMBREL_HOMEPAGE, QAccessible::Link},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.control).toStdString());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(iface->role(), c.role);
    }
    // The path edit says what to type, the button what it does: neither takes the other's name.
    EXPECT_EQ(accessibleText(f.Edit1, QAccessible::Description), "Type directory name here");
    EXPECT_EQ(accessibleText(f.Button4, QAccessible::Description), "Browse directories");
    // A list's description stays what the list is for while its hint follows the selection.
    f.addUserDirectory(sb.path("mine"));
    f.ListBox1->setCurrentRow(0);
    EXPECT_EQ(f.ListBox1->toolTip(), QString::fromStdString(sb.path("mine")));
    EXPECT_TRUE(accessibleText(f.ListBox1, QAccessible::Description).startsWith("The directories"));
}

class InfoLinks : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        host::setUrlOpenHook([this](const QString& url) { opened.push_back(url); });
        host::setHelpHook([this](const host::HelpRequest& r) { help.push_back(r); });
        start().PageControl1->setCurrentWidget(form->TabAbout);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        host::setUrlOpenHook({});
        host::setHelpHook({});
        FormTest::TearDown();
    }
    std::vector<QString> opened;
    std::vector<host::HelpRequest> help;
};

TEST_F(InfoLinks, TabReachesTheLinksInOrderAndTheFocusShows) {
    form->Button6->setFocus();
    QTest::keyClick(form->Button6, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form->HTTP);
    EXPECT_TRUE(form->HTTP->font().underline());
    QTest::keyClick(form->HTTP, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form->EMail);
    EXPECT_TRUE(form->EMail->font().underline());
    EXPECT_FALSE(form->HTTP->font().underline());
    QTest::keyClick(form->EMail, Qt::Key_Tab);
    QTest::keyClick(form->HTTP, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->Button6);
    EXPECT_TRUE(opened.empty());
}

TEST_F(InfoLinks, ReturnEnterSpaceAndTheScreenReadersActionOpenTheFocusedLink) {
    const QString mail = QStringLiteral("mailto:") + form->EMail->text();
    const QString web = form->HTTP->text();
    const struct {
        QLabel* link;
        Qt::Key key;
        QString url;
    } cases[] = {
        {form->EMail, Qt::Key_Return, mail},
        {form->EMail, Qt::Key_Space, mail},
        {form->HTTP, Qt::Key_Enter, web},
        {form->HTTP, Qt::Key_Space, web},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.link).toStdString() + " " + std::to_string(c.key));
        opened.clear();
        c.link->setFocus();
        QTest::keyClick(c.link, c.key,
                        c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(opened, std::vector<QString>{c.url});
    }
    // Enter there opens the link, not the help that the page's default button opens.
    EXPECT_TRUE(help.empty());
    // A modified key is no click.
    opened.clear();
    QTest::keyClick(form->HTTP, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(opened.empty());

    for (QLabel* link : {form->EMail, form->HTTP}) {
        opened.clear();
        QAccessibleActionInterface* actions =
            QAccessible::queryAccessibleInterface(link)->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(opened, std::vector<QString>{link == form->EMail ? mail : web});
    }
}

// Shift+F10 and the Menu key open a list's menu at its current entry, as a right click on it
// does; the menu's items act on that entry.
TEST_F(Accessibility, ShiftF10AndTheMenuKeyOpenTheListsMenus) {
    TSForm& f = start();
    f.addUserDirectory(sb.path("a"));
    f.addUserDirectory(sb.path("b"));
    const struct {
        QWidget* page;
        QAbstractItemView* list;
        QMenu* menu;
    } lists[] = {{f.TabScan, f.cExt, f.PopupMenu2}, {f.TabClean, f.ListBox1, f.PopupMenu1}};
    for (const auto& l : lists) {
        SCOPED_TRACE(describe(l.list).toStdString());
        f.PageControl1->setCurrentWidget(l.page);
        l.list->setFocus();
        l.list->setCurrentIndex(l.list->model()->index(1, 0));
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
            QTest::keyClick(l.list, key, modifiers);
            EXPECT_TRUE(l.menu->isVisible());
            const QRect row = l.list->visualRect(l.list->currentIndex());
            EXPECT_TRUE(QRect(l.list->viewport()->mapToGlobal(row.topLeft()), row.size())
                            .contains(l.menu->pos()))
                << "menu at " << l.menu->pos().x() << "," << l.menu->pos().y();
            l.menu->hide();
        }
        // F10 alone, or with Ctrl, is not the menu's key.
        QTest::keyClick(l.list, Qt::Key_F10);
        QTest::keyClick(l.list, Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_FALSE(l.menu->isVisible());
    }
    // With no current entry the menu opens at the list's corner.
    f.PageControl1->setCurrentWidget(f.TabScan);
    f.cExt->setCurrentIndex({});
    QTest::keyClick(f.cExt, Qt::Key_Menu);
    EXPECT_TRUE(f.PopupMenu2->isVisible());
    EXPECT_EQ(f.PopupMenu2->pos(), f.cExt->viewport()->mapToGlobal(QPoint(0, 0)));
    f.PopupMenu2->hide();
}

// --- Over AT-SPI -------------------------------------------------------------------------------

// A program run to be read over AT-SPI: an X server, a session bus (whose accessibility bus
// starts when first asked for) and the program on them, all ended with the object.
class ScreenReaderSession {
public:
    // Empty when it all started; else why not.
    std::string start(const testsupport::Sandbox& sb) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        python_ = QStandardPaths::findExecutable(QStringLiteral("python3"), {"/usr/bin"});
        if (xvfb.isEmpty() || dbus.isEmpty() || python_.isEmpty())
            return "needs Xvfb, dbus-daemon and python3 (Debian packages xvfb, dbus-daemon, "
                   "python3-pyatspi)";
        if (QProcess::execute(python_, {"-c", "import pyatspi"}) != 0)
            return "needs pyatspi for " + python_.toStdString() + " (Debian python3-pyatspi)";
        if (!fs::exists("/usr/libexec/at-spi-bus-launcher") &&
            !fs::exists("/usr/lib/at-spi2-core/at-spi-bus-launcher"))
            return "needs the accessibility bus (Debian package at-spi2-core)";

        server_.start(xvfb, {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted(10000))
            return "Xvfb does not start";
        QByteArray number;
        while (!number.contains('\n') && server_.waitForReadyRead(20000))
            number += server_.readAllStandardOutput();
        if (!number.contains('\n'))
            return "Xvfb gives no display: " + server_.readAllStandardError().toStdString();

        env_ = QProcessEnvironment::systemEnvironment();
        // Nothing of the desktop the tests run in: its display, its buses.
        for (const char* name :
             {"WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"})
            env_.remove(QLatin1String(name));
        env_.insert(QStringLiteral("DISPLAY"), ':' + QString::fromLatin1(number.trimmed()));
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const std::string runtime = sb.path("run");
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
        // The program takes part whatever the desktop's settings say.
        env_.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        if (env_.contains(QStringLiteral("ASAN_OPTIONS"))) // see SetupOnAnXServer
            env_.insert(QStringLiteral("ASAN_OPTIONS"),
                        env_.value(QStringLiteral("ASAN_OPTIONS")) +
                            QStringLiteral(":strict_string_checks=0"));

        bus_.setProcessEnvironment(env_);
        bus_.start(dbus, {"--session", "--nofork", "--nosyslog", "--print-address=1"});
        if (!bus_.waitForStarted(10000))
            return "dbus-daemon does not start";
        QByteArray address;
        while (!address.contains('\n') && bus_.waitForReadyRead(20000))
            address += bus_.readAllStandardOutput();
        if (!address.contains('\n'))
            return "the session bus gives no address: " + bus_.readAllStandardError().toStdString();
        env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                    QString::fromLatin1(address.trimmed()));
        return {};
    }

    void run(const std::string& program, const std::string& folder) {
        program_.setProcessEnvironment(env_);
        program_.setWorkingDirectory(QString::fromStdString(folder));
        program_.start(QString::fromStdString(program), {});
    }

    // The tree the screen reader finds (lines of "role|name|description|states", indented by
    // depth), or why there is none: the status of the script and what it said.
    testsupport::Finished tree(const std::string& application) {
        testsupport::RunOptions options;
        options.environment = env_;
        return testsupport::runProgram(python_.toStdString(),
                                       {NIMBREL_ATSPI_TREE, application, "30"}, options);
    }

    ~ScreenReaderSession() {
        // Ended by signals they answer, so that the X server removes its socket and lock file.
        for (QProcess* p : {&program_, &bus_, &server_}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(10000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

private:
    QString python_;
    QProcessEnvironment env_;
    QProcess server_, bus_, program_;
};

struct Node {
    std::string role, name, description, states;
};

std::vector<Node> parseTree(const std::string& text) {
    std::vector<Node> nodes;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line.erase(0, line.find_first_not_of(' '));
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
            fields.push_back(line.substr(from, bar - from));
        fields.push_back(line.substr(from));
        if (fields.size() == 4)
            nodes.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return nodes;
}

class ScreenReader : public ::testing::Test {
protected:
    // The tree of the program (copied from `folder` with the files it needs there) as a screen
    // reader finds it, found by the application's name; empty, with `skipped` saying why, where
    // it cannot be read.
    std::vector<Node> read(const std::string& folder, const std::string& program,
                           const std::string& application) {
        if (skipped = session.start(sb); !skipped.empty())
            return {};
        fs::copy(folder, sb.path("app"), fs::copy_options::recursive);
        session.run(sb.path("app/" + program), sb.path("app"));
        const testsupport::Finished found = session.tree(application);
        if (found.status == 3) {
            skipped = "no accessibility bus answers: " + found.err;
            return {};
        }
        EXPECT_EQ(found.status, 0) << found.err;
        tree = found.out;
        return parseTree(found.out);
    }

    // Each of `expected` (role and name) is there with a description; and whatever takes the
    // focus has a name and a description (the entries of a list are named by their text; the
    // tab bar by its current tab, and its tabs are described; its scroll buttons show only when
    // the tabs do not fit).
    void expectNamedAndDescribed(const std::vector<Node>& nodes,
                                 const std::vector<std::pair<std::string, std::string>>& expected) {
        for (const auto& [role, name] : expected) {
            SCOPED_TRACE(role + " " + name);
            const auto node = std::find_if(nodes.begin(), nodes.end(), [&](const Node& n) {
                return n.role == role && n.name == name;
            });
            ASSERT_NE(node, nodes.end()) << tree;
            EXPECT_NE(node->description, "");
        }
        for (const Node& n : nodes) {
            if (n.states.find("focusable") == std::string::npos || n.role == "list item" ||
                n.role == "page tab list" || n.name.starts_with("Scroll "))
                continue;
            EXPECT_NE(n.name, "") << n.role;
            EXPECT_NE(n.description, "") << n.role << " " << n.name;
        }
    }

    testsupport::Sandbox sb;
    ScreenReaderSession session;
    std::string skipped;
    std::string tree;
};

TEST_F(ScreenReader, FindsEveryControlOfTheCleanerNamedAndDescribed) {
    sb.makeDirs("bin");
    fs::copy_file(NIMBREL_PROGRAM, sb.path("bin/Nimbrel"));
    const std::vector<Node> nodes = read(sb.path("bin"), "Nimbrel", "Nimbrel");
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
    expectNamedAndDescribed(nodes, {
                                       {"list", "Your directories"},
                                       {"text", "Directory path"},
                                       {"push button", "Browse"},
                                       {"list", "Drives"},
                                       {"list", "File types"},
                                       {"table", "Found files"},
                                       {"progress bar", "Clean progress"},
                                       {"progress bar", "Deletion progress"},
                                       {"image", "Nimbrel icon"},
                                       {"link", NIMBREL_AUTHOR_EMAIL},
                                       {"link", NIMBREL_HOMEPAGE},
                                       {"check box", "Clean on Windows startup"},
                                       {"push button", "Clean now!"},
                                       {"page tab", "Scan"},
                                   });
}

TEST_F(ScreenReader, FindsSetupsLicenceWindowNamedAndDescribed) {
    const std::vector<Node> nodes = read(NIMBREL_DIST_DIR, "Setup.exe", "Setup.exe");
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
    expectNamedAndDescribed(nodes, {
                                       {"image", "Setup icon"},
                                       {"text", "License agreement"},
                                       {"push button", "Yes"},
                                       {"push button", "No"},
                                   });
}

} // namespace
} // namespace formtest
