// The translation catalogues (translations/nimbrel_<language>.ts) against the sources and against
// themselves: lupdate, run over the sources as the build runs it, finds no text without a
// translation and no translation whose text is gone, so a text added later cannot ship
// untranslated; and every translation keeps what the program fills in or acts on: its
// placeholders, its access key, the line end of a command-line text, and a form per plural.
// English has a catalogue like the others, in this desktop's words; the C locale shows the
// source texts themselves. The English help is made from the source help with the catalogue's
// words, by the helper that also fills the catalogue's new texts (nimbrel_wording).
#include <support/processes.h>
#include <support/sandbox.h>

#include <host/fs/files.h>
#include <host/language/language.h>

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
            // English, German and French have two plural forms (French counts 0 as singular).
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

// The words of another system that the English catalogue puts in this desktop's words, and the
// source texts' typos it mends.
TEST(Translations, EnglishSpeaksThisDesktopsWordsAndCountsRight) {
    const std::vector<Message> messages = readCatalogue(catalogue("en"));
    const char* const foreign[] = {"Windows",   "Internet Explorer",
                                   "Internet ", "drive letter",
                                   "TEMP",      "Cleat",
                                   "Visite",    "eg.",
                                   "Kb"};
    for (const char* word : foreign) {
        SCOPED_TRACE(word);
        // The source texts have them: the English catalogue is what mends them.
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const Message& m) {
            return m.source.contains(QLatin1String(word));
        }));
        for (const Message& m : messages) {
            for (const QString& t : m.translations)
                EXPECT_FALSE(t.contains(QLatin1String(word)))
                    << where(m) << " as " << t.toStdString();
        }
    }
    // One file, two files: the singular is another text than the plural.
    int plurals = 0;
    for (const Message& m : messages) {
        if (!m.numerus)
            continue;
        ++plurals;
        ASSERT_EQ(m.translations.size(), 2) << where(m);
        EXPECT_NE(m.translations[0], m.translations[1]) << where(m);
    }
    EXPECT_GE(plurals, 5);
}

// The language that the environment chooses, as gettext chooses it: the C and POSIX locales
// (and none at all) keep the source texts and do not read LANGUAGE; otherwise the first language
// of LANGUAGE, then of the locale, that has a catalogue.
TEST(Translations, TheLocaleOfMessagesChoosesTheCatalogue) {
    const struct {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* chosen;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, nullptr, "C", ""},
        {nullptr, nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, nullptr, "C.utf8", ""},
        {nullptr, "POSIX", nullptr, "en_US.UTF-8", ""},
        {"en:de", "C", nullptr, nullptr, ""},   // LANGUAGE is not read in the C locale
        {"de", nullptr, nullptr, nullptr, ""},  // nor with no locale at all
        {nullptr, "", "", "en_US.UTF-8", "en"}, // an empty variable counts as unset
        {nullptr, nullptr, nullptr, "en_GB.UTF-8@euro", "en"},
        {nullptr, nullptr, nullptr, "en_AU", "en"},
        {nullptr, nullptr, nullptr, "de_AT.UTF-8", "de"},
        {nullptr, nullptr, "fr_CA.UTF-8", "de_DE.UTF-8", "fr"},
        {nullptr, "en_US.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "en"},
        {"fr:en", nullptr, nullptr, "de_DE.UTF-8", "fr"},
        {"es_ES:es:en", nullptr, nullptr, "es_ES.UTF-8", "en"}, // the first one there is
        {nullptr, nullptr, nullptr, "es_ES.UTF-8", ""},         // none: the source texts
        {"../i18n/nimbrel_de:/", nullptr, nullptr, "es_ES.UTF-8", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("LANGUAGE=") + (c.language ? c.language : "-") +
                     " LC_ALL=" + (c.lcAll ? c.lcAll : "-") + " LC_MESSAGES=" +
                     (c.lcMessages ? c.lcMessages : "-") + " LANG=" + (c.lang ? c.lang : "-"));
        testsupport::ScopedEnv language("LANGUAGE", c.language);
        testsupport::ScopedEnv lcAll("LC_ALL", c.lcAll);
        testsupport::ScopedEnv lcMessages("LC_MESSAGES", c.lcMessages);
        testsupport::ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(host::chosenLanguage().toStdString(), c.chosen);
    }
}

// The real program as users of these locales start it: the C locale shows the source texts
// letter for letter, the English locales the English catalogue's.
TEST(Translations, TheProgramShowsTheSourceTextsInTheCLocaleAndEnglishInEnglishLocales) {
    testsupport::Sandbox sb;
    sb.writeFileOfSize("found/a.tmp", 2048);
    sb.makeDirs("app");
    const std::string program = sb.path("app/Nimbrel");
    std::filesystem::copy_file(NIMBREL_PROGRAM, program);
    const std::string source = "Found: 2KB in 1 files\n";
    const std::string english = "Found: 2KB in 1 file\n";
    const struct {
        const char* variable;
        const char* value;
        const std::string& shown;
    } cases[] = {
        {"LANG", "C", source},
        {"LANG", "C.UTF-8", source},
        {"LC_ALL", "POSIX", source},
        {"LANG", "en_US.UTF-8", english},
        {"LANG", "en_GB.UTF-8", english},
        {"LC_MESSAGES", "en_IE.UTF-8", english},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        testsupport::RunOptions options;
        options.environment = testsupport::environmentWithoutDisplay();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            options.environment.remove(QLatin1String(name));
        // Asked for English, but the C locale keeps the source texts.
        options.environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        options.environment.insert(QLatin1String(c.variable), QLatin1String(c.value));
        options.workingDirectory = sb.root();
        const auto scan = testsupport::runProgram(program, {"--scan", sb.path("found")}, options);
        EXPECT_EQ(scan.status, 0) << scan.err;
        EXPECT_EQ(scan.err, c.shown);
    }
}

// The English help is the source help with the English window's words: it names no control by
// the source texts' words, and keeps every topic.
TEST(Translations, TheEnglishHelpNamesTheControlsAsTheEnglishWindowDoes) {
    for (const char* file : {"Nimbrel.hlp", "Nimbrel.cnt"}) {
        SCOPED_TRACE(file);
        const std::string source =
            host::readWholeFile(std::string(NIMBREL_SOURCE_DIR "/cleaner/help/") + file);
        const std::string english =
            host::readWholeFile(std::string(NIMBREL_ENGLISH_HELP "/") + file);
        for (const char* word : {"Windows", "Internet"})
            EXPECT_EQ(english.find(word), std::string::npos) << word;
        auto count = [](const std::string& text, const std::string& what) {
            std::size_t n = 0;
            for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
                ++n;
            return n;
        };
        for (const char* kept : {"id=\"topic-", "=topic-", "<b>", "<li>", "\n"})
            EXPECT_EQ(count(english, kept), count(source, kept)) << kept;
    }
    const std::string help = host::readWholeFile(NIMBREL_ENGLISH_HELP "/Nimbrel.hlp");
    for (const char* caption :
         {"<b>Temporary folder</b>", "<b>Browser cache</b>", "<b>Clean at login</b>"})
        EXPECT_NE(help.find(caption), std::string::npos) << caption;
}

// The helper on small catalogues: a new text takes its source text (escaped as lupdate writes
// it, over several lines too); a plural text, and one lupdate pre-filled from a similar old
// text, are left for a person and listed. Running it again changes nothing.
TEST(Translations, FillGivesNewEnglishTextsTheirSourceAndLeavesPluralsToAPerson) {
    testsupport::Sandbox sb;
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                             "<TS version=\"2.1\" language=\"en\">\n<context>\n"
                             "    <name>nimbrel::TSForm</name>\n";
    auto message = [](const std::string& source, const std::string& translation) {
        return "    <message>\n        <source>" + source + "</source>\n        " + translation +
               "\n    </message>\n";
    };
    const std::string plural = "    <message numerus=\"yes\">\n"
                               "        <source>%n files found</source>\n"
                               "        <translation type=\"unfinished\">\n"
                               "            <numerusform></numerusform>\n"
                               "            <numerusform></numerusform>\n"
                               "        </translation>\n"
                               "    </message>\n";
    const std::string tail = "</context>\n</TS>\n";
    const std::string ts = sb.path("nimbrel_en.ts");
    sb.writeFile("nimbrel_en.ts",
                 head +
                     message("Windows &amp;Temp directory",
                             "<translation>&amp;Temporary folder</translation>") +
                     message("Do &quot;this&quot;\nand &apos;that&apos;",
                             "<translation type=\"unfinished\"></translation>") +
                     plural +
                     message("Scanning...", "<translation type=\"unfinished\">Scan</translation>") +
                     tail);
    const auto filled = testsupport::runProgram(NIMBREL_WORDING, {"fill", ts});
    EXPECT_EQ(filled.status, 0) << filled.err;
    const std::string expected =
        head +
        message("Windows &amp;Temp directory", "<translation>&amp;Temporary folder</translation>") +
        message("Do &quot;this&quot;\nand &apos;that&apos;",
                "<translation>Do &quot;this&quot;\nand &apos;that&apos;</translation>") +
        plural + message("Scanning...", "<translation type=\"unfinished\">Scan</translation>") +
        tail;
    EXPECT_EQ(sb.readFile("nimbrel_en.ts"), expected);
    EXPECT_NE(filled.out.find("1 new texts"), std::string::npos) << filled.out;
    EXPECT_NE(filled.out.find("  %n files found  (a form for 1, one for more)\n"),
              std::string::npos)
        << filled.out;
    EXPECT_NE(filled.out.find("  Scanning...\n"), std::string::npos) << filled.out;

    const auto again = testsupport::runProgram(NIMBREL_WORDING, {"fill", ts});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(sb.readFile("nimbrel_en.ts"), expected);

    const auto broken = testsupport::runProgram(NIMBREL_WORDING, {"fill", sb.path("gone.ts")});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("gone.ts"), std::string::npos) << broken.err;
}

// Applying the words: a caption without its access key, across a line break, escaped in HTML,
// the longest text first, never inside a longer word, and never a text the program fills in.
TEST(Translations, ApplyWritesTheCataloguesWordsIntoAText) {
    testsupport::Sandbox sb;
    const std::string ts = sb.path("nimbrel_en.ts");
    auto message = [](const std::string& source, const std::string& translation) {
        return "    <message>\n        <source>" + source + "</source>\n        <translation>" +
               translation + "</translation>\n    </message>\n";
    };
    sb.writeFile("nimbrel_en.ts",
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                 "<TS version=\"2.1\" language=\"en\">\n<context>\n    <name>x</name>\n" +
                     message("Windows &amp;Temp directory", "&amp;Temporary folder") +
                     message("Temp", "Tmp") + message("Scan", "Search") +
                     message("Contact &amp;&amp; Updates", "Contact &amp;&amp; news") +
                     message("%1KB cleaned", "%1 KB freed") + message("Delete", "Delete") +
                     "</context>\n</TS>\n");
    const struct {
        bool html;
        const char* in;
        const char* out;
    } cases[] = {
        {false, "Tick Windows Temp directory and Temp.", "Tick Temporary folder and Tmp."},
        {false, "the <b>Windows\n  Temp directory</b>", "the <b>Temporary folder</b>"},
        {false, "Scanner, Scan, Scans, (Scan)", "Scanner, Search, Scans, (Search)"},
        {true, "Contact &amp; Updates", "Contact &amp; news"},
        {false, "Contact & Updates", "Contact & news"},
        {false, "5KB cleaned; Delete", "5KB cleaned; Delete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        sb.writeFile("in", c.in);
        std::vector<std::string> args = {"apply", ts, sb.path("in"), sb.path("out")};
        if (c.html)
            args.insert(args.begin() + 1, "--html");
        const auto applied = testsupport::runProgram(NIMBREL_WORDING, args);
        EXPECT_EQ(applied.status, 0) << applied.err;
        EXPECT_EQ(sb.readFile("out"), c.out);
    }
}

} // namespace
