/*
 * Gives widget text a colour that stays readable on its background. The wanted colour and a link
 * flag are kept as dynamic properties on the widget. apply reads them, takes the palette's link
 * colour for a link on a dark background, lightens the result with readableColour and writes it as
 * WindowText. setWanted installs one PaletteWatcher per widget, which reruns apply on each palette
 * change. setFixedTextColour clears the wanted colour, so apply leaves that widget alone.
 */
#include "colours.h"

#include <QEvent>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace nimbrel {

namespace {

constexpr const char* kColourProperty = "nimbrelTextColour";
constexpr const char* kLinkProperty = "nimbrelLink";
constexpr const char* kWatchedProperty = "nimbrelColourWatched";

double channelLuminance(double c) {
    // Turns an sRGB channel from 0 to 1 into linear light; mid grey, 128/255, gives about 0.216.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * channelLuminance(rgb.redF()) + 0.7152 * channelLuminance(rgb.greenF()) +
           0.0722 * channelLuminance(rgb.blueF());
}

// The colour with another lightness, in the 8 bits a channel has on the screen.
QColor withLightness(const QColor& colour, double lightness) {
    const QColor hsl = colour.toHsl();
    return QColor(QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness).rgb());
}

QColor background(const QWidget* widget) {
    return widget->palette().color(QPalette::Window);
}

void applyTextColour(QWidget* widget, const QColor& colour) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    widget->setPalette(pal);
}

void apply(QWidget* widget) {
    const QVariant wanted = widget->property(kColourProperty);
    if (!wanted.value<QColor>().isValid())
        return;
    const QColor bg = background(widget);
    QColor colour = wanted.value<QColor>();
    if (widget->property(kLinkProperty).toBool() && isDarkBackground(bg))
        colour = widget->palette().color(QPalette::Link);
    applyTextColour(widget, readableColour(colour, bg));
}

// Takes a widget's colour anew when its palette changes (a change of theme reaches it as one).
class PaletteWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        // setPalette inside apply raises another PaletteChange on the same widget, and applying_
        // keeps that nested event from running apply again. Returning false lets every event go on
        // to the widget.
        if (e->type() == QEvent::PaletteChange && !applying_) {
            applying_ = true;
            apply(static_cast<QWidget*>(watched));
            applying_ = false;
        }
        return false;
    }

private:
    bool applying_ = false;
};

void setWanted(QWidget* widget, const QColor& colour, bool link) {
    if (!widget->property(kWatchedProperty).toBool()) {
        // The watcher is a child of the widget, so it is destroyed with it; the property keeps
        // repeated calls from adding a second filter.
        widget->installEventFilter(new PaletteWatcher(widget));
        widget->setProperty(kWatchedProperty, true);
    }
    widget->setProperty(kColourProperty, colour);
    widget->setProperty(kLinkProperty, link);
    apply(widget);
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDarkBackground(const QColor& background) {
    // Mid grey, with luminance 0.216, gives about 3.95 against white and 5.32 against black, so it
    // counts as light.
    return contrastRatio(background, Qt::white) > contrastRatio(background, Qt::black);
}

QColor readableColour(const QColor& colour, const QColor& background) {
    if (!isDarkBackground(background) || contrastRatio(colour, background) >= kTextContrast)
        return colour;
    // The least lightness of the same hue that reaches the contrast: lighter only ever helps on a
    // dark background, and white always does.
    double low = colour.toHsl().lightnessF();
    // The two contrasts of any background multiply to 21, so on a dark one white reaches at least
    // 4.58, above kTextContrast. high therefore always meets the contrast, and 24 halvings leave a
    // gap far below one 8-bit step.
    double high = 1.0;
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        (contrastRatio(withLightness(colour, mid), background) >= kTextContrast ? high : low) = mid;
    }
    return withLightness(colour, high);
}

void setTextColour(QWidget* widget, const QColor& colour) {
    setWanted(widget, colour, false);
}

void setLinkColour(QWidget* widget, const QColor& colour) {
    setWanted(widget, colour, true);
}

void setFixedTextColour(QWidget* widget, const QColor& colour) {
    widget->setProperty(kColourProperty, QColor()); // nothing to take anew
    applyTextColour(widget, colour);
}

} // namespace nimbrel
