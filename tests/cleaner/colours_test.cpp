// Coloured texts on a dark theme: the status texts and the Info page's links reach the contrast
// text needs against the background behind them, in their own hues; a light theme keeps the
// window's colours exactly.
#include "formfixture.h"

#include <cleaner/window/colours.h>

#include <QApplication>
#include <QPalette>

namespace formtest {
namespace {

using nimbrel::contrastRatio;

const QColor kNavy(0, 0, 128);
const QColor kMaroon(128, 0, 0);
const QColor kGreen(0, 128, 0);

// The dark theme the colours were seen failing on, with a link colour of its own.
QPalette darkPalette(const QColor& link) {
    QPalette p;
    const QColor window(0x22, 0x20, 0x20);
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
        p.setColor(role, window);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(role, QColor(0xe8, 0xe6, 0xe3));
    p.setColor(QPalette::Link, link);
    return p;
}

QColor textOf(const QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}
QColor backgroundOf(const QWidget* w) {
    return w->palette().color(QPalette::Window);
}

class ColourTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        saved_ = QApplication::palette();
    }
    void TearDown() override {
        FormTest::TearDown();
        QApplication::setPalette(saved_);
    }

    // Runs a clean that finds nothing, then one that frees 2 KB; returns the two colours.
    std::pair<QColor, QColor> statusColours(TSForm& f) {
        click(f.bCleanNow);
        EXPECT_EQ(f.lprog->text(), "Nothing to clean");
        const QColor nothing = textOf(f.lprog);
        sb.writeFileOfSize("u/junk", 2048);
        f.addUserDirectory(sb.path("u"));
        click(f.bCleanNow);
        EXPECT_EQ(f.lprog->text(), "2KB cleaned");
        return {nothing, textOf(f.lprog)};
    }

    QPalette saved_; // the application's palette before the test
};

TEST(Contrast, GivesTheFiguresSeenOnTheDarkTheme) {
    const QColor dark(0x22, 0x20, 0x20);
    EXPECT_NEAR(contrastRatio(kNavy, dark), 1.01, 0.005);
    EXPECT_NEAR(contrastRatio(kMaroon, dark), 1.48, 0.005);
    EXPECT_NEAR(contrastRatio(kGreen, dark), 3.16, 0.005);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_DOUBLE_EQ(contrastRatio(dark, dark), 1.0);
}

TEST_F(ColourTest, DarkThemeTextsReachTheContrastInTheirOwnHues) {
    // A link colour of the theme that reads well, and one that does not (Qt's own blue).
    for (const QColor& link : {QColor(0x4a, 0xa3, 0xdf), QColor(0x00, 0x00, 0xff)}) {
        SCOPED_TRACE(link.name().toStdString());
        QApplication::setPalette(darkPalette(link));
        completeKey();
        TSForm& f = start();

        const auto [nothing, cleaned] = statusColours(f);
        EXPECT_GE(contrastRatio(nothing, backgroundOf(f.lprog)), nimbrel::kTextContrast);
        EXPECT_GE(contrastRatio(cleaned, backgroundOf(f.lprog)), nimbrel::kTextContrast);
        EXPECT_EQ(nothing.hslHue(), kMaroon.hslHue());
        EXPECT_EQ(cleaned.hslHue(), kGreen.hslHue());
        // Lighter than needed would lose the colour: just past the mark.
        EXPECT_LT(contrastRatio(nothing, backgroundOf(f.lprog)), nimbrel::kTextContrast + 0.1);

        for (const QLabel* label : {f.HTTP, f.EMail}) {
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_GE(contrastRatio(textOf(label), backgroundOf(label)), nimbrel::kTextContrast);
            EXPECT_EQ(textOf(label).hslHue(), link.hslHue());
            if (contrastRatio(link, backgroundOf(label)) >= nimbrel::kTextContrast) {
                EXPECT_EQ(textOf(label), link);
            }
        }
        form.reset();
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ColourTest, ThemeChangedWhileOpenRecolours) {
    completeKey();
    TSForm& f = start();
    EXPECT_EQ(textOf(f.HTTP), kNavy);
    click(f.bCleanNow);
    EXPECT_EQ(textOf(f.lprog), kMaroon);

    const QColor link(0x4a, 0xa3, 0xdf);
    QApplication::setPalette(darkPalette(link));
    QApplication::processEvents(); // the new theme reaches the widgets as events
    EXPECT_EQ(textOf(f.HTTP), link);
    EXPECT_GE(contrastRatio(textOf(f.lprog), backgroundOf(f.lprog)), nimbrel::kTextContrast);

    // And back: the window's own colours, exactly.
    QApplication::setPalette(saved_);
    QApplication::processEvents();
    EXPECT_EQ(textOf(f.HTTP), kNavy);
    EXPECT_EQ(textOf(f.lprog), kMaroon);
}

} // namespace
} // namespace formtest
