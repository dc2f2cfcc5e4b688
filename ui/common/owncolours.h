// The colours the window draws itself, chosen from the palette in use: the desktop's own
// colours are never changed, only these are moved, just far enough to be read or seen.
#pragma once

#include <QColor>
#include <QPalette>

// Each is the palette's own colour for the purpose when it already stands out enough (so a
// high-contrast theme is used exactly as given); else the nearest colour of the same hue
// that does: 4.5:1 for text, 3:1 for marks and bars, from the background it is drawn on.
namespace OwnColours {

// The rule for a results row's text, from the row's own colour (the theme's link colour
// for a device, its text colour for a message) and the list's background: a row of the
// newest scan is drawn in its own colour, moved only where that stands less than 7:1 from
// the background (WCAG's enhanced contrast); a row of an earlier scan in that colour mixed
// with the background until it stands just 4.5:1 from it. So an earlier row is dimmed by
// at least 7 / 4.5 in contrast in every palette, still reads at the text minimum, and a
// device row keeps its link's hue. No palette role is trusted to be dimmer than the text.
QColor rowText(const QColor& own, const QColor& background, bool earlierScan);

// Results rows stand on the window's colour (the list's viewport has that background).
// A row's text, by rowText: a device's from the link colour, a message's from the text colour.
QColor rowText(const QPalette& palette, bool device, bool earlierScan);
// The dotted ring around the current row's text.
QColor rowFocusRing(const QPalette& palette);

// The entry's validity marks, inside the entry (on its base colour); the error border, which
// touches the base inside and the window outside, is the invalid mark's colour.
QColor validMark(const QPalette& palette);
QColor invalidMark(const QPalette& palette);

// The scan progress bar, drawn on the window's colour: the part done (the selection colour)
// and the outline of its track (the mid shade).
QColor progressFill(const QPalette& palette);
QColor progressTrack(const QPalette& palette);

} // namespace OwnColours
