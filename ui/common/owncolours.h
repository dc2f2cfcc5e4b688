// The colours the window draws itself, chosen from the palette in use: the desktop's own
// colours are never changed, only these are moved, just far enough to be read or seen.
#pragma once

#include <QColor>
#include <QPalette>

// Each is the palette's own colour for the purpose when it already stands out enough (so a
// high-contrast theme is used exactly as given); else the nearest colour of the same hue
// that does: 4.5:1 for text, 3:1 for marks and bars, from the background it is drawn on.
namespace OwnColours {

// Results rows stand on the window's colour (the list's viewport has that background).
// A device row's link text.
QColor deviceLink(const QPalette& palette);
// The text of a row an earlier scan sent: the palette's secondary (dimmed) text colour.
QColor earlierRow(const QPalette& palette);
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
