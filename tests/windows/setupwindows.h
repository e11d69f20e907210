#pragma once
// Setup's three windows (licence, destination, uninstall) built in a sandbox, as setup and the
// uninstaller make them, for tests that look at every window of setup in turn.

#include <setup/window/setupapp.h>
#include <setup/window/tformlicense.h>
#include <setup/window/tformsetup.h>
#include <setup/window/tformuninstall.h>

#include <host/window/app.h>

#include <support/sandbox.h>

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace testsupport {

// Calls `visit` with each of setup's windows; error boxes are answered silently meanwhile.
inline void forEachSetupWindow(const std::function<void(QWidget*)>& visit) {
    Sandbox sb;
    sb.writeFile("dist/License.txt", "Terms.\r\n");
    ASSERT_EQ(chdir(sb.path("dist").c_str()), 0);
    host::setErrorBoxHook([](const QString&, const QString&) {});
    {
        nimbrel::setup::SetupWindows installer(sb.path("dist/Setup.exe"));
        nimbrel::setup::SetupWindows uninstaller(sb.path("NBUnInst.exe"));
        for (QWidget* window : {static_cast<QWidget*>(installer.formLicense()),
                                static_cast<QWidget*>(installer.formSetup()),
                                static_cast<QWidget*>(uninstaller.formUninstall())})
            visit(window);
    }
    host::setErrorBoxHook({});
}

} // namespace testsupport
