// The cleaner's entry: application title and help file, the main window and the new-type
// dialog, then the message loop. The command-line modes, and the unattended clean where no
// window can be shown, run without them.
#include <cleaner/core/commandline.h>
#include <cleaner/core/commands.h>
#include <cleaner/core/unattended.h>
#include <cleaner/window/taddext.h>
#include <cleaner/window/tsform.h>

#include <host/base/errors.h>
#include <host/base/translate.h>
#include <host/fs/paths.h>
#include <host/language/displaytext.h>
#include <host/language/language.h>
#include <host/window/app.h>
#include <host/window/help.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// A command-line mode: it needs no display, and its error is one line on standard error with
// exit status 1, as every error reads without a display.
int runWithoutWindow(const std::function<void()>& command) {
    host::setApplicationTitle(QStringLiteral("Nimbrel"));
    try {
        command();
        return 0;
    } catch (const host::Error& e) {
        std::fflush(stdout);
        host::writeErrorLine(host::displayText(e.what()), e.path());
    } catch (const std::exception& e) {
        std::fflush(stdout);
        host::writeErrorLine(host::exceptionMessage(e));
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    host::useUserLanguage();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const nimbrel::CleanerCommandLine command =
        nimbrel::parseCleanerCommandLine(argc > 0 ? argv[0] : "", args);
    if (command.reply.done)
        return host::cmdline::deliver(command.reply);
    const nimbrel::OutputForm output = command.parsed.has("--null")   ? nimbrel::OutputForm::Null
                                       : command.parsed.has("--json") ? nimbrel::OutputForm::Json
                                                                      : nimbrel::OutputForm::Lines;
    if (const auto* scan = command.parsed.find("--scan"))
        return runWithoutWindow(
            [&] { nimbrel::scanCommand(scan->operands, output, stdout, stderr); });
    if (command.parsed.has("--preview"))
        return runWithoutWindow([&] { nimbrel::previewCommand(output, stdout, stderr); });
    // The help topics window is a window like the main one: "auto" before it cleans nothing.
    const bool helpTopics = command.parsed.has("--help-topics");
    const bool autoMode = command.autoMode && !helpTopics;
    // Where no window can be shown, the unattended clean is done without one; anything else
    // says why it cannot start and ends with status 1.
    const auto unattended = [] {
        return runWithoutWindow([] { nimbrel::unattendedClean(host::programPath()); });
    };
    const auto cannotShow = [](const std::string& why) {
        std::fprintf(stderr, "Nimbrel: %s\n", why.c_str());
        return 1;
    };
    if (autoMode && (!host::displayAvailable() || host::onlyScreenlessPlatforms()))
        return unattended();
    if (!host::displayAvailable()) {
        return cannotShow(host::translate(
            "CommandLine", "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Start "
                           "it in a desktop session, or run \"Nimbrel auto\" for an unattended "
                           "clean."));
    }

    host::prepareProgram();
    if (const std::string failure = host::threadStartFailure(); !failure.empty()) {
        // The window platforms start threads of their own and wait for them.
        if (autoMode)
            return unattended();
        host::setApplicationTitle(QStringLiteral("Nimbrel"));
        host::writeErrorLine(host::displayText(host::cannotStartThread(failure)));
        return 1;
    }
    host::PlatformArguments qtArguments(argc, argv);
    QApplication app(qtArguments.argc(), qtArguments.argv());
    QApplication::setApplicationName(QStringLiteral("Nimbrel"));
    // The installed desktop file, which names the icon and the window's class.
    QGuiApplication::setDesktopFileName(QStringLiteral(NIMBREL_APP_ID));
    host::setApplicationTitle(QStringLiteral("Nimbrel"));
    switch (host::noScreen()) {
    case host::NoScreen::None:
        break;
    case host::NoScreen::NotOpened:
        if (autoMode)
            return unattended();
        return cannotShow(
            host::arg(host::translate("CommandLine",
                                      "no display found (the display \"%1\" cannot be opened). "
                                      "Start it in a desktop session, or run \"Nimbrel auto\" "
                                      "for an unattended clean."),
                      {host::namedDisplay()}));
    case host::NoScreen::ScreenlessQt:
        // Qt's offscreen or minimal platform: a window there would wait for ever for a user.
        if (autoMode)
            return unattended();
        return cannotShow(host::arg(
            host::translate("CommandLine",
                            "no display found (Qt's \"%1\" platform has no screen). Start it in "
                            "a desktop session, or run \"Nimbrel auto\" for an unattended "
                            "clean."),
            {QGuiApplication::platformName().toStdString()}));
    }

    if (command.parsed.has("--help-topics")) {
        // The menu's help item: the help topics window alone.
        nimbrel::showHelpTopicsAlone(host::programHelpFile());
        return app.exec();
    }

    nimbrel::TSForm form(std::move(args));
    nimbrel::TAddExt addExt;
    form.setAddExt(&addExt);
    form.show();
    app.exec();
    return 0;
}
