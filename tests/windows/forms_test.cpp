// What the windows of both programs share. Every window opens centred on the desktop in the
// classic face: the cleaner's main window the first time it shows, the new-type box and setup's
// windows each time. Enter that no control takes presses the focused button, else the default.
#include "setupwindows.h"

#include <cleaner/window/taddext.h>
#include <cleaner/window/tsform.h>

#include <host/window/app.h>
#include <host/window/forms.h>

#include <support/sandbox.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <unistd.h>

namespace {

using nimbrel::TAddExt;
using nimbrel::TSForm;

QRect desktopArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void expectCentred(const QWidget* window) {
    const QPoint off = window->frameGeometry().center() - desktopArea().center();
    EXPECT_LE(std::abs(off.x()), 1) << "frame " << window->frameGeometry().x();
    EXPECT_LE(std::abs(off.y()), 1) << "frame " << window->frameGeometry().y();
}

void expectClassicFace(const QWidget* window) {
    EXPECT_EQ(window->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(window->font().pixelSize(), 11);
}

// Shows the window, moves it aside, and shows it again: `centredAgain` tells whether the second
// show centres it anew.
void checkWindow(QWidget* window, bool centredAgain) {
    SCOPED_TRACE(window->objectName().toStdString());
    expectClassicFace(window);
    window->show();
    QApplication::processEvents();
    expectCentred(window);
    window->hide();
    window->move(desktopArea().topLeft() + QPoint(3, 4));
    window->show();
    QApplication::processEvents();
    if (centredAgain)
        expectCentred(window);
    else
        EXPECT_EQ(window->frameGeometry().topLeft(), desktopArea().topLeft() + QPoint(3, 4));
    window->hide();
}

// While it lives, the cleaner keeps its list files in a sandbox and its error boxes are answered.
struct CleanerSandbox {
    CleanerSandbox() {
        sb.makeDirs("prog");
        TSForm::setListFileDirectory(sb.path("prog"));
        host::setErrorBoxHook([](const QString&, const QString&) {});
    }
    ~CleanerSandbox() {
        host::setErrorBoxHook({});
        TSForm::setListFileDirectory({});
    }
    testsupport::Sandbox sb;
};

TEST(Placement, TheCleanersWindows) {
    CleanerSandbox cleaner;
    TSForm form({});
    checkWindow(&form, false);
    TAddExt dialog;
    checkWindow(&dialog, true);
}

TEST(Placement, SetupsWindows) {
    testsupport::forEachSetupWindow([](QWidget* window) { checkWindow(window, true); });
}

// A window larger than the desktop keeps its top-left corner on it, so its caption can be
// reached; one that fits is centred wherever the desktop begins.
TEST(Placement, AWindowLargerThanTheDesktopStartsAtItsCorner) {
    const QRect area = desktopArea();
    const struct {
        const char* what;
        QSize size;
        QPoint topLeft;
    } cases[] = {
        {"fits", {200, 100}, area.center() - QPoint(99, 49)},
        {"too wide", {area.width() + 300, 100}, {area.left(), area.center().y() - 49}},
        {"too tall", {200, area.height() + 300}, {area.center().x() - 99, area.top()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(c.size);
        host::centreOnDesktop(&window);
        EXPECT_EQ(window.frameGeometry().topLeft(), c.topLeft);
    }
}

// Which button Enter presses on a window with a default button, another push button, a tool
// button, a check box and an edit.
TEST(EnterKey, PressesTheFocusedButtonElseTheDefault) {
    enum Focus { DefaultButton, Other, Tool, Box, Edit, Nowhere };
    enum Pressed { PressedDefault, PressedOther, PressedTool, PressedNone };
    const struct {
        const char* what;
        Focus focus;
        Qt::KeyboardModifiers modifiers;
        bool defaultEnabled;
        bool defaultShown;
        Pressed pressed;
    } cases[] = {
        {"focus nowhere", Nowhere, Qt::NoModifier, true, true, PressedDefault},
        {"on a check box", Box, Qt::NoModifier, true, true, PressedDefault},
        {"in an edit", Edit, Qt::NoModifier, true, true, PressedDefault},
        {"the keypad's Enter", Box, Qt::KeypadModifier, true, true, PressedDefault},
        {"on the default button", DefaultButton, Qt::NoModifier, true, true, PressedDefault},
        {"on another push button", Other, Qt::NoModifier, true, true, PressedOther},
        {"on a tool button", Tool, Qt::NoModifier, true, true, PressedTool},
        {"with Shift", Box, Qt::ShiftModifier, true, true, PressedNone},
        {"with Ctrl", Box, Qt::ControlModifier, true, true, PressedNone},
        {"default disabled", Box, Qt::NoModifier, false, true, PressedNone},
        {"default hidden", Box, Qt::NoModifier, true, false, PressedNone},
        {"focused button, default disabled", Other, Qt::NoModifier, false, true, PressedOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* ok = new QPushButton(QStringLiteral("OK"), &window);
        auto* other = new QPushButton(QStringLiteral("Other"), &window);
        auto* tool = new QToolButton(&window);
        auto* box = new QCheckBox(QStringLiteral("Box"), &window);
        auto* edit = new QLineEdit(&window);
        host::enterPressesDefaultButton(&window, [ok] { return ok; });
        window.show();
        ok->setEnabled(c.defaultEnabled);
        ok->setVisible(c.defaultShown);
        QWidget* const focus[] = {ok, other, tool, box, edit, &window};
        focus[c.focus]->setFocus();
        QSignalSpy okClicked(ok, &QPushButton::clicked);
        QSignalSpy otherClicked(other, &QPushButton::clicked);
        QSignalSpy toolClicked(tool, &QToolButton::clicked);
        QTest::keyClick(focus[c.focus],
                        c.modifiers & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return,
                        c.modifiers);
        EXPECT_EQ(okClicked.count(), c.pressed == PressedDefault ? 1 : 0);
        EXPECT_EQ(otherClicked.count(), c.pressed == PressedOther ? 1 : 0);
        EXPECT_EQ(toolClicked.count(), c.pressed == PressedTool ? 1 : 0);
    }
}

// On the Scan page as on the others, Enter on a focused push button presses that button.
TEST(EnterKey, OnAFocusedScanPageButtonPressesThatButton) {
    CleanerSandbox cleaner;
    TSForm form({});
    form.show();
    QApplication::setActiveWindow(&form);
    form.PageControl1->setCurrentWidget(form.TabScan);
    QSignalSpy scans(form.bScan, &QPushButton::clicked);
    QSignalSpy selects(form.bSelAll, &QPushButton::clicked);
    form.bSelAll->setFocus();
    QTest::keyClick(form.bSelAll, Qt::Key_Return);
    EXPECT_EQ(selects.count(), 1);
    EXPECT_EQ(scans.count(), 0);
}

} // namespace
