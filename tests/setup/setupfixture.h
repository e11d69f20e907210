#pragma once
// What the setup window tests share: a sandbox home, the error boxes and quit requests the
// program makes, and answers for the folder browser.

#include <support/sandbox.h>

#include <host/window/app.h>
#include <host/window/shell.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

// Readable failure messages for lists of texts.
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace setuptest {

// Counts the quit requests posted to the application (and swallows them, so the test goes on).
class QuitSpy : public QObject {
public:
    QuitSpy() { qApp->installEventFilter(this); }
    ~QuitSpy() override { qApp->removeEventFilter(this); }
    // Handles what is waiting, then tells how many quit requests came.
    int requests() {
        QCoreApplication::processEvents();
        return count_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::MetaCall) {
            ++count_;
            return true;
        }
        return false;
    }

private:
    int count_ = 0;
};

// Collects the error boxes instead of showing them.
class ErrorBoxes {
public:
    ErrorBoxes() {
        host::setApplicationTitle(QStringLiteral("Nimbrel Setup"));
        host::setErrorBoxHook([this](const QString& caption, const QString& text) {
            captions << caption;
            texts << text;
        });
    }
    ~ErrorBoxes() { host::setErrorBoxHook(nullptr); }
    QStringList captions;
    QStringList texts;
};

// Answers the folder browser: a path, or nullopt to cancel. Remembers the title it was asked with.
class FolderAnswer {
public:
    explicit FolderAnswer(std::optional<std::string> answer) {
        host::setFolderBrowserHook([this, answer](const QString& title) {
            titles << title;
            return answer;
        });
    }
    ~FolderAnswer() { host::setFolderBrowserHook(nullptr); }
    QStringList titles;
};

} // namespace setuptest
