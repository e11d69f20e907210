#pragma once
// The main window's status bar: two panels, 0 (250 pixels, left-aligned: hints and the Scan
// page's messages) and 1 (50 pixels, right-aligned: the cleaned total).

#include <QFrame>

class QLabel;

namespace nimbrel {

class StatusBar : public QFrame {
    Q_OBJECT

public:
    explicit StatusBar(QWidget* parent = nullptr);
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);

private:
    QLabel* panels_[2];
};

} // namespace nimbrel
