// The Info and Exit pages and the window's context help, driven through the real window.
#include <cleaner/window/icons.h>
#include <cleaner/window/statusbar.h>
#include <cleaner/window/tsform.h>
#include <host/fs/files.h>
#include <host/window/app.h>
#include <host/window/help.h>
#include <host/window/shell.h>

#include <support/sandbox.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QWhatsThis>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using nimbrel::TSForm;

namespace {

// Runs the message loop. Should nothing end it, a watchdog ends it with exit code 99, so that
// the test fails instead of hanging.
int execGuarded() {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    // Sixty seconds. If the watchdog fires, exec returns 99 and any expectation of 0 fails.
    watchdog.start(60000);
    return QApplication::exec();
}

class InfoPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The hooks record error boxes, help requests and URL opens in the fixture's vectors
        // instead of acting on them. They are installed before the form is built, so anything the
        // start-up raises is captured too.
        host::setErrorBoxHook(
            [this](const QString&, const QString& text) { errors.push_back(text); });
        host::setHelpHook([this](const host::HelpRequest& r) { help.push_back(r); });
        host::setUrlOpenHook([this](const QString& url) { urls.push_back(url); });
        form = std::make_unique<TSForm>(std::vector<std::string>{});
        form->show();
        // If the window never becomes active, the ASSERT stops the test before any page is
        // touched.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->PageControl1->setCurrentWidget(form->TabAbout);
        help.clear(); // whatever the start-up did is not under test here
        urls.clear();
    }
    void TearDown() override {
        // The form is destroyed before the hooks are cleared, so an error box raised while it is
        // torn down is still recorded.
        form.reset();
        host::setErrorBoxHook({});
        host::setHelpHook({});
        host::setUrlOpenHook({});
        // gtest streams the message only when the expectation fails, so front() is read only when
        // errors has at least one entry.
        EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    }

    // This is the first QTabBar under the page control, the one that holds the page tabs.
    QTabBar* tabBar() const { return form->PageControl1->findChild<QTabBar*>(); }

    // A control of the given page: the page's own when it has been built, else one made for
    // the test in the same place of the window.
    template <typename W> QWidget* controlOn(W* existing, QWidget* page) {
        if (existing)
            return existing;
        // The probe is parented to the page, so the page owns it and deletes it. Its only purpose
        // is to give the context-help cases a visible target on that page.
        return new QCheckBox(QStringLiteral("probe"), page);
    }

    testsupport::Sandbox sandbox;
    std::vector<QString> errors;
    std::vector<host::HelpRequest> help;
    std::vector<QString> urls;
    std::unique_ptr<TSForm> form;
};

TEST_F(InfoPage, ControlsStandWhereTheLayoutPutsThem) {
    // Fixed: exactly the layout's rectangle. Grows: a label or box that may only grow to show
    // its whole caption in a face wider than the layout's, keeping the edge it is anchored at.
    enum Fit { Fixed, GrowsRight, GrowsLeft };
    struct Case {
        const char* name;
        QWidget* widget;
        QWidget* parent;
        QRect geometry;
        QString caption;
        Fit fit;
    };
    const std::vector<Case> cases = {
        {"Image1", form->Image1, form->TabAbout, {8, 8, 32, 32}, {}, Fixed},
        {"Label1", form->Label1, form->TabAbout, {56, 8, 131, 31}, "Nimbrel", GrowsRight},
        {"Label2", form->Label2, form->TabAbout, {192, 22, 21, 13}, "v3.0", GrowsRight},
        {"Bevel1", form->Bevel1, form->TabAbout, {8, 60, 329, 2}, {}, Fixed},
        {"GroupBox3", form->GroupBox3, form->TabAbout, {8, 112, 209, 65}, {}, GrowsRight},
        {"Label4", form->Label4, form->GroupBox3, {22, 20, 31, 13}, "E-mail:", GrowsLeft},
        {"EMail", form->EMail, form->GroupBox3, {56, 20, 91, 13}, {}, GrowsRight},
        {"Label8", form->Label8, form->GroupBox3, {8, 40, 45, 13}, "Web site:", GrowsLeft},
        {"HTTP", form->HTTP, form->GroupBox3, {56, 40, 126, 13}, {}, GrowsRight},
        {"Button6", form->Button6, form->TabAbout, {264, 180, 75, 20}, "Help", Fixed},
    };
    // Each case is checked by name through SCOPED_TRACE. A null widget stops the whole test rather
    // than crashing on the lines that follow.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.widget, nullptr);
        EXPECT_EQ(c.widget->objectName(), QLatin1String(c.name));
        EXPECT_EQ(c.widget->parentWidget(), c.parent);
        EXPECT_TRUE(c.widget->isVisible());
        const QRect r = c.widget->geometry();
        // Top and height must always match exactly; only the width may differ for the growing
        // kinds.
        EXPECT_EQ(r.top(), c.geometry.top());
        EXPECT_EQ(r.height(), c.geometry.height());
        if (c.fit == Fixed) {
            EXPECT_EQ(r, c.geometry);
        } else {
            EXPECT_GE(r.width(), c.geometry.width());
        }
        if (c.fit == GrowsRight) {
            // GrowsRight keeps the left edge fixed. For Label1 at {56, 8, 131, 31}, x stays 56
            // while the width may exceed 131.
            EXPECT_EQ(r.left(), c.geometry.left());
        }
        if (c.fit == GrowsLeft) {
            // GrowsLeft keeps the right edge. For Label4 at {22, 20, 31, 13}, right() is 22 + 31 -
            // 1 = 52, so a wider caption moves the left edge below 22.
            EXPECT_EQ(r.right(), c.geometry.right());
        }
        // Every caption is shown whole, inside its parent.
        if (auto* label = qobject_cast<QLabel*>(c.widget)) {
            // A width below the size hint would clip the caption. The two bounds that follow keep
            // the label inside its parent.
            EXPECT_GE(r.width(), label->sizeHint().width());
            EXPECT_GE(r.left(), 0);
            EXPECT_LE(r.right(), c.parent->width());
        }
        if (!c.caption.isEmpty()) {
            // Among the cases with a caption, only Button6 is not a label, so the push-button cast
            // in the else branch is non-null.
            if (auto* label = qobject_cast<QLabel*>(c.widget))
                EXPECT_EQ(label->text(), c.caption);
            else
                EXPECT_EQ(qobject_cast<QPushButton*>(c.widget)->text(), c.caption);
        }
    }
    // The page holds nothing else (the group box's labels sit inside the group box).
    EXPECT_EQ(form->TabAbout->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 6);
    // The six direct children of the page are Image1, Label1, Label2, Bevel1, GroupBox3 and
    // Button6. The four inside the box are Label4, EMail, Label8 and HTTP.
    EXPECT_EQ(form->GroupBox3->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 4);
    // The captions in front of the links end where the links begin.
    EXPECT_LE(form->Label4->geometry().right(), form->EMail->x());
    // The group box must also end at or above the Help button's top.
    EXPECT_LE(form->Label8->geometry().right(), form->HTTP->x());
    EXPECT_LE(form->GroupBox3->geometry().bottom(), form->Button6->y());

    // The bevel is a sunken horizontal line, two pixels high according to the layout table.
    EXPECT_EQ(form->Bevel1->frameShape(), QFrame::HLine);
    EXPECT_EQ(form->Bevel1->frameShadow(), QFrame::Sunken);

    ASSERT_FALSE(form->Image1->pixmap().isNull());
    // The picture must be loaded and be exactly 32 by 32, the same as the layout rectangle.
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(32, 32));
}

TEST_F(InfoPage, TitleIsBoldItalicSerifAt27Pixels) {
    const QFont f = form->Label1->font();
    EXPECT_EQ(f.family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(f.pixelSize(), 27);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    // Where Times New Roman is missing the face drawn is still a serif one, not the sans
    // default of the desktop.
    EXPECT_EQ(f.styleHint(), QFont::Serif);
    // QFontInfo reports the face actually resolved on this system, not the one requested.
    const QFontInfo drawn(f);
    // The comparison is with whatever this system resolves "Sans Serif" to.
    EXPECT_NE(drawn.family(), QFontInfo(QFont(QStringLiteral("Sans Serif"))).family());
    EXPECT_TRUE(drawn.italic());
    EXPECT_EQ(drawn.pixelSize(), 27);
    EXPECT_TRUE(form->Label1->alignment() & Qt::AlignVCenter);
}

TEST_F(InfoPage, GroupBoxTitleShowsOneAmpersand) {
    // What the box shows is what assistive technology reads: its title with the mnemonic
    // markers taken out.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(form->GroupBox3);
    ASSERT_NE(box, nullptr);
    // The expected name keeps its leading and trailing spaces and contains a single ampersand.
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral(" Contact & Updates "));
}

TEST_F(InfoPage, LinksLookLikeLinksAndCarryTheirHints) {
    struct Case {
        QLabel* label;
        QString hint;
    };
    for (const Case& c : {Case{form->EMail, "Click to send e-mail to author"},
                          Case{form->HTTP, "Visite Nimbrel homepage for updates"}}) {
        SCOPED_TRACE(c.label->objectName().toStdString());
        // Both links are drawn navy (0, 0, 128) with a pointing-hand cursor, and the same hint
        // serves as tooltip and status tip.
        EXPECT_EQ(c.label->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        EXPECT_EQ(c.label->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(c.label->toolTip(), c.hint);
        EXPECT_EQ(c.label->statusTip(), c.hint);
        // They are not underlined.
        EXPECT_FALSE(c.label->font().underline());
    }
    EXPECT_EQ(form->Button6->toolTip(), QStringLiteral("Help"));
    EXPECT_EQ(form->Button6->statusTip(), QStringLiteral("Help"));
    EXPECT_EQ(form->Button6->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(form->EMail->text().contains(QLatin1Char('@')));
    EXPECT_TRUE(form->HTTP->text().startsWith(QLatin1String("https://")));
}

TEST_F(InfoPage, HintOfTheControlUnderThePointerGoesToTheStatusBar) {
    struct Case {
        QWidget* control;
        const char* hint;
    };
    for (const Case& c :
         {Case{form->HTTP, "Visite Nimbrel homepage for updates"},
          Case{form->EMail, "Click to send e-mail to author"}, Case{form->Button6, "Help"}}) {
        SCOPED_TRACE(c.hint);
        // Moving the pointer three pixels inside the control must put that control's hint in the
        // first status-bar panel.
        QTest::mouseMove(c.control, QPoint(3, 3));
        EXPECT_EQ(form->StatusBar1->panelText(0), QLatin1String(c.hint));
    }
}

TEST_F(InfoPage, ClickingALinkOpensItsAddressAndChangesNothingElse) {
    struct Case {
        QLabel* label;
        QString url;
    };
    for (const Case& c : {Case{form->HTTP, form->HTTP->text()},
                          Case{form->EMail, QStringLiteral("mailto:") + form->EMail->text()}}) {
        SCOPED_TRACE(c.url.toStdString());
        urls.clear();
        // The click lands inside the label. Exactly one address must open, with no page change, no
        // hiding and no help request.
        QTest::mouseClick(c.label, Qt::LeftButton, {}, QPoint(4, 6));
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(urls.front(), c.url);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->PageControl1->currentWidget(), form->TabAbout);
        EXPECT_TRUE(help.empty());
    }
    // A right click is no click on the link.
    urls.clear();
    // A right click on the same spot must open nothing.
    QTest::mouseClick(form->HTTP, Qt::RightButton, {}, QPoint(4, 6));
    EXPECT_TRUE(urls.empty());
}

TEST_F(InfoPage, TabsAndWindowCarryTheirPictures) {
    EXPECT_FALSE(form->windowIcon().isNull());
    // The loop covers every tab, including Exit.
    for (int i = 0; i < form->PageControl1->count(); ++i)
        EXPECT_FALSE(form->PageControl1->tabIcon(i).isNull()) << i;
}

TEST(Pictures, EveryPictureDrawsSomething) {
    // A picture missing from the program's resources, or one that fails to parse, draws
    // nothing at all.
    auto opaquePixels = [](const QIcon& icon, int size) {
        const QImage image = icon.pixmap(size, size).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        return count;
    };
    struct Case {
        const char* name;
        QIcon icon;
    };
    std::vector<Case> cases = {{"program", nimbrel::appIcon()}, {"browse", nimbrel::browseIcon()}};
    // The image list is checked for indices 0 to 4. Indices -1 and 5 are checked separately to
    // return a null icon.
    for (int i = 0; i < 5; ++i)
        cases.push_back({"image list", nimbrel::imageListIcon(i)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int size : {16, 32}) {
            const int opaque = opaquePixels(c.icon, size);
            // More than an eighth must be opaque: over 32 of 256 pixels at size 16, and over 128
            // of 1024 at size 32.
            EXPECT_GT(opaque, size * size / 8) << size;
            EXPECT_LT(opaque, size * size) << size; // drawn on a clear background
        }
    }
    EXPECT_TRUE(nimbrel::imageListIcon(-1).isNull());
    EXPECT_TRUE(nimbrel::imageListIcon(5).isNull());
}

// --- Help -----------------------------------------------------------------------------------

TEST_F(InfoPage, HelpButtonAndEnterOpenTheTopicsWindow) {
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    // Five ways to press Help. Each must produce exactly one Topics request for the program's help
    // file while the Info page stays current.
    const std::vector<Case> cases = {
        {"click on Help", [&] { QTest::mouseClick(form->Button6, Qt::LeftButton); }},
        {"Enter with the focus on Help",
         [&] {
             form->Button6->setFocus();
             QTest::keyClick(form->Button6, Qt::Key_Return);
         }},
        {"Enter with the focus on the page's tab",
         [&] {
             tabBar()->setFocus();
             QTest::keyClick(tabBar(), Qt::Key_Return);
         }},
        {"keypad Enter with the focus on the page's tab",
         [&] {
             tabBar()->setFocus();
             QTest::keyClick(tabBar(), Qt::Key_Enter, Qt::KeypadModifier);
         }},
        {"Enter with the focus nowhere",
         [&] {
             // After clearing the focus, the key goes to the window itself.
             if (QWidget* focus = form->focusWidget())
                 focus->clearFocus();
             QTest::keyClick(form.get(), Qt::Key_Return);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        help.clear();
        c.act();
        EXPECT_EQ(help.size(), 1u);
        // Skipping ahead on a wrong count avoids reading front() of an empty vector.
        if (help.size() != 1)
            continue;
        EXPECT_EQ(help.front().kind, host::HelpRequest::Topics);
        EXPECT_EQ(help.front().helpFile, host::programHelpFile());
        EXPECT_EQ(form->PageControl1->currentWidget(), form->TabAbout);
    }
}

TEST_F(InfoPage, OnlyTheVisiblePagesDefaultButtonAnswersEnter) {
    // The default button follows the visible page. bCleanNow and bScan may not be built, so each
    // check runs only when they exist.
    EXPECT_TRUE(form->Button6->isDefault());
    form->PageControl1->setCurrentWidget(form->TabClean);
    EXPECT_FALSE(form->Button6->isDefault());
    if (form->bCleanNow) {
        EXPECT_TRUE(form->bCleanNow->isDefault());
        EXPECT_FALSE(form->bScan && form->bScan->isDefault());
    }
    form->PageControl1->setCurrentWidget(form->TabScan);
    if (form->bScan) {
        EXPECT_TRUE(form->bScan->isDefault());
        EXPECT_FALSE(form->bCleanNow && form->bCleanNow->isDefault());
    }
    // Enter on another page never reaches the hidden Help button.
    tabBar()->setFocus();
    // Enter is pressed with the Scan page current, so the Help button's default status is the only
    // thing under test.
    QTest::keyClick(tabBar(), Qt::Key_Return);
    EXPECT_TRUE(help.empty());
    form->PageControl1->setCurrentWidget(form->TabAbout);
    EXPECT_TRUE(form->Button6->isDefault());
}

TEST_F(InfoPage, EnterOnAFocusedButtonPressesThatButton) {
    // Any push button with the focus takes Enter itself, not the page's default button.
    auto* other = new QPushButton(QStringLiteral("Other"), form->TabAbout);
    other->show();
    QSignalSpy clicked(other, &QPushButton::clicked);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Return);
    // The focused button was clicked once and no help was asked.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(help.empty());
    // A check box is no button: Enter on it goes to the default button.
    auto* box = new QCheckBox(QStringLiteral("Box"), form->TabAbout);
    box->show();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    // Enter on the check box reaches Button6, the Info page's default. That gives one help
    // request, and the other button's click count stays at 1.
    EXPECT_EQ(help.size(), 1u);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(InfoPage, ContextHelpShowsTheTopicOfTheNearestControlWithOne) {
    QWidget* cleanBox = controlOn(form->CheckBox1, form->TabClean);
    QWidget* scanControl = controlOn(form->bScan, form->TabScan);
    struct Case {
        const char* name;
        QWidget* page;   // page to show first
        QWidget* target; // where the request is made
        int topic;
        QWidget* corner; // the control whose top-left corner places the pop-up
    };
    // Controls on the Clean and Scan pages give topic 3 and place the pop-up at the page's corner.
    // The Info page's controls and the tabs give topic 2 with the page control's corner. The
    // status bar gives topic 2 with its own corner.
    const std::vector<Case> cases = {
        {"check box of the Clean page", form->TabClean, cleanBox, 3, form->TabClean},
        {"control of the Scan page", form->TabScan, scanControl, 3, form->TabScan},
        {"Help button of the Info page", form->TabAbout, form->Button6, 2, form->PageControl1},
        {"link label of the Info page", form->TabAbout, form->HTTP, 2, form->PageControl1},
        {"status bar", form->TabAbout, form->StatusBar1, 2, form->StatusBar1},
        {"tab of the page control", form->TabClean, tabBar(), 2, form->PageControl1},
    };
    enum Way { F1, HelpButton };
    for (const auto& c : cases) {
        // Each case is run twice, once with F1 and once with a click in What's This mode.
        for (const Way way : {F1, HelpButton}) {
            SCOPED_TRACE(std::string(c.name) + (way == F1 ? " (F1)" : " (help button)"));
            form->PageControl1->setCurrentWidget(c.page);
            ASSERT_TRUE(c.target->isVisible());
            help.clear();
            urls.clear();
            if (way == F1) {
                // A control that takes no focus, such as a label, is not focused; the key is sent
                // to it directly.
                if (c.target->focusPolicy() != Qt::NoFocus)
                    c.target->setFocus();
                QTest::keyClick(c.target, Qt::Key_F1);
            } else {
                QWhatsThis::enterWhatsThisMode();
                QTest::mouseClick(c.target, Qt::LeftButton, {}, QPoint(3, 3));
                // One click in What's This mode must also leave that mode.
                EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
            }
            ASSERT_EQ(help.size(), 1u);
            const auto& r = help.front();
            EXPECT_EQ(r.kind, host::HelpRequest::Popup);
            EXPECT_EQ(r.context, c.topic);
            // The pop-up's x and y are the global screen position of the corner widget's top-left.
            EXPECT_EQ(QPoint(r.x, r.y), c.corner->mapToGlobal(QPoint(0, 0)));
            EXPECT_EQ(r.helpFile, host::programHelpFile());
            // The static lookup must give the same topic that the request used.
            EXPECT_EQ(TSForm::helpContextFor(c.target), c.topic);
            // A help request changes nothing in the window.
            EXPECT_EQ(form->PageControl1->currentWidget(), c.page);
            EXPECT_TRUE(urls.empty());
        }
    }
}

TEST_F(InfoPage, NoTopicNoPopUp) {
    // The window itself has no help context: a request that finds none shows nothing.
    EXPECT_EQ(TSForm::helpContextFor(form.get()), 0);
    form->showContextHelp(form.get());
    EXPECT_TRUE(help.empty());
    // The walk stops at the window: a window of its own inside it has its own contexts.
    QWidget inner(form.get(), Qt::Window);
    auto* label = new QLabel(&inner);
    EXPECT_EQ(TSForm::helpContextFor(label), 0);
}

// --- Exit -----------------------------------------------------------------------------------

TEST_F(InfoPage, ExitPageClosesTheWindowWhicheverWayItIsReached) {
    struct Case {
        const char* name;
        // A pointer to a TSForm member, so each case can pick its start page on a form that is
        // built fresh.
        QWidget* TSForm::*start;
        std::function<void(TSForm&)> act;
    };
    auto focusOnTabs = [](TSForm& f) { f.PageControl1->findChild<QTabBar*>()->setFocus(); };
    auto focusNowhere = [](TSForm& f) {
        if (QWidget* focus = f.focusWidget())
            focus->clearFocus();
    };
    const std::vector<Case> cases = {
        {"click on its tab", &TSForm::TabAbout,
         [](TSForm& f) {
             QTabBar* bar = f.PageControl1->findChild<QTabBar*>();
             // Tab index 3 is the fourth tab, the one expected to bring up TabExit.
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
         }},
        {"Alt+E on the Clean page", &TSForm::TabClean,
         [](TSForm& f) { QTest::keyClick(&f, Qt::Key_E, Qt::AltModifier); }},
        {"Alt+E on the Scan page", &TSForm::TabScan,
         [](TSForm& f) { QTest::keyClick(&f, Qt::Key_E, Qt::AltModifier); }},
        {"Alt+E on the Info page", &TSForm::TabAbout,
         [](TSForm& f) { QTest::keyClick(&f, Qt::Key_E, Qt::AltModifier); }},
        {"Ctrl+Tab from the Info page, focus on the tabs", &TSForm::TabAbout,
         [&](TSForm& f) {
             focusOnTabs(f);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
         }},
        {"Ctrl+Tab from the Info page, focus on Help", &TSForm::TabAbout,
         [](TSForm& f) {
             f.Button6->setFocus();
             QTest::keyClick(f.Button6, Qt::Key_Tab, Qt::ControlModifier);
         }},
        {"Ctrl+Tab from the Info page, focus nowhere", &TSForm::TabAbout,
         [&](TSForm& f) {
             // With no widget focused, Ctrl+Tab is sent to the window itself.
             focusNowhere(f);
             QTest::keyClick(&f, Qt::Key_Tab, Qt::ControlModifier);
         }},
        {"Ctrl+Shift+Tab from the Clean page, focus on the tabs", &TSForm::TabClean,
         [&](TSForm& f) {
             focusOnTabs(f);
             // The Clean page comes first, so stepping backwards from it wraps round to the last
             // page, Exit.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                             Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"Ctrl+Shift+Tab from the Clean page, focus nowhere", &TSForm::TabClean,
         [&](TSForm& f) {
             focusNowhere(f);
             QTest::keyClick(&f, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a new form because the previous case hid its own. Assigning to the
        // unique_ptr destroys the old form.
        form = std::make_unique<TSForm>(std::vector<std::string>{});
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The member pointer is applied to the new form to get the page to start on.
        form->PageControl1->setCurrentWidget((*form).*c.start);
        ASSERT_TRUE(form->isVisible());
        c.act(*form);
        EXPECT_EQ(form->PageControl1->currentWidget(), form->TabExit);
        // Reaching Exit makes it the current page and hides the window.
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(InfoPage, CtrlTabStepsThroughThePagesInOrder) {
    // The page order is Clean, Scan, Info. Ctrl+Tab goes forward one page at a time,
    // Ctrl+Shift+Tab goes back one, and none of these steps reaches Exit or hides the window.
    form->PageControl1->setCurrentWidget(form->TabClean);
    tabBar()->setFocus();
    QTest::keyClick(tabBar(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabScan);
    QTest::keyClick(tabBar(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabAbout);
    QTest::keyClick(tabBar(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabScan);
    EXPECT_TRUE(form->isVisible());
}

// The program's own loop: the window shown, the message loop running, Alt+E pressed. Closing
// the main window ends the loop with exit code 0, as the program's entry returns it.
TEST_F(InfoPage, AltEEndsTheMessageLoopWithExitCodeZero) {
    // Without quit-on-last-window-closed, hiding the form would not end the loop, and the watchdog
    // would return 99.
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    // The zero-delay timer fires only once exec is running, so Alt+E is pressed inside the real
    // message loop.
    QTimer::singleShot(0, form.get(),
                       [this] { QTest::keyClick(form.get(), Qt::Key_E, Qt::AltModifier); });
    EXPECT_EQ(execGuarded(), 0);
    EXPECT_EQ(lastClosed.count(), 1);
    EXPECT_FALSE(form->isVisible());
}

// --- The help file and the help topics window on its own ---------------------------------------

const char* const kHelpFile = NIMBREL_SOURCE_DIR "/cleaner/help/Nimbrel.hlp";

TEST(HelpTopicsAlone, ShowTheHelpAndEndTheProgramWhenClosed) {
    // What the menu's help item opens: the topics window as the program's only window.
    QPointer<QWidget> window = nimbrel::showHelpTopicsAlone(kHelpFile);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), "Nimbrel Help");
    const auto* contents = window->findChild<QTreeWidget*>(QStringLiteral("HelpContents"));
    ASSERT_NE(contents, nullptr);
    ASSERT_GT(contents->topLevelItemCount(), 0);
    // The first top-level entry of the contents tree must be "Nimbrel", and the text pane must
    // contain the scanning topic.
    EXPECT_EQ(contents->topLevelItem(0)->text(0).toStdString(), "Nimbrel");
    const auto* text = window->findChild<QTextBrowser*>(QStringLiteral("HelpText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Scanning for junk files")));

    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    // The window is closed once the loop starts. As the only window, closing it must end the loop
    // with 0.
    QTimer::singleShot(0, window, [&] { window->close(); });
    EXPECT_EQ(execGuarded(), 0);
    EXPECT_EQ(lastClosed.count(), 1);
    delete window.data();
}

TEST_F(InfoPage, HelpNamesOnlyControlsTheWindowHas) {
    // Every control the help names in bold is one of the window's captions.
    QStringList captions;
    auto add = [&](QString caption) {
        // A doubled ampersand is parked as \x01, single mnemonic markers are removed, then the
        // parked one is restored. So "&Scan" becomes "Scan", and "Web site:" loses its colon after
        // trimming to become "Web site".
        caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        caption.remove(QLatin1Char('&'));
        caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
        caption = caption.trimmed();
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        captions << caption;
    };
    // The captions are collected from tab texts, buttons, labels, group-box titles and menu
    // actions anywhere in the window.
    for (int i = 0; i < form->PageControl1->count(); ++i)
        add(form->PageControl1->tabText(i));
    for (const auto* button : form->findChildren<QAbstractButton*>())
        add(button->text());
    for (const auto* label : form->findChildren<QLabel*>())
        add(label->text());
    for (const auto* box : form->findChildren<QGroupBox*>())
        add(box->title());
    for (const auto* menu : form->findChildren<QMenu*>())
        for (const auto* action : menu->actions())
            add(action->text());

    const QString help = QString::fromStdString(host::readWholeFile(kHelpFile));
    // The non-greedy match makes each <b>…</b> span a separate match, even when two appear on one
    // line.
    static const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"));
    int named = 0;
    // named is incremented in the loop's increment step, so it ends as the number of bold spans
    // found.
    for (auto it = bold.globalMatch(help); it.hasNext(); ++named) {
        const QString name = it.next().captured(1);
        EXPECT_TRUE(captions.contains(name)) << name.toStdString();
    }
    // At least one bold name is required, so a missing or empty help file cannot pass the test
    // without checking anything.
    EXPECT_GT(named, 0);
}

} // namespace
