/*
 * A status bar of two sunken label panels in a row, 250 and 50 pixels wide, with the second
 * right-aligned. A stretch after them keeps them at the left. The panels show plain text, so a
 * hint is never read as markup. panelText and setPanelText accept only panel 0 or 1.
 */
#include "statusbar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace nimbrel {

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    static constexpr int widths[2] = {250, 50};
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setFrameShape(QFrame::Panel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        panels_[i]->setFixedWidth(widths[i]);
        panels_[i]->setTextFormat(Qt::PlainText);
        layout->addWidget(panels_[i]);
    }
    panels_[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAccessibleName(tr("Status bar"));
    panels_[0]->setAccessibleDescription(tr("The hint of the control under the pointer, or the "
                                            "scan's message"));
    panels_[1]->setAccessibleDescription(tr("The total cleaned so far"));
    layout->addStretch(1);
}

QString StatusBar::panelText(int panel) const {
    return panels_[panel]->text();
}

void StatusBar::setPanelText(int panel, const QString& text) {
    panels_[panel]->setText(text);
}

} // namespace nimbrel
