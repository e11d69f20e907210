// Every caption of every window of both programs shows whole: each label, check box, push
// button and group box title is compared with the part of the control that is visible on the
// screen. ctest runs this program at scale factor 1 and at QT_SCALE_FACTOR=2, in English and in
// each other language the programs speak.
#include "setupwindows.h"

#include <cleaner/window/taddext.h>
#include <cleaner/window/tsform.h>

#include <host/language/language.h>
#include <host/window/app.h>

#include <support/sandbox.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>

namespace {

using nimbrel::TAddExt;
using nimbrel::TSForm;

// The windows speak the language the test was started in, as the programs do.
class UserLanguage : public ::testing::Environment {
public:
    void SetUp() override { host::useUserLanguage(); }
};
[[maybe_unused]] const auto* const kUserLanguage =
    ::testing::AddGlobalTestEnvironment(new UserLanguage);

// The caption as it is drawn: a mnemonic "&" is not shown, "&&" shows one "&".
QString drawnText(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int textWidth(const QWidget* w, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(w->font()).horizontalAdvance(drawnText(text))));
}

// The part of `area` (in the control's coordinates) that is on the screen: inside the control
// and inside every control that holds it, up to the window.
QRect visiblePart(const QWidget* w, const QRect& area) {
    const QWidget* window = w->window();
    QRect r(w->mapTo(window, area.topLeft()), area.size());
    for (const QWidget* p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r;
}

struct Caption {
    QString where; // window and control
    QString text;
    int needed = 0;  // pixels the drawn text takes
    int visible = 0; // pixels of the control's text area that are on the screen
};

// The text area of a control as its style lays it out.
QRect textArea(QWidget* w) {
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        opt.features =
            button->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        QStyleOptionGroupBox opt;
        opt.initFrom(group);
        opt.text = group->title();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        opt.lineWidth = 1;
        return group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel,
                                              group);
    }
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->contentsRect();
    return {};
}

QString captionOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    return {};
}

// The captions of the controls of `window` that are on the screen now.
std::vector<Caption> captionsShown(QWidget* window, const QString& name) {
    std::vector<Caption> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !w->isVisible())
            continue;
        const QString text = captionOf(w);
        if (text.trimmed().isEmpty())
            continue;
        auto* label = qobject_cast<QLabel*>(w);
        Caption c{name + QLatin1Char('.') + w->objectName(), text};
        const QRect area = textArea(w);
        if (label && label->wordWrap()) {
            // A wrapped caption must show all its lines.
            c.needed = label->heightForWidth(label->width());
            c.visible = visiblePart(w, w->rect()).height();
        } else {
            c.needed = textWidth(w, text);
            c.visible = visiblePart(w, area).width();
        }
        out.push_back(c);
    }
    return out;
}

void expectWhole(const std::vector<Caption>& captions) {
    EXPECT_FALSE(captions.empty());
    for (const Caption& c : captions) {
        EXPECT_LE(c.needed, c.visible)
            << c.where.toStdString() << " \"" << c.text.toStdString() << "\" needs " << c.needed
            << " pixels, " << c.visible << " show (scale " << qApp->devicePixelRatio() << ")";
    }
}

TEST(Captions, TheWindowsSpeakTheLanguageOfTheRun) {
    // Empty for English; a run in another language that fell back to English would prove nothing.
    EXPECT_EQ(host::userLanguage(), qEnvironmentVariable("NIMBREL_TEST_LANGUAGE"));
}

TEST(Captions, EveryCaptionOfTheCleanerShowsWhole) {
    testsupport::Sandbox sb;
    sb.makeDirs("prog");
    TSForm::setListFileDirectory(sb.path("prog"));
    host::setErrorBoxHook([](const QString&, const QString&) {});
    {
        TSForm form({});
        form.show();
        // Drawn at the scale factor asked for (2 in the second run).
        EXPECT_EQ(form.devicePixelRatio(),
                  qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
        for (QWidget* page : {form.TabClean, form.TabScan, form.TabAbout}) {
            form.PageControl1->setCurrentWidget(page);
            QApplication::processEvents();
            expectWhole(captionsShown(&form, page->objectName()));
        }

        TAddExt dialog;
        dialog.show();
        QApplication::processEvents();
        expectWhole(captionsShown(&dialog, QStringLiteral("AddExt")));
    }
    host::setErrorBoxHook({});
    TSForm::setListFileDirectory({});
}

TEST(Captions, EveryCaptionOfSetupShowsWhole) {
    testsupport::forEachSetupWindow([](QWidget* window) {
        window->show();
        QApplication::processEvents();
        expectWhole(captionsShown(window, window->objectName()));
        window->hide();
    });
}

} // namespace
