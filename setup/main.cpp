// The setup program's entry: installer under the name Setup.exe, uninstaller under any other.
#include <setup/core/commandline.h>
#include <setup/core/setuprules.h>
#include <setup/window/setupapp.h>

#include <host/base/translate.h>
#include <host/fs/paths.h>
#include <host/language/displaytext.h>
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
    if (const std::string failure = host::threadStartFailure(); !failure.empty()) {
        // The window platforms start threads of their own and wait for them.
        host::setApplicationTitle(QStringLiteral("Nimbrel Setup"));
        host::writeErrorLine(host::displayText(host::cannotStartThread(failure)));
        return 1;
    }
    host::PlatformArguments qtArguments(argc, argv);
    QApplication app(qtArguments.argc(), qtArguments.argv());
    host::setApplicationTitle(QStringLiteral("Nimbrel Setup"));
    // Only the main window's closing ends the program; the others are ended by their handlers.
    QApplication::setQuitOnLastWindowClosed(false);

    nimbrel::setup::SetupWindows windows(ownPath);
    // A window that no screen can show would wait for ever for an answer. (Made there, the
    // windows have already said what stops them, in one line.)
    switch (host::noScreen()) {
    case host::NoScreen::None:
        break;
    case host::NoScreen::NotOpened:
        std::fprintf(stderr, "Nimbrel Setup: %s\n",
                     host::arg(host::translate("CommandLine",
                                               "no display found (the display \"%1\" cannot be "
                                               "opened). Start it in a desktop session."),
                               {host::namedDisplay()})
                         .c_str());
        return 1;
    case host::NoScreen::ScreenlessQt:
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
