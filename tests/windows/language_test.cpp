// Both programs in the user's language, as a user of that language starts them: ctest runs this
// program in the source texts (the C.UTF-8 locale) and again with LANG=en_US.UTF-8,
// LANG=de_DE.UTF-8 and LANG=fr_FR.UTF-8 (NIMBREL_TEST_LANGUAGE names the language). The windows,
// their access keys, the error box, the cleaned total, the help, and the command line of the real
// programs, each looked up in a table of what the language shows.
#include "setupwindows.h"

#include <cleaner/formfixture.h>
#include <cleaner/runs/resultmodel.h>
#include <cleaner/window/statusbar.h>
#include <cleaner/window/taddext.h>

#include <host/fs/files.h>
#include <host/fs/paths.h>
#include <host/language/language.h>
#include <host/window/help.h>

#include <support/processes.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QTableView>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>

#include <filesystem>
#include <map>

namespace formtest {
namespace {

// The programs load their translations first thing; so does this test, once its application
// object exists.
class UserLanguage : public ::testing::Environment {
public:
    // Runs once before the first test, so every window built below, including those that
    // forEachSetupWindow builds, already shows the translated texts.
    void SetUp() override { host::useUserLanguage(); }
};
// googletest takes ownership of the environment; the pointer is kept only so that the registration
// can run as a namespace-scope initializer.
[[maybe_unused]] const auto* const kUserLanguage =
    ::testing::AddGlobalTestEnvironment(new UserLanguage);

// A text as each language shows it; `source` where the source texts, which the C locale shows,
// have other words than English.
struct Shown {
    // The three languages are required for every entry; only the source text may be left out.
    const char* en;
    const char* de;
    const char* fr;
    // When left null, the C-locale run expects the English text, as inLanguage falls back to `en`.
    const char* source = nullptr;
};

// Empty when the variable is unset, which marks the run in the source texts.
std::string language() {
    return qEnvironmentVariable("NIMBREL_TEST_LANGUAGE").toStdString();
}

// The text of the language this run is in, as UTF-8 ("\u00a0" is the no-break space that French
// puts before its colons and units).
std::string inLanguage(const Shown& shown) {
    // For example, NIMBREL_TEST_LANGUAGE=fr picks `fr`, and an empty name with `source` set picks
    // `source`. An empty name without `source` picks `en`, as does any other name.
    const std::string l = language();
    if (l.empty() && shown.source)
        return shown.source;
    return l == "de" ? shown.de : l == "fr" ? shown.fr : shown.en;
}

// fromStdString reads the bytes as UTF-8, so the no-break spaces and umlauts compare equal to the
// translated QStrings.
QString qInLanguage(const Shown& shown) {
    return QString::fromStdString(inLanguage(shown));
}

using LanguageTest = FormTest;

TEST_F(LanguageTest, TheWindowsOfBothProgramsSpeakTheLanguageTheyAreStartedIn) {
    // Stops here when the loaded language is not the one the run was started in, since every
    // comparison below would then fail for the wrong reason.
    ASSERT_EQ(host::userLanguage().toStdString(), language());
    TSForm& f = start();
    // Built but never shown; only its label and button texts are read.
    nimbrel::TAddExt addExt;
    // Each text is read when the table is built, after both windows exist, so it is what the
    // window holds before any user action.
    const struct {
        const char* where;
        QString text;
        Shown shown;
    } cases[] = {
        {"Exit page", f.PageControl1->tabText(3), {"&Exit", "&Beenden", "&Quitter"}},
        {"bCleanNow", f.bCleanNow->text(), {"Clean now!", "Bereinigen!", "Nettoyer\u00a0!"}},
        {"CheckBox1",
         f.CheckBox1->text(),
         {"&Temporary folder", "&Temporärer Ordner", "Dossier &temporaire",
          "Windows &Temp directory"}},
        {"CheckBox3 hint",
         f.CheckBox3->toolTip(),
         {"Check to empty the web browser's cache",
          "Ankreuzen, um den Cache des Webbrowsers zu leeren",
          "Cocher pour vider le cache du navigateur web",
          "Check to clean Internet Explorer cache"}},
        {"CheckBoot",
         f.CheckBoot->text(),
         {"Clean at login", "Bei Anmeldung bereinigen", "Nettoyer au démarrage",
          "Clean on Windows startup"}},
        {"bClearAll hint",
         f.bClearAll->toolTip(),
         {"Clear all selections", "Alle Häkchen entfernen", "Décocher tous les fichiers",
          "Cleat all selection"}},
        {"GroupBox2 title",
         f.GroupBox2->title(),
         {"User added directories", "Eigene Ordner", "Dossiers ajoutés"}},
        {"Edit1 hint",
         f.Edit1->toolTip(),
         {"Type directory name here", "Hier den Pfad des Ordners eingeben",
          "Saisir ici le chemin du dossier"}},
        {"bScan", f.bScan->text(), {" Scan ", " Suchen ", " Analyser "}},
        {"result list header",
         f.ListFilesModel
             ->headerData(nimbrel::ResultModel::SizeColumn, Qt::Horizontal, Qt::DisplayRole)
             .toString(),
         {"Size (KB)", "Größe (KB)", "Taille (Ko)"}},
        {"Button6", f.Button6->text(), {"Help", "Hilfe", "Aide"}},
        {"new-type dialog",
         addExt.Label1->text(),
         {"Enter new file type (e.g. *.old):", "Neuer Dateityp (z.\u00a0B. *.PIF):",
          "Nouveau type de fichier (p.\u00a0ex. *.PIF)\u00a0:",
          "Enter new file type (eg. *.PIF):"}},
        {"new-type dialog's button", addExt.Button1->text(), {"OK", "OK", "OK", "Ok"}},
        // What a screen reader says of the controls that have no caption.
        {"ListBox1's name",
         f.ListBox1->accessibleName(),
         {"Your directories", "Eigene Ordner", "Vos dossiers"}},
        {"Edit1's name",
         f.Edit1->accessibleName(),
         {"Directory path", "Pfad des Ordners", "Chemin du dossier"}},
        {"Button4's name", f.Button4->accessibleName(), {"Browse", "Durchsuchen", "Parcourir"}},
        {"cExt's name",
         f.cExt->accessibleName(),
         {"File types", "Dateitypen", "Types de fichiers"}},
        {"ListFiles's name",
         f.ListFiles->accessibleName(),
         {"Found files", "Gefundene Dateien", "Fichiers trouvés"}},
        {"ProgressBar2's name",
         f.ProgressBar2->accessibleName(),
         {"Deletion progress", "Fortschritt des Löschens", "Progression de la suppression"}},
        {"Scan tab's hint",
         f.PageControl1->tabToolTip(1),
         {"Find junk files on the drives and delete them",
          "Unnötige Dateien auf den Laufwerken finden und löschen",
          "Trouver les fichiers inutiles sur les lecteurs et les supprimer"}},
        // Qt's own texts, such as the folder browser's buttons, in the same language.
        {"Qt's Cancel",
         QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(),
         {"Cancel", "Abbrechen", "Annuler"}},
    };
    // `where` names the failing entry, because the compared strings alone do not say which control
    // they came from.
    for (const auto& c : cases)
        EXPECT_EQ(c.text, qInLanguage(c.shown)) << c.where;

    // Keyed by the window's objectName, or by objectName plus ".ButtonNo" or ".Edit1" for the
    // control, as in the table below.
    std::map<std::string, QString> setup;
    testsupport::forEachSetupWindow([&](QWidget* window) {
        setup[window->objectName().toStdString()] = window->windowTitle();
        // A window without that child adds no key. operator[] at the comparison below then yields
        // an empty QString, so a table entry whose control is missing fails instead of being
        // skipped.
        if (auto* no = window->findChild<QAbstractButton*>(QStringLiteral("ButtonNo")))
            setup[window->objectName().toStdString() + ".ButtonNo"] = no->text();
        if (auto* edit = window->findChild<QWidget*>(QStringLiteral("Edit1")))
            setup[window->objectName().toStdString() + ".Edit1"] = edit->accessibleName();
    });
    // Gives no source texts, so the C-locale run expects the English ones.
    const std::map<std::string, Shown> setupShown = {
        {"FormLicense",
         {"Nimbrel 3.0 License Agreement", "Nimbrel 3.0 – Lizenzvereinbarung",
          "Nimbrel 3.0 – Contrat de licence"}},
        {"FormLicense.ButtonNo", {"No", "Nein", "Non"}},
        {"FormSetup",
         {"Nimbrel 3.0 Setup", "Nimbrel 3.0 – Installation", "Installation de Nimbrel 3.0"}},
        {"FormSetup.ButtonNo", {"Abort", "Abbrechen", "Annuler"}},
        {"FormSetup.Edit1", {"Destination folder", "Zielordner", "Dossier de destination"}},
        {"FormUninstall",
         {"Uninstall Nimbrel 3.0", "Nimbrel 3.0 deinstallieren", "Désinstaller Nimbrel 3.0"}},
        {"FormUninstall.ButtonNo", {"No", "Nein", "Non"}},
    };
    // Walks the expected table, not `setup`, so a window that forEachSetupWindow did not visit
    // still fails on its empty title.
    for (const auto& [where, shown] : setupShown)
        EXPECT_EQ(setup[where], qInLanguage(shown)) << where;
}

// The access keys (the letters after "&") of every button, check box and page of a window.
std::multimap<QString, QString> accessKeys(QWidget* window) {
    // Sorted by key, so captions that share an access key sit next to each other.
    std::multimap<QString, QString> keys;
    auto add = [&](const QString& caption) {
        // mnemonic() yields Alt plus the letter after a single "&"; a caption without one, or with
        // only "&&", gives an empty sequence and adds nothing.
        const QKeySequence key = QKeySequence::mnemonic(caption);
        if (!key.isEmpty())
            keys.emplace(key.toString(), caption);
    };
    // findChildren searches the whole tree, so buttons on tab pages that are not current are
    // counted too.
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
        add(b->text());
    // Page captions are added as well, because their keys compete with the buttons' keys in the
    // same window.
    for (const QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i)
            add(tabs->tabText(i));
    }
    return keys;
}

TEST_F(LanguageTest, NoTwoControlsOfAWindowShareAnAccessKey) {
    TSForm& f = start();
    nimbrel::TAddExt addExt;
    // The main window goes first; the count check on `front()` below relies on that order.
    std::vector<std::pair<QString, std::multimap<QString, QString>>> windows = {
        {QStringLiteral("main window"), accessKeys(&f)},
        {QStringLiteral("new-type dialog"), accessKeys(&addExt)}};
    testsupport::forEachSetupWindow(
        [&](QWidget* window) { windows.emplace_back(window->objectName(), accessKeys(window)); });
    // The main window's captions carry keys in every language: a translation that dropped its
    // "&" would show here.
    EXPECT_EQ(windows.front().second.size(), 9u);
    // Sorting brings equal keys together, so comparing each entry with its neighbour finds every
    // shared key. Three captions on one key are reported as two pairs.
    for (const auto& [window, keys] : windows) {
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            const auto next = std::next(it);
            if (next != keys.end() && next->first == it->first)
                ADD_FAILURE() << window.toStdString() << ": " << it->second.toStdString() << " and "
                              << next->second.toStdString() << " share " << it->first.toStdString();
        }
    }
}

TEST_F(LanguageTest, APlatformErrorShowsInTheLanguage) {
    completeKey();
    // Lists a folder the sandbox never creates, in the "\r\n" lines the list file uses, so
    // cleaning it raises the platform's file-not-found error.
    sb.writeFile("prog/nb.ini", sb.path("gone") + "\r\n");
    TSForm& f = start();
    click(f.bCleanNow);
    // Exactly one error box, caught by the fixture's hook; the path before ": " stays as given and
    // only the reason is translated.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].caption, "Nimbrel");
    EXPECT_EQ(errors[0].text, QString::fromStdString(sb.path("gone") + ": ") +
                                  qInLanguage({"File not found.", "Datei nicht gefunden.",
                                               "Fichier introuvable."}));
}

TEST_F(LanguageTest, TheCleanedTotalTakesTheLanguagesUnitAndTheLocalesDecimalSeparator) {
    // The source run forces the C locale to get "." and the English unit. The other runs keep
    // their LANG but need that locale compiled.
    if (language().empty()) {
        // English in the C locale; the other runs use the locale they were started with.
        testsupport::ScopedEnv lcAll("LC_ALL", "C");
        completeKey({}, 1999);
        EXPECT_EQ(start({}, false).StatusBar1->panelText(1), "1.9MB");
        return;
    }
    const std::string locales = sb.path("locales");
    std::filesystem::create_directories(locales);
    // Takes the locale name from LANG, for example "de_DE.UTF-8".
    const std::string locale = qEnvironmentVariable("LANG").toStdString(); // de_DE.UTF-8
    // Compiles "de_DE" with the UTF-8 charmap into the sandbox. A non-empty reason means
    // compilation failed, and the test is skipped rather than failed.
    if (const std::string why = testsupport::compileLocale(
            locales, locale.substr(0, locale.find('.')).c_str(), "UTF-8", locale.c_str());
        !why.empty())
        GTEST_SKIP() << "no " << locale << " locale to test with: " << why;
    // Makes the C library look for locales in the sandbox directory while this scope lasts.
    testsupport::ScopedEnv locpath("LOCPATH", locales.c_str());
    completeKey({}, 1999);
    EXPECT_EQ(start({}, false).StatusBar1->panelText(1),
              qInLanguage({"1.9MB", "1,9\u00a0MB", "1,9\u00a0Mo"}));
}

TEST_F(LanguageTest, TheHelpOpensInTheLanguage) {
    std::vector<host::HelpRequest> requests;
    // Records each help request instead of opening help, so the file asked for can be checked.
    host::setHelpHook([&](const host::HelpRequest& r) { requests.push_back(r); });
    TSForm& f = start();
    click(f.Button6);
    // Removed before the ASSERTs, so a failing one cannot leave the hook holding a reference to
    // `requests` after it is destroyed.
    host::setHelpHook({});
    ASSERT_EQ(requests.size(), 1u);
    const std::string helpFile = requests[0].helpFile;
    // The source run asks for the help file beside the program; the others ask for a resource such
    // as ":/help/de/Nimbrel.hlp".
    if (language().empty())
        EXPECT_EQ(helpFile, host::helpFileFor(host::programDirectory()));
    else
        EXPECT_EQ(helpFile, ":/help/" + language() + "/Nimbrel.hlp");

    // The topics window reads it, with its contents file beside it, and so does a pop-up topic.
    QWidget* topics = host::showHelpTopics(&f, helpFile);
    ASSERT_NE(topics, nullptr);
    EXPECT_EQ(topics->windowTitle(),
              qInLanguage({"Nimbrel Help", "Nimbrel-Hilfe", "Aide de Nimbrel"}));
    const auto* text = topics->findChild<QTextBrowser*>(QStringLiteral("HelpText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().contains(
        qInLanguage({"Nimbrel frees disk space", "Nimbrel gibt Speicherplatz frei",
                     "Nimbrel libère de l'espace disque"})));
    // It names the controls as the window does.
    EXPECT_TRUE(text->toPlainText().contains(f.CheckBoot->text()))
        << text->toPlainText().toStdString();
    // Closed so that it stays out of the top-level widgets searched for the pop-up below.
    topics->close();

    // Asks for the context help of one control, which shows its topic in a top-level pop-up.
    f.showContextHelp(f.bCleanNow);
    // The lambda is called at once. It returns the first visible top-level widget named
    // "HelpPopup", or null when none is shown or it is not a QLabel, and the ASSERT below then
    // stops the test.
    const auto* popup = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("HelpPopup") && w->isVisible())
                return qobject_cast<QLabel*>(w);
        return static_cast<QLabel*>(nullptr);
    }();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->text().contains(
        qInLanguage({"Cleaning and scanning", "Bereinigen und Suchen", "Nettoyer et analyser"})))
        << popup->text().toStdString();
}

// The real programs, started in the language of this run.
TEST(LanguageCommandLine, SummariesHelpAndErrorsSpeakTheLanguageTheDataLinesDoNot) {
    testsupport::Sandbox sb;
    sb.makeDirs("app");
    const std::string program = sb.path("app/Nimbrel");
    // The built program is copied so that it runs from a directory inside the sandbox.
    std::filesystem::copy_file(NIMBREL_PROGRAM, program);
    // A single 2048-byte file, which the scan reports as 2 on its data line.
    sb.writeFileOfSize("found/a.tmp", 2048);

    // Runs without a display in the sandbox root; data lines go to stdout and the summary to
    // stderr.
    const auto scan =
        testsupport::runWithoutDisplay(program, {"--scan", sb.path("found")}, sb.root());
    EXPECT_EQ(scan.status, 0) << scan.err;
    // The data line is the same in every language: the size, a tab and the path.
    EXPECT_EQ(scan.out, "2\t" + sb.path("found/a.tmp") + "\n");
    // Only the summary is translated; the source text says "1 files" even for one file.
    EXPECT_EQ(scan.err, inLanguage({"Found: 2KB in 1 file\n", "Gefunden: 2 KB in 1 Datei\n",
                                    "Trouvé : 2 Ko dans 1 fichier\n", "Found: 2KB in 1 files\n"}));

    const auto missing =
        testsupport::runWithoutDisplay(program, {"--scan", sb.path("gone")}, sb.root());
    // A scan of a missing path exits with 1 and prefixes the translated reason with the program
    // name and the path.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "Nimbrel: " + sb.path("gone") + ": " +
                  inLanguage({"File not found.", "Datei nicht gefunden.", "Fichier introuvable."}) +
                  "\n");

    const auto bad = testsupport::runProgram(program, {"--bogus"});
    // An unknown option exits with 2 and adds the translated hint line.
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, inLanguage({"Nimbrel: unknown option '--bogus'\n"
                                   "Try 'Nimbrel --help' for more information.\n",
                                   "Nimbrel: unbekannte Option »--bogus«\n"
                                   "»Nimbrel --help« liefert weitere Informationen.\n",
                                   "Nimbrel: option inconnue « --bogus »\n"
                                   "Saisissez « Nimbrel --help » pour plus d'informations.\n"}));

    const auto help = testsupport::runProgram(program, {"--help"});
    EXPECT_EQ(help.status, 0);
    // Only the first line of the usage text and one option line are compared, so other help lines
    // can change without breaking this.
    EXPECT_EQ(
        help.out.substr(0, help.out.find('\n')),
        inLanguage({"Usage: Nimbrel [auto]", "Aufruf: Nimbrel [auto]", "Usage : Nimbrel [auto]"}));
    EXPECT_NE(
        help.out.find(inLanguage({"  -h, --help            show this help and end\n",
                                  "  -h, --help            diese Hilfe anzeigen und beenden\n",
                                  "  -h, --help            afficher cette aide et terminer\n"})),
        std::string::npos)
        << help.out;

    const auto window = testsupport::runWithoutDisplay(program, {}, sb.root());
    EXPECT_EQ(window.status, 1);
    // Compared only up to the first '(', so whatever follows it is not checked.
    EXPECT_EQ(window.err.substr(0, window.err.find('(')),
              inLanguage({"Nimbrel: no display found ", "Nimbrel: keine Anzeige gefunden ",
                          "Nimbrel: aucun affichage trouvé "}));

    const auto setup = testsupport::runProgram(NIMBREL_SETUP, {"--help"});
    EXPECT_EQ(setup.status, 0);
    // Compares up to the first ASCII space. French "Usage : ..." therefore gives "Usage" without
    // its colon, while English and German keep theirs.
    EXPECT_EQ(setup.out.substr(0, setup.out.find(' ')), inLanguage({"Usage:", "Aufruf:", "Usage"}));
}

} // namespace
} // namespace formtest
