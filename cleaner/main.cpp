// The cleaner's entry: application title and help file, the main window and the new-type
// dialog, then the message loop.
#include "taddext.h"
#include "tsform.h"

#include <host/app.h>
#include <host/files.h>
#include <host/shell.h>
#include <host/text.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const bool autoMode = !args.empty() && host::lowerAscii(args.front()) == "auto";
    if (!host::displayAvailable()) {
        if (!autoMode) {
            std::fprintf(stderr,
                         "Nimbrel: no display found (neither DISPLAY nor WAYLAND_DISPLAY is "
                         "set). Start it in a desktop session, or run \"Nimbrel auto\" for "
                         "an unattended clean.\n");
            return 1;
        }
        // The unattended clean needs no screen.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    host::prepareProgram();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nimbrel"));
    host::setApplicationTitle(QStringLiteral("Nimbrel"));

    if (args.size() == 1 && args.front() == "--help-topics") {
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
