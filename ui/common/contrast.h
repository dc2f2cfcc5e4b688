// Contrast between colours as WCAG 2 measures it, and a colour moved to enough of it.
#pragma once

#include <QColor>
#include <QList>

// What WCAG 2 asks of text (1.4.3) and of what identifies a control or its state, such as a
// focus ring or a progress bar's track and fill (1.4.11, 2.4.11).
inline constexpr double kTextContrast = 4.5;
inline constexpr double kControlContrast = 3.0;
// What WCAG 2 calls enhanced contrast for text (1.4.6).
inline constexpr double kEnhancedTextContrast = 7.0;

// The relative luminance of an sRGB colour, 0 for black to 1 for white.
double relativeLuminance(const QColor& colour);

// The contrast ratio of two colours, 1 to 21, whichever is lighter. A translucent
// foreground is measured as it shows, blended over the opaque background.
double contrastRatio(const QColor& foreground, const QColor& background);

// The colour as it shows over an opaque background, opaque itself.
QColor shownOver(const QColor& foreground, const QColor& background);

// The colour mixed with its background as far as it can be while it still stands at least
// `wanted` from it (measured as drawn, 8 bits a channel): the colour dimmed, its hue kept on
// a grey background. Opaque; the colour as it shows when it stands less than `wanted` already.
QColor towards(const QColor& colour, const QColor& background, double wanted);

// The colour unchanged when it stands at least `wanted` from every background; else the
// colour of the same hue and saturation whose lightness is nearest to its own among those
// that do, opaque. When no lightness reaches `wanted`, the one that comes nearest.
QColor withContrast(const QColor& colour, const QList<QColor>& backgrounds, double wanted);
