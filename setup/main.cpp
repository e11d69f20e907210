// The setup program's entry: installer under the name Setup.exe, uninstaller under any other.
#include <setup/core/commandline.h>
#include <setup/core/setuprules.h>
#include <setup/window/setupapp.h>

#include <host/base/translate.h>
#include <host/fs/paths.h>
#include <host/language/language.h>
#include <host/window/app.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    host::useUserLanguage();
    const host::cmdline::Reply reply = nimbrel::setup::commandLineReply(
        argc > 0 ? argv[0] : "", std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (reply.done)
        return host::cmdline::deliver(reply);

    const std::string ownPath = host::programPath();
    if (const char* print = std::getenv("NIMBREL_SETUP_PRINT_MODE"); print && *print == '1') {
        // For the tests: which mode this file name selects.
        const bool installer = nimbrel::setup::isInstallerName(host::extractFileName(ownPath));
        std::puts(installer ? "installer" : "uninstaller");
        return 0;
    }

    if (!host::displayAvailable()) {
        std::fprintf(stderr, "Nimbrel Setup: %s\n",
                     host::translate("CommandLine", "no display found (neither DISPLAY nor "
                                                    "WAYLAND_DISPLAY is set). Start it in a "
                                                    "desktop session.")
                         .c_str());
        return 1;
    }
    host::prepareProgram();
    QApplication app(argc, argv);
    host::setApplicationTitle(QStringLiteral("Nimbrel Setup"));
    // Only the main window's closing ends the program; the others are ended by their handlers.
    QApplication::setQuitOnLastWindowClosed(false);

    nimbrel::setup::SetupWindows windows(ownPath);
    if (host::withoutDisplay()) {
        // Qt's offscreen or minimal platform: the window would wait for ever for an answer.
        std::fprintf(stderr, "Nimbrel Setup: %s\n",
                     host::arg(host::translate("CommandLine",
                                               "no display found (Qt's \"%1\" platform has no "
                                               "screen). Start it in a desktop session."),
                               {QGuiApplication::platformName().toStdString()})
                         .c_str());
        return 1;
    }
    if (QWidget* main = windows.mainWindow())
        main->show();
    app.exec();
    return 0;
}
