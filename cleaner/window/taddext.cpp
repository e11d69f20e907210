/*
 * Builds a frameless modal dialog in which a caption, an edit box and an Ok button are stacked in
 * a sunken panel, all of the same width. That width grows to fit the caption, and the window size
 * follows it. Ok, which Enter also presses, closes the dialog as Accepted only when the edit holds
 * text. Each time the dialog opens it is centred again and the edit takes the focus.
 */
#include "taddext.h"

#include <host/window/app.h>
#include <host/window/controls.h>
#include <host/window/forms.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

namespace nimbrel {

namespace {
constexpr int kClientWidth = 144;
constexpr int kClientHeight = 65;
constexpr int kRowWidth = 140;
} // namespace

TAddExt::TAddExt(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("AddExt"));
    setWindowTitle(tr("New type"));
    setModal(true);
    host::useClassicFont(this);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);

    Label1 = new QLabel(tr("Enter new file type (eg. *.PIF):"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(2, 2, kRowWidth, 13);
    host::fitCaption(Label1);

    // Sized to its contents: the rows are as wide as the caption above them.
    const int rowWidth = std::max(kRowWidth, Label1->width());
    // The window is 4 pixels wider than the rows: 2 pixels of margin on each side. A caption that
    // fits in 140 gives a 144-wide window; a caption 180 wide gives rows of 180 and a window 184
    // wide.
    setFixedSize(rowWidth + kClientWidth - kRowWidth, kClientHeight);
    Panel1->setGeometry(0, 0, width(), kClientHeight);

    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(2, 17, rowWidth, 21);
    host::typeCharactersOnly(Edit1);
    Edit1->setAccessibleName(tr("New file type"));
    Edit1->setAccessibleDescription(
        tr("A name pattern: * stands for any run of characters, ? for exactly one"));

    Button1 = new QPushButton(tr("Ok"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(2, 40, rowWidth, 23);
    Button1->setDefault(true); // Enter presses it
    Button1->setAccessibleDescription(tr("Add the file type to the list"));
    host::connectHandler(Button1, &QPushButton::clicked, this, &TAddExt::Button1Click);

    Edit1->setFocus();
}

void TAddExt::Button1Click() {
    // An empty edit gives Rejected. Enter on an empty box therefore cancels rather than accepts.
    done(Edit1->text().isEmpty() ? Rejected : Accepted);
}

void TAddExt::showEvent(QShowEvent* e) {
    // Centred on the desktop each time it opens.
    host::centreOnDesktop(this);
    // The edit takes the focus on every open, not only at construction.
    Edit1->setFocus();
    QDialog::showEvent(e);
}

} // namespace nimbrel
