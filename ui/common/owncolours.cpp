// Picks the window's own colours from the palette, moved in lightness only where needed.
#include "owncolours.h"

#include "ui/common/contrast.h"

namespace {

// The hues the validity marks start from, mid-light so that either kind of palette moves
// them little: a green and a red read as "valid" and "invalid" on light and dark bases.
const QColor kValidHue(0x2d, 0xa4, 0x4e);
const QColor kInvalidHue(0xd1, 0x24, 0x2f);

QColor onWindow(const QColor& colour, const QPalette& palette, double wanted) {
    return withContrast(colour, {palette.color(QPalette::Window)}, wanted);
}

} // namespace

namespace OwnColours {

QColor rowText(const QColor& own, const QColor& background, bool earlierScan) {
    const QColor current = withContrast(own, {background}, kEnhancedTextContrast);
    return earlierScan ? towards(current, background, kTextContrast) : current;
}

QColor rowText(const QPalette& palette, bool device, bool earlierScan) {
    return rowText(palette.color(device ? QPalette::Link : QPalette::WindowText),
                   palette.color(QPalette::Window), earlierScan);
}

QColor rowFocusRing(const QPalette& palette) {
    return onWindow(palette.color(QPalette::WindowText), palette, kControlContrast);
}

QColor validMark(const QPalette& palette) {
    return withContrast(kValidHue, {palette.color(QPalette::Base)}, kControlContrast);
}

QColor invalidMark(const QPalette& palette) {
    return withContrast(kInvalidHue,
                        {palette.color(QPalette::Base), palette.color(QPalette::Window)},
                        kControlContrast);
}

QColor progressFill(const QPalette& palette) {
    return onWindow(palette.color(QPalette::Highlight), palette, kControlContrast);
}

QColor progressTrack(const QPalette& palette) {
    return onWindow(palette.color(QPalette::Mid), palette, kControlContrast);
}

} // namespace OwnColours
