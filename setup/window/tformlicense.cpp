/*
 * Shows the licence agreement, the first window of installer mode, with Yes and No buttons. The
 * agreement text is loaded by FormCreate, which runs through host::dispatch rather than inside the
 * constructor. Yes shows the setup window passed in by setFormSetup and then deletes this window.
 * No ends the program.
 */
#include "tformlicense.h"

#include "tformsetup.h"

#include <setup/core/setuprules.h>

#include <host/base/errors.h>
#include <host/fs/files.h>
#include <host/fs/paths.h>
#include <host/language/displaytext.h>
#include <host/window/app.h>

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <utility>

namespace nimbrel::setup {

namespace {
#include "setupicon.xpm"
} // namespace

TFormLicense::TFormLicense(std::string sourceDir)
    : SetupForm("FormLicense", tr("Nimbrel 3.0 License Agreement"), 350, 305),
      sourceDir_(std::move(sourceDir)) {
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The pixmap comes from the XPM data included above, and the label takes exactly the icon's
    // width and height.
    const QPixmap icon(nimbrel_setup_icon);
    Image1->setPixmap(icon);
    Image1->setGeometry(8, 8, icon.width(), icon.height());
    Image1->setAccessibleName(tr("Setup icon"));
    Image1->setAccessibleDescription(tr("The icon of Nimbrel's setup"));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(52, 12, 286, 33);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setText(
        tr("Welcome to Nimbrel setup. This program will install Nimbrel 3.0 on your system. "));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 52, 333, 197);
    Memo1->setReadOnly(true);
    // Until FormCreate has run, the memo wraps to its width with no horizontal bar; FormCreate may
    // change both settings.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setAccessibleName(tr("License agreement"));
    Memo1->setAccessibleDescription(tr("The terms under which you may use Nimbrel"));

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setText(tr("Do you agree with terms of this license agreement?"));
    placeAutoSizeLabel(Label2, 8, 256);

    ButtonYes = new QPushButton(tr("Yes"), this);
    ButtonYes->setObjectName(QStringLiteral("ButtonYes"));
    ButtonYes->setGeometry(216, 276, 60, 20);
    setDefaultButton(ButtonYes);
    ButtonYes->setAccessibleDescription(
        tr("Accept the license agreement and choose where to install Nimbrel"));

    ButtonNo = new QPushButton(tr("No"), this);
    ButtonNo->setObjectName(QStringLiteral("ButtonNo"));
    ButtonNo->setGeometry(280, 276, 60, 20);
    ButtonNo->setAccessibleDescription(tr("Decline the license agreement and end setup"));

    setTabOrder(Memo1, ButtonYes);
    setTabOrder(ButtonYes, ButtonNo);

    host::connectHandler(ButtonYes, &QPushButton::clicked, this, &TFormLicense::ButtonYesClick);
    host::connectHandler(ButtonNo, &QPushButton::clicked, this, &TFormLicense::ExitSetup);

    host::dispatch([this] { FormCreate(); });
}

void TFormLicense::setFormSetup(TFormSetup* formSetup) {
    formSetup_ = formSetup;
}

void TFormLicense::FormCreate() {
    // The agreement is "license.txt" in the distribution folder, found whatever the letter case
    // of its name.
    const std::string path = host::resolveNoCase(sourceDir_ + "license.txt");
    std::string text;
    try {
        // Any read failure becomes a cannot-open error for license.txt with the resolved path
        // attached, so the message shows where the file was looked for.
        text = host::readWholeFile(path);
    } catch (const host::FileError&) {
        host::FileError error = host::FileError::cannotOpen("license.txt");
        error.setPath(path);
        throw error;
    }
    // Each line that splitTextLines returns is converted for display on its own and then joined
    // with '\n', so the memo shows one line for each line in the list.
    const std::vector<std::string> fileLines = splitTextLines(text);
    QStringList lines;
    for (const auto& line : fileLines)
        lines << host::displayText(line);
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    // A text its author broke into lines shows them as written, never wrapped a second time
    // (wider lines scroll); one written a paragraph a line wraps to the box.
    const bool asWritten = isHardWrapped(fileLines);
    // Without wrapping, long lines could not be reached without a horizontal bar. The scroll-bar
    // policy therefore switches to as-needed together with the wrap mode.
    Memo1->setLineWrapMode(asWritten ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(asWritten ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TFormLicense::ButtonYesClick() {
    // formSetup_ is null only when setFormSetup was never called; in that case Yes only removes
    // this window.
    if (formSetup_)
        formSetup_->show();
    // This window goes once the click has been handled; the program runs on with the setup
    // window, whose handlers end it.
    setMainWindow(false);
    // Once this window is deleted, the QPointer in SetupWindows reads null, so formLicense and
    // mainWindow then return null.
    deleteLater();
}

void TFormLicense::ExitSetup() {
    // No ends the whole program, not only this window.
    host::terminateApp();
}

} // namespace nimbrel::setup
