#pragma once
// Coloured texts that read on any theme. On a light background a text keeps the colour the
// window gives it; on a dark one the same hue is taken lighter until it reaches the contrast text
// needs, and a link takes the palette's link colour.

#include <QColor>

class QWidget;

namespace nimbrel {

// The least contrast for text.
inline constexpr double kTextContrast = 4.5;

// The contrast ratio of two colours by their relative luminance, from 1 (same) to 21.
double contrastRatio(const QColor& a, const QColor& b);
// True for a background on which light text reads better than black.
bool isDarkBackground(const QColor& background);
// `colour` as text on `background`: unchanged on a light background; on a dark one the same hue
// with the least lightness that gives kTextContrast.
QColor readableColour(const QColor& colour, const QColor& background);

// Colours a widget's text, readable on the background behind it, and again whenever its palette
// changes (a change of theme).
void setTextColour(QWidget* widget, const QColor& colour);
// Colours a link: `colour` on a light background, the palette's link colour on a dark one.
void setLinkColour(QWidget* widget, const QColor& colour);
// Colours a widget's text exactly as given, whatever the background.
void setFixedTextColour(QWidget* widget, const QColor& colour);

} // namespace nimbrel
