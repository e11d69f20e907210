// The edit boxes of both programs take typed characters only: an Alt chord is an accelerator.
// It presses the enabled button whose mnemonic it is and otherwise does nothing; its letter
// never lands in the edit. Driven by keys on the real windows.
#include <cleaner/formfixture.h>

#include <cleaner/window/taddext.h>

#include <setup/window/tformsetup.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using formtest::TSForm;
using nimbrel::TAddExt;

class EditKeys : public formtest::FormTest {
protected:
    void TearDown() override {
        EXPECT_TRUE(errors.empty());
        FormTest::TearDown();
    }

    // Shows the window, makes it the active one and gives `edit` the focus with `text` in it,
    // typed key by key.
    static void typeInto(QWidget* window, QLineEdit* edit, const char* text) {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
};

TEST_F(EditKeys, AltChordsInTheDirectoryEditAreAcceleratorsOnly) {
    TSForm& form = start({}, false);
    form.PageControl1->setCurrentWidget(form.TabClean);

    // The run seen on the real window: Save still disabled, Alt+S, then Enter.
    typeInto(&form, form.Edit1, "/data/doc");
    ASSERT_FALSE(form.Button3->isEnabled());
    QTest::keyClick(form.Edit1, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(form.Edit1->text(), "/data/doc");
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    EXPECT_EQ(shown(), std::vector<std::string>{"/data/doc"});

    // Add disabled: its chord adds no letter, so Add stays disabled.
    typeInto(&form, form.Edit1, "ab");
    QTest::keyClick(form.Edit1, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(form.Edit1->text(), "ab");
    EXPECT_FALSE(form.Button1->isEnabled());

    // A letter that is no button's mnemonic does nothing either.
    for (const Qt::Key key : {Qt::Key_Q, Qt::Key_X, Qt::Key_1}) {
        QTest::keyClick(form.Edit1, key, Qt::AltModifier);
        QTest::keyClick(form.Edit1, key, Qt::AltModifier | Qt::ShiftModifier);
    }
    EXPECT_EQ(form.Edit1->text(), "ab");

    // With Add enabled, Alt+A presses it: the typed folder is added, the edit emptied.
    typeInto(&form, form.Edit1, "/x/y");
    QTest::keyClick(form.Edit1, Qt::Key_A, Qt::AltModifier);
    // A button pressed by its accelerator shows the press for a moment before it acts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.ListBox1->count() == 2; }));
    EXPECT_EQ(shown(), (std::vector<std::string>{"/data/doc", "/x/y"}));
    EXPECT_EQ(form.Edit1->text(), "");
    EXPECT_TRUE(form.Button3->isEnabled());

    // Alt+S now saves the list, and types nothing.
    typeInto(&form, form.Edit1, "/z");
    QTest::keyClick(form.Edit1, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Button3->isEnabled(); }));
    EXPECT_EQ(form.Edit1->text(), "/z");
    EXPECT_EQ(sb.readFile("prog/nb.ini"), "/data/doc\r\n/x/y\r\n");
    EXPECT_FALSE(form.Button3->isEnabled());
}

TEST_F(EditKeys, AltChordsTypeNothingIntoTheNewTypeDialogOrSetupsDestination) {
    TAddExt dialog;
    nimbrel::setup::TFormSetup setup(sb.path("prog/"));
    const struct {
        const char* what;
        QWidget* window;
        QLineEdit* edit;
    } edits[] = {
        {"new-type dialog", &dialog, dialog.Edit1},
        {"setup's destination", &setup, setup.Edit1},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        typeInto(e.window, e.edit, "/opt/A*.PI");
        // Neither window has a button with a mnemonic: every chord is nobody's.
        for (const Qt::Key key : {Qt::Key_F, Qt::Key_O, Qt::Key_B, Qt::Key_I, Qt::Key_A})
            QTest::keyClick(e.edit, key, Qt::AltModifier);
        EXPECT_EQ(e.edit->text(), "/opt/A*.PI");
        // Typing goes on as before.
        QTest::keyClicks(e.edit, QStringLiteral("F"));
        EXPECT_EQ(e.edit->text(), "/opt/A*.PIF");
        e.window->hide();
    }
}

} // namespace
