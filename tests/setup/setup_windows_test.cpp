// The setup windows on the offscreen platform: layout, start-up by mode, the licence text, the
// default destination, Browse, and which buttons and close boxes end the program.
#include "setupfixture.h"

#include <setup/window/setupapp.h>
#include <setup/window/tformlicense.h>
#include <setup/window/tformsetup.h>
#include <setup/window/tformuninstall.h>

#include <host/registry/registry.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <vector>

#include <unistd.h>

using namespace nimbrel::setup;
using setuptest::ErrorBoxes;
using setuptest::FolderAnswer;
using setuptest::QuitSpy;

namespace {

// A sandbox whose current directory is a folder holding a licence text.
class SetupWindowTest : public ::testing::Test {
protected:
    // Each test gets a dist folder holding a two-line CRLF licence, made the current directory.
    // ASSERT_EQ on chdir's result ends the test if the change fails.
    void SetUp() override {
        sandbox.writeFile("dist/License.txt", "Line one\r\nLine two\r\n");
        ASSERT_EQ(chdir(sandbox.path("dist").c_str()), 0);
    }
    testsupport::Sandbox sandbox;
    // Collects the texts and captions of error boxes shown during the test. Most tests expect its
    // texts to stay empty.
    ErrorBoxes boxes;
};

// Gives the text of a button or label and an empty string for any other kind of widget or a
// missing child, since qobject_cast of a null pointer gives null.
QString childText(QWidget* form, const char* name) {
    auto* w = form->findChild<QWidget*>(QString::fromLatin1(name));
    if (auto* b = qobject_cast<QPushButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    return {};
}

// toPlainText joins the memo's lines with "\n", so the CRLF licence reads back as "Line one\nLine
// two".
std::string memoText(TFormLicense* form) {
    return form->Memo1->toPlainText().toStdString();
}

} // namespace

TEST_F(SetupWindowTest, WindowsHaveTheirCaptionsSizesAndControls) {
    SetupWindows installer(sandbox.path("dist/Setup.exe"));
    SetupWindows uninstaller(sandbox.path("NBUnInst.exe"));
    struct Control {
        const char* name;
        QString text;
        // Position and size within the window's client area, as x, y, width, height.
        QRect geometry;
        bool autoSize = false; // a label as wide as its text: only the corner is fixed
    };
    const struct {
        QWidget* form;
        const char* formName;
        QString caption;
        QSize client;
        std::vector<Control> controls;
    } forms[] = {
        {installer.formLicense(),
         "FormLicense",
         "Nimbrel 3.0 License Agreement",
         {350, 305},
         {{"Label1",
           "Welcome to Nimbrel setup. This program will install Nimbrel 3.0 on your system. ",
           {52, 12, 286, 33}},
          {"Label2", "Do you agree with terms of this license agreement?", {8, 256, 240, 13}, true},
          {"ButtonYes", "Yes", {216, 276, 60, 20}},
          {"ButtonNo", "No", {280, 276, 60, 20}},
          {"Memo1", "", {8, 52, 333, 197}},
          {"Image1", "", {8, 8, 32, 32}}}},
        {installer.formSetup(),
         "FormSetup",
         "Nimbrel 3.0 Setup",
         {328, 82},
         {{"Label1", "Choose destination folder:", {8, 8, 122, 13}, true},
          {"Edit1", "", {8, 24, 249, 21}},
          {"Button1", "Browse", {260, 24, 60, 21}},
          {"ButtonYes", "Install", {196, 54, 60, 20}},
          {"ButtonNo", "Abort", {261, 54, 60, 20}}}},
        {uninstaller.formUninstall(),
         "FormUninstall",
         "Uninstall Nimbrel 3.0",
         {285, 60},
         {{"Label1", "Do you wish to uninstall Nimbrel from your computer?", {8, 8, 267, 13}, true},
          {"ButtonYes", "Yes", {152, 32, 60, 20}},
          {"ButtonNo", "No", {216, 32, 60, 20}}}},
    };
    for (const auto& f : forms) {
        // ASSERT before the form is used below; the trace names the form in later failures.
        ASSERT_NE(f.form, nullptr) << f.formName;
        SCOPED_TRACE(f.formName);
        EXPECT_EQ(f.form->objectName(), QString::fromLatin1(f.formName));
        EXPECT_EQ(f.form->windowTitle(), f.caption);
        EXPECT_EQ(f.form->size(), f.client);
        // Minimum, maximum and current size all equal, so the window cannot be resized.
        EXPECT_EQ(f.form->minimumSize(), f.client); // fixed border
        EXPECT_EQ(f.form->maximumSize(), f.client);
        const auto flags = f.form->windowFlags();
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(f.form->font().pixelSize(), 11);
        for (const auto& c : f.controls) {
            auto* w = f.form->findChild<QWidget*>(QString::fromLatin1(c.name));
            ASSERT_NE(w, nullptr) << c.name;
            // QRect::right() is left + width − 1, so the check lets the label reach the last pixel
            // column of the client area but not beyond.
            if (c.autoSize) {
                // The whole text shows, inside the window.
                EXPECT_EQ(w->pos(), c.geometry.topLeft()) << c.name;
                EXPECT_GE(w->width(), w->sizeHint().width()) << c.name;
                EXPECT_LE(w->geometry().right(), f.client.width()) << c.name;
            } else {
                EXPECT_EQ(w->geometry(), c.geometry) << c.name;
            }
            // An empty expected text skips the comparison, as for Memo1, Image1 and Edit1, whose
            // text is not a caption.
            if (!c.text.isEmpty()) {
                EXPECT_EQ(childText(f.form, c.name), c.text) << c.name;
            }
        }
    }
    EXPECT_TRUE(installer.formLicense()->Memo1->isReadOnly());
    // Default buttons are what Return presses. EnterPressesTheDefaultButton checks this on the
    // licence window.
    EXPECT_TRUE(installer.formLicense()->ButtonYes->isDefault());
    EXPECT_TRUE(installer.formSetup()->ButtonYes->isDefault());
    EXPECT_TRUE(uninstaller.formUninstall()->ButtonYes->isDefault());
    // Joining with '|' prints every unexpected error text in one failure message.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
}

TEST_F(SetupWindowTest, ModeSelectsTheWindowsAndOnlyTheMainOneIsShown) {
    const struct {
        const char* path;
        bool installer;
    } cases[] = {
        {"/any/where/Setup.exe", true},
        {"/any/where/setup.exe", true},
        {"/home/u/.local/bin/NBUnInst.exe", false},
        {"/home/u/setup/NBUnInst.exe", false},
        {"/home/u/setup/install.exe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SetupWindows windows(c.path);
        EXPECT_EQ(windows.installerMode(), c.installer);
        // In installer mode both installer forms exist at once, with the licence form as the main
        // window. The setup form is made, but hidden until the licence is accepted.
        if (c.installer) {
            ASSERT_NE(windows.formLicense(), nullptr);
            ASSERT_NE(windows.formSetup(), nullptr);
            EXPECT_EQ(windows.mainWindow(), windows.formLicense());
            EXPECT_EQ(windows.formUninstall(), nullptr);
            // The setup window's creation step has run although it is not shown.
            EXPECT_FALSE(windows.formSetup()->Edit1->text().isEmpty());
            windows.mainWindow()->show();
            EXPECT_TRUE(windows.formLicense()->isVisible());
            EXPECT_FALSE(windows.formSetup()->isVisible());
        } else {
            ASSERT_NE(windows.formUninstall(), nullptr);
            EXPECT_EQ(windows.mainWindow(), windows.formUninstall());
            EXPECT_EQ(windows.formLicense(), nullptr);
            EXPECT_EQ(windows.formSetup(), nullptr);
        }
    }
}

TEST_F(SetupWindowTest, LicenceIsFoundInSetupsFolderWhateverTheCaseOfItsName) {
    const struct {
        const char* name;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"license.txt", "a\nb\n", "a\nb"},
        {"License.txt", "Line one\r\nLine two\r\n", "Line one\nLine two"},
        {"LICENSE.TXT", "x\ry", "x\ny"},
        {"LiCeNsE.tXt", "", ""},
    };
    // Started from elsewhere: the current directory holds a licence of its own.
    sandbox.writeFile("elsewhere/license.txt", "not this one");
    // The current directory now holds a decoy licence. If it were read, the memo would show "not
    // this one" instead of the case's text.
    ASSERT_EQ(chdir(sandbox.path("elsewhere").c_str()), 0);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so only one licence file of any case exists where the
        // form looks.
        const std::string folder = "case" + std::to_string(++n);
        sandbox.writeFile(folder + "/" + c.name, c.bytes);
        // The folder is passed with a trailing "/". From the cases, "a\nb\n" shows as "a\nb" (a
        // final line end adds no empty line), "x\ry" shows as "x\ny", and an empty file gives an
        // empty memo with no error box.
        TFormLicense form(sandbox.path(folder) + "/");
        EXPECT_EQ(memoText(&form), c.shown);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    }
}

// How many lines of the box each line of the text takes, as drawn.
std::vector<int> drawnLines(QPlainTextEdit* memo) {
    std::vector<int> counts;
    QTextDocument* document = memo->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // blockBoundingRect forces the block to be laid out, so lineCount below reflects the box's
        // real width. A count above one means the text line was wrapped.
        document->documentLayout()->blockBoundingRect(block); // lays the block out
        counts.push_back(block.layout()->lineCount());
    }
    return counts;
}

// A licence its author broke into lines shows them as written, each on one line of the box
// (a horizontal scroll bar reaches the end of the wider ones), never wrapped a second time by
// the box; a text with longer lines (a paragraph a line) wraps to the box.
TEST_F(SetupWindowTest, LicenceLinesShowAsWrittenAndLongLinesWrapToTheBox) {
    // Lines of 80 characters, the longest a text broken into lines has.
    std::string line80 =
        "Permission is hereby granted, free of charge, to any person obtaining a copy";
    // resize makes the line exactly 80 characters, padding the sentence with dots, so the test
    // does not depend on the sentence's length.
    line80.resize(80, '.');
    std::string accented;
    for (int i = 0; i < 80; ++i)
        accented += "\xc3\xa9"; // é: 80 characters in 160 bytes
    // 400 characters cannot fit the box's width, so these lines must wrap.
    const std::string paragraph(400, 'w');
    const struct {
        const char* what;
        std::string text;
        bool asWritten;
    } cases[] = {
        {"broken at 80 characters", line80 + "\n" + line80 + "\n\n" + line80 + "\n", true},
        {"broken at 80 characters of two bytes", accented + "\n" + accented + "\n", true},
        {"a paragraph a line", paragraph + "\n\n" + paragraph + "\n", false},
        {"one line of 81 characters among shorter ones",
         line80 + "\n" + line80 + "x\n" + line80 + "\n", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = "case" + std::to_string(++n);
        sandbox.writeFile(folder + "/license.txt", c.text);
        TFormLicense form(sandbox.path(folder) + "/");
        // The form is shown and its events handled so the memo has its final width and scroll bar
        // state before being measured.
        form.show();
        QCoreApplication::processEvents();
        const std::vector<int> lines = drawnLines(form.Memo1);
        const bool eachOnOneLine = std::ranges::all_of(lines, [](int count) { return count == 1; });
        EXPECT_EQ(eachOnOneLine, c.asWritten) << testing::PrintToString(lines);
        // As written, the wider lines are reached by scrolling; wrapped, nothing is wider.
        EXPECT_EQ(form.Memo1->horizontalScrollBar()->maximum() > 0, c.asWritten);
        // The scroll bar is both needed and visible only when lines are kept as written.
        EXPECT_EQ(form.Memo1->horizontalScrollBar()->isVisible(), c.asWritten);
    }
}

TEST_F(SetupWindowTest, MissingLicenceShowsTheOpenErrorAndTheWindowStillWorks) {
    ASSERT_EQ(unlink(sandbox.path("dist/License.txt").c_str()), 0);
    QuitSpy quit;
    SetupWindows windows(sandbox.path("dist/Setup.exe"));
    // The error names "license.txt" in lower case, although the deleted file was "License.txt".
    // Exactly one box appears, with the caption below.
    ASSERT_EQ(boxes.texts, QStringList{"Cannot open file license.txt."});
    EXPECT_EQ(boxes.captions, QStringList{"Nimbrel Setup"});
    EXPECT_EQ(memoText(windows.formLicense()), "");
    // Even with no licence text, Yes still opens the setup window, and no quit is requested.
    QTest::mouseClick(windows.formLicense()->ButtonYes, Qt::LeftButton);
    EXPECT_TRUE(windows.formSetup()->isVisible());
    EXPECT_EQ(quit.requests(), 0);
}

TEST_F(SetupWindowTest, LicenceYesOpensTheSetupWindowAndLeavesWithoutEndingTheProgram) {
    QuitSpy quit;
    SetupWindows windows(sandbox.path("dist/Setup.exe"));
    windows.mainWindow()->show();
    QPointer<TFormLicense> licence = windows.formLicense();
    EXPECT_EQ(memoText(licence), "Line one\nLine two");
    QTest::mouseClick(licence->ButtonYes, Qt::LeftButton);
    EXPECT_TRUE(windows.formSetup()->isVisible());
    // Running the posted deferred deletions shows that Yes left the licence form scheduled for
    // deletion rather than deleted at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(licence.isNull());
    // Leaving the licence form through Yes asks for no quit, unlike its No button and close box in
    // NoAbortAndCloseBoxesEndTheProgram.
    EXPECT_EQ(quit.requests(), 0);
}

TEST_F(SetupWindowTest, EnterPressesTheDefaultButton) {
    SetupWindows windows(sandbox.path("dist/Setup.exe"));
    windows.mainWindow()->show();
    QPointer<TFormLicense> licence = windows.formLicense();
    // With focus in the read-only licence box, Return still reaches the default Yes button and
    // opens the setup window.
    licence->Memo1->setFocus();
    QTest::keyClick(licence, Qt::Key_Return);
    EXPECT_TRUE(windows.formSetup()->isVisible());
}

TEST_F(SetupWindowTest, NoAbortAndCloseBoxesEndTheProgram) {
    const struct {
        const char* what;
        std::function<void(SetupWindows&)> act;
    } cases[] = {
        {"licence No",
         [](SetupWindows& w) { QTest::mouseClick(w.formLicense()->ButtonNo, Qt::LeftButton); }},
        {"licence close box", [](SetupWindows& w) { w.formLicense()->close(); }},
        {"setup Abort",
         [](SetupWindows& w) { QTest::mouseClick(w.formSetup()->ButtonNo, Qt::LeftButton); }},
        {"setup close box",
         [](SetupWindows& w) {
             // The setup form is hidden at start, so it is shown first for close() to act as its
             // close box.
             w.formSetup()->show();
             w.formSetup()->close();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuitSpy quit;
        // A fresh SetupWindows for each case, so every action starts from the licence window and
        // each must give exactly one quit request.
        SetupWindows windows(sandbox.path("dist/Setup.exe"));
        windows.mainWindow()->show();
        c.act(windows);
        EXPECT_EQ(quit.requests(), 1);
    }
    // Nothing was installed by any of them.
    EXPECT_FALSE(sandbox.exists("home/.local/opt/Nimbrel"));
    host::Registry reg(host::RootKey::LocalMachine);
    EXPECT_FALSE(reg.openKey("\\Software\\Brelund\\Nimbrel", false));
}

// The folder is the ProgramFilesDir value plus "/Nimbrel", with no separator check. "/" gives
// "//Nimbrel", and a missing value or key gives "/Nimbrel". A non-string value leaves the field
// empty and shows one error box.
TEST_F(SetupWindowTest, DefaultDestinationComesFromProgramFilesDir) {
    const std::string seeded = sandbox.path("home/.local/opt/Nimbrel");
    const struct {
        const char* what;
        std::function<void(host::Registry&)> prepare;
        std::string edit1;
        QString error;
    } cases[] = {
        {"seeded", [](host::Registry&) {}, seeded, {}},
        {"another folder",
         [](host::Registry& r) { r.writeString("ProgramFilesDir", "/srv/Program Files"); },
         "/srv/Program Files/Nimbrel",
         {}},
        {"trailing separator",
         [](host::Registry& r) { r.writeString("ProgramFilesDir", "/"); },
         "//Nimbrel",
         {}},
        {"value missing",
         [](host::Registry& r) { r.deleteValue("ProgramFilesDir"); },
         "/Nimbrel",
         {}},
        {"key missing",
         [](host::Registry& r) { r.deleteKey("\\Software\\Microsoft\\Windows\\CurrentVersion"); },
         "/Nimbrel",
         {}},
        {"not a string", [](host::Registry& r) { r.writeInteger("ProgramFilesDir", 7); }, "",
         "Invalid data type for 'ProgramFilesDir'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case so every case's expected errors are compared alone.
        boxes.texts.clear();
        {
            host::Registry reg(host::RootKey::LocalMachine);
            ASSERT_TRUE(reg.openKey("\\Software\\Microsoft\\Windows\\CurrentVersion", true));
            // Every case starts from the seeded value, then prepare changes or removes it.
            reg.writeString("ProgramFilesDir", sandbox.path("home/.local/opt"));
            c.prepare(reg);
        }
        TFormSetup form(sandbox.path("dist/"));
        EXPECT_EQ(form.Edit1->text().toStdString(), c.edit1);
        // For these ASCII values the stored bytes must match the displayed text.
        EXPECT_EQ(form.edit1Bytes(), c.edit1);
        EXPECT_EQ(boxes.texts, c.error.isEmpty() ? QStringList{} : QStringList{c.error});
    }
}

TEST_F(SetupWindowTest, BrowseAppendsTheProgramFolderToThePickedOne) {
    const struct {
        std::optional<std::string> picked;
        std::string edit1;
    } cases[] = {
        {"/srv/Tools", "/srv/Tools/Nimbrel"},
        {"/", "//Nimbrel"},
        {"/srv/caf\xe9", "/srv/caf\xe9/Nimbrel"}, // not UTF-8: kept byte for byte
        {std::nullopt, "/typed/by/hand"},
    };
    for (const auto& c : cases) {
        TFormSetup form(sandbox.path("dist/"));
        form.Edit1->setText("/typed/by/hand");
        // Answers the folder dialog with picked, or with no choice for nullopt, and records the
        // titles the dialog was opened with.
        FolderAnswer answer(c.picked);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        EXPECT_EQ(answer.titles, QStringList{"Select destination folder"});
        // A chosen folder gets "/Nimbrel" appended as it is, so "/" gives "//Nimbrel". No choice
        // leaves the hand-typed text untouched.
        EXPECT_EQ(form.edit1Bytes(), c.edit1);
    }
}
