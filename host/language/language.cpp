#include "language.h"

#include "displaytext.h"

#include <host/base/translate.h>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <algorithm>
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

QString variable(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

// "en_GB.UTF-8@euro" without its code set and modifier: "en_GB".
QString withoutCodeset(const QString& locale) {
    return locale.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
}

QString catalogueOf(const QString& language) {
    return QStringLiteral(":/i18n/nimbrel_%1.qm").arg(language);
}

} // namespace

QString chosenLanguage() {
    QString messages = variable("LC_ALL");
    if (messages.isEmpty())
        messages = variable("LC_MESSAGES");
    if (messages.isEmpty())
        messages = variable("LANG");
    const QString locale = withoutCodeset(messages);
    if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX"))
        return {};
    QStringList wanted = variable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    wanted << messages;
    for (const QString& entry : std::as_const(wanted)) {
        const QString name = withoutCodeset(entry);
        for (const QString& language : {name, name.section(QLatin1Char('_'), 0, 0)}) {
            // A language's name is letters and "_": no entry reaches beyond the catalogues.
            if (language.isEmpty() || !std::all_of(language.begin(), language.end(), [](QChar c) {
                    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           c == QLatin1Char('_');
                }))
                continue;
            if (QFile::exists(catalogueOf(language)))
                return language;
        }
    }
    return {};
}

void useUserLanguage() {
    Translations& t = translations();
    if (std::exchange(t.chosen, true))
        return;
    const QString language = chosenLanguage();
    if (language.isEmpty() || !t.own.load(catalogueOf(language)))
        return; // the source texts
    t.language = language.section(QLatin1Char('_'), 0, 0);
    // Qt's texts in the same language, so that a window never mixes two; where Qt has none,
    // its texts stay English.
    (void)t.qt.load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    setTranslator(translateLoaded);
    // Runs now when the application object exists, else when it is created.
    qAddPreRoutine(installIntoApplication);
}

QString userLanguage() {
    return translations().language;
}

} // namespace host
