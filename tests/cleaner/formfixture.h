#pragma once
// A main window in a sandbox: its own registry hives, temporary folder, autostart folder and
// list-file folder, with the error box captured.

#include <cleaner/window/tsform.h>
#include <host/storage/settings.h>

#include <host/registry/registry.h>
#include <host/window/app.h>

#include <support/sandbox.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace formtest {

namespace settings = nimbrel::settings;
using nimbrel::TSForm;

struct ErrorBox {
    QString caption;
    QString text;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::setApplicationTitle(QStringLiteral("Nimbrel"));
        host::setErrorBoxHook([this](const QString& caption, const QString& text) {
            errors.push_back({caption, text});
        });
        sb.makeDirs("prog");
        TSForm::setListFileDirectory(sb.path("prog"));
    }
    void TearDown() override {
        form.reset();
        host::setErrorBoxHook({});
        TSForm::setListFileDirectory({});
    }

    // Opens the settings key (created when missing) and hands it to `fill`.
    static void withKey(const std::function<void(host::Registry&)>& fill,
                        std::string_view path = settings::kKeyPath,
                        host::RootKey root = host::RootKey::LocalMachine) {
        host::Registry reg(root);
        ASSERT_TRUE(reg.openKey(path, true));
        fill(reg);
    }

    // A complete key: the eight values, options as given.
    static void completeKey(std::vector<std::string_view> ticked = {}, std::int32_t cleaned = 0) {
        withKey([&](host::Registry& reg) {
            reg.writeString(settings::kInstallDir, "/opt/nimbrel/");
            for (auto name : {settings::kTemp, settings::kRecent, settings::kCache,
                              settings::kHistory, settings::kCookies, settings::kStClean})
                reg.writeBool(name, std::find(ticked.begin(), ticked.end(), name) != ticked.end());
            reg.writeInteger(settings::kCleaned, cleaned);
        });
    }

    static std::int32_t storedInteger(std::string_view name) {
        host::Registry reg(host::RootKey::LocalMachine);
        EXPECT_TRUE(reg.openKey(settings::kKeyPath, false));
        return reg.readInteger(name);
    }

    static std::vector<std::string> storedNames() {
        host::Registry reg(host::RootKey::LocalMachine);
        if (!reg.openKey(settings::kKeyPath, false))
            return {};
        return reg.valueNames();
    }

    // The Shell Folders value of the user's hive: set, or removed when `path` is null.
    static void setShellFolder(std::string_view name, const char* path) {
        withKey(
            [&](host::Registry& reg) {
                if (path)
                    reg.writeString(name, path);
                else
                    reg.deleteValue(name);
            },
            settings::kShellFoldersKeyPath, host::RootKey::CurrentUser);
    }

    // Creates the window (its creation step runs) and, when asked, shows it (the show step).
    TSForm& start(std::vector<std::string> args = {}, bool show = true) {
        form = std::make_unique<TSForm>(std::move(args));
        if (show)
            form->show();
        return *form;
    }

    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Clicks a check box on its box, as the user does.
    void tick(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    QColor lprogColour() const { return form->lprog->palette().color(QPalette::WindowText); }

    std::vector<std::string> shown() const {
        std::vector<std::string> texts;
        for (int i = 0; i < form->ListBox1->count(); ++i)
            texts.push_back(form->ListBox1->item(i)->text().toStdString());
        return texts;
    }

    testsupport::Sandbox sb;
    std::vector<ErrorBox> errors;
    std::unique_ptr<TSForm> form;
};

} // namespace formtest
