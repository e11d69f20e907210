// Every window of both programs opens centred on the desktop in the classic face: the cleaner's
// main window the first time it shows, the new-type box and setup's windows each time.
#include <cleaner/taddext.h>
#include <cleaner/tsform.h>

#include <setup/setupapp.h>
#include <setup/tformlicense.h>
#include <setup/tformsetup.h>
#include <setup/tformuninstall.h>

#include <host/app.h>
#include <host/forms.h>

#include <support/sandbox.h>

#include <QApplication>
#include <QScreen>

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

// Shows the window, moves it aside, and shows it again: `centredAgain` tells whether the second show
// centres it anew.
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

TEST(Placement, TheCleanersWindows) {
    testsupport::Sandbox sb;
    sb.makeDirs("prog");
    TSForm::setListFileDirectory(sb.path("prog"));
    host::setErrorBoxHook([](const QString&, const QString&) {});
    {
        TSForm form({});
        checkWindow(&form, false);
        TAddExt dialog;
        checkWindow(&dialog, true);
    }
    host::setErrorBoxHook({});
    TSForm::setListFileDirectory({});
}

TEST(Placement, SetupsWindows) {
    testsupport::Sandbox sb;
    sb.writeFile("dist/License.txt", "Terms.\r\n");
    ASSERT_EQ(chdir(sb.path("dist").c_str()), 0);
    host::setErrorBoxHook([](const QString&, const QString&) {});
    {
        nimbrel::setup::SetupWindows installer(sb.path("dist/Setup.exe"));
        nimbrel::setup::SetupWindows uninstaller(sb.path("NBUnInst.exe"));
        checkWindow(installer.formLicense(), true);
        checkWindow(installer.formSetup(), true);
        checkWindow(uninstaller.formUninstall(), true);
    }
    host::setErrorBoxHook({});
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

} // namespace
