#include "language.h"

#include "displaytext.h"

#include <host/base/translate.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <utility>

namespace host {

namespace {

struct Translations {
    QTranslator own; // the programs' texts, built in (":/i18n/nimbrel_<language>.qm")
    QTranslator qt;  // Qt's own texts
    QString language;
    bool chosen = false;
};

Translations& translations() {
    static Translations t;
    return t;
}

std::string translateLoaded(const char* context, const char* text, int n) {
    const QString translated = translations().own.translate(context, text, nullptr, n);
    return translated.isEmpty() ? std::string() : textBytes(translated);
}

void installIntoApplication() {
    Translations& t = translations();
    if (!t.qt.isEmpty())
        QCoreApplication::installTranslator(&t.qt);
    QCoreApplication::installTranslator(&t.own);
}

} // namespace

void useUserLanguage() {
    Translations& t = translations();
    if (std::exchange(t.chosen, true))
        return;
    const QLocale locale = QLocale::system();
    if (!t.own.load(locale, QStringLiteral("nimbrel"), QStringLiteral("_"),
                    QStringLiteral(":/i18n")))
        return; // English
    t.language = t.own.language().section(QLatin1Char('_'), 0, 0);
    // Qt's texts in the same language, so that a window never mixes two; where Qt has none,
    // its texts stay English.
    (void)t.qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    setTranslator(translateLoaded);
    // Runs now when the application object exists, else when it is created.
    qAddPreRoutine(installIntoApplication);
}

QString userLanguage() {
    return translations().language;
}

} // namespace host
