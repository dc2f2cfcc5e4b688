// Contrast between colours as WCAG 2 measures it, and a palette raised to enough of it.
#pragma once

#include <QColor>
#include <QList>
#include <QPalette>

// What WCAG 2 asks of text (1.4.3) and of what identifies a control or its state, such as a
// focus ring or a progress bar's track and fill (1.4.11, 2.4.11).
inline constexpr double kTextContrast = 4.5;
inline constexpr double kControlContrast = 3.0;

// The relative luminance of an sRGB colour, 0 for black to 1 for white.
double relativeLuminance(const QColor& colour);

// The contrast ratio of two colours, 1 to 21, whichever is lighter. A translucent
// foreground is measured as it shows, blended over the opaque background.
double contrastRatio(const QColor& foreground, const QColor& background);

// The colour unchanged when it stands at least `wanted` from every background; else the
// colour of the same hue and saturation whose lightness is nearest to its own among those
// that do, opaque. When no lightness reaches `wanted`, the one that comes nearest.
QColor withContrast(const QColor& colour, const QList<QColor>& backgrounds, double wanted);

// The palette with every text role readable on its background (text, secondary text, links,
// selected text, tooltips) and the selection colour, which also fills progress bars, apart
// from the lists' backgrounds (base and window); in the active and inactive groups. A role that
// already passes keeps its colour, so a theme with enough contrast is left as it is. Selected text
// too faint is mended by moving the selection, while it still stands out from the list.
QPalette withEnoughContrast(const QPalette& palette);

// A progress bar's track: the palette's mid shade, moved just far enough in lightness to
// stand out from a list's backgrounds (base and window). Mid itself stays as the theme gives
// it, since frames and bevels shade with it between dark and light.
QColor progressTrackColour(const QPalette& palette);

// A focus ring's colour: the selection colour, moved just far enough in lightness to stand
// out from every background next to the ring.
QColor focusRingColour(const QPalette& palette, const QList<QColor>& backgrounds);
