#include "app.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

#include <cstdlib>

namespace host {

namespace {
ErrorBoxHook& hookSlot() {
    static ErrorBoxHook hook;
    return hook;
}
QString& titleSlot() {
    static QString title;
    return title;
}
} // namespace

void setApplicationTitle(const QString& title) {
    titleSlot() = title;
}
QString applicationTitle() {
    return titleSlot();
}

void useClassicFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                                QStringLiteral("Arial")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Nimbus Roman"),
                                QStringLiteral("Times")});
}

QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showErrorBox(const QString& message) {
    const QString caption = applicationTitle();
    const QString text = errorBoxText(message);
    if (auto& hook = hookSlot()) {
        hook(caption, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.exec();
}

void setErrorBoxHook(ErrorBoxHook hook) {
    hookSlot() = std::move(hook);
}

bool dispatch(const std::function<void()>& handler) noexcept {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        showErrorBox(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showErrorBox(QStringLiteral("Unknown error"));
    }
    return false;
}

void terminateApp() {
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void halt() {
    std::_Exit(0);
}

void processMessages() {
    QCoreApplication::processEvents();
}

void repaintNow(QWidget* widget) {
    if (widget && widget->isVisible())
        widget->repaint();
}

} // namespace host
