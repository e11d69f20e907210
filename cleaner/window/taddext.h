#pragma once
// The new-type dialog: no title bar, a lowered panel with a label, an edit box and "Ok".
// Created once at start and reused; the edit keeps the text last entered.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace nimbrel {

class TAddExt : public QDialog {
    Q_OBJECT

public:
    explicit TAddExt(QWidget* parent = nullptr);
    void Button1Click(); // OK when the edit holds text, else Cancel; closes either way

    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

} // namespace nimbrel
