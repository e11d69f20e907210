// The translation catalogues (translations/nimbrel_<language>.ts) against the sources and against
// themselves: lupdate, run over the sources as the build runs it, finds no text without a
// translation and no translation whose text is gone, so a text added later cannot ship
// untranslated; and every translation keeps what the program fills in or acts on: its
// placeholders, its access key, the line end of a command-line text, and a form per plural.
#include <support/processes.h>
#include <support/sandbox.h>

#include <host/fs/files.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Message {
    QString context;
    QString source;
    QStringList translations; // one, or one per plural form
    QString type;             // "unfinished", "vanished", "obsolete", or empty
    bool numerus = false;
};

std::vector<Message> readCatalogue(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    QXmlStreamReader xml(&file);
    std::vector<Message> messages;
    QString context;
    Message m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            messages.push_back(m);
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            m = Message{
                context, {}, {}, {}, xml.attributes().value("numerus") == QLatin1String("yes")};
        } else if (name == QLatin1String("source")) {
            m.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            m.type = xml.attributes().value("type").toString();
            if (!m.numerus)
                m.translations << xml.readElementText();
        } else if (name == QLatin1String("numerusform")) {
            m.translations << xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << path << ": " << xml.errorString().toStdString();
    return messages;
}

std::vector<std::string> languages() {
    std::vector<std::string> out;
    std::istringstream in(NIMBREL_LANGUAGES);
    for (std::string l; in >> l;)
        out.push_back(l);
    return out;
}

std::string catalogue(const std::string& language) {
    return NIMBREL_SOURCE_DIR "/translations/nimbrel_" + language + ".ts";
}

std::string where(const Message& m) {
    return m.context.toStdString() + ": \"" + m.source.toStdString() + "\"";
}

TEST(Translations, LupdateFindsEveryTextOfTheSourcesTranslatedAndNoneLeftOver) {
    testsupport::Sandbox sb;
    std::vector<std::string> args = {"@" NIMBREL_LUPDATE_SOURCES, "-locations", "none", "-ts"};
    for (const std::string& language : languages()) {
        const std::string copy = sb.path("nimbrel_" + language + ".ts");
        std::filesystem::copy_file(catalogue(language), copy);
        args.push_back(copy);
    }
    const testsupport::Finished lupdate = testsupport::runProgram(NIMBREL_LUPDATE, args);
    ASSERT_EQ(lupdate.status, 0) << lupdate.out << lupdate.err;
    // A warning is a text lupdate cannot see, such as tr() given a variable it cannot follow.
    EXPECT_EQ(lupdate.err, "");

    for (const std::string& language : languages()) {
        SCOPED_TRACE(language);
        const std::vector<Message> messages = readCatalogue(sb.path("nimbrel_" + language + ".ts"));
        EXPECT_GT(messages.size(), 100u);
        for (const Message& m : messages) {
            if (m.type == QLatin1String("unfinished"))
                ADD_FAILURE() << "not translated (run the target update_translations and "
                                 "translate it): "
                              << where(m);
            else if (!m.type.isEmpty())
                ADD_FAILURE() << "no longer in the sources (" << m.type.toStdString()
                              << "; update_translations drops it): " << where(m);
        }
        // And lupdate left the catalogue as it is kept: update_translations has been run.
        EXPECT_TRUE(host::readWholeFile(sb.path("nimbrel_" + language + ".ts")) ==
                    host::readWholeFile(catalogue(language)))
            << "lupdate changes " << catalogue(language) << ": run the target update_translations";
    }
}

// The placeholders of a text ("%1" to "%9", "%n"), sorted.
QStringList placeholders(const QString& text) {
    static const QRegularExpression marker(QStringLiteral("%[1-9n]"));
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

// The access keys of a caption: each "&" that is not part of "&&".
int accessKeys(QString text) {
    return static_cast<int>(text.remove(QStringLiteral("&&")).count(QLatin1Char('&')));
}

TEST(Translations, EachTranslationKeepsPlaceholdersAccessKeyLineEndAndPluralForms) {
    for (const std::string& language : languages()) {
        SCOPED_TRACE(language);
        for (const Message& m : readCatalogue(catalogue(language))) {
            // German and French have two plural forms (French counts 0 as singular).
            ASSERT_EQ(m.translations.size(), m.numerus ? 2 : 1) << where(m);
            for (const QString& t : m.translations) {
                EXPECT_FALSE(t.trimmed().isEmpty()) << where(m);
                EXPECT_EQ(placeholders(t), placeholders(m.source))
                    << where(m) << " as " << t.toStdString();
                EXPECT_EQ(accessKeys(t), accessKeys(m.source))
                    << where(m) << " as " << t.toStdString();
                EXPECT_EQ(t.count(QStringLiteral("&&")), m.source.count(QStringLiteral("&&")))
                    << where(m);
                EXPECT_EQ(t.endsWith(QLatin1Char('\n')), m.source.endsWith(QLatin1Char('\n')))
                    << where(m);
            }
        }
    }
}

} // namespace
