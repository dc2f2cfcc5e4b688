// Where the list of offers stands on the screen, in either layout direction.
#pragma once

#include <QRect>

// The list's place on the screen, all in screen coordinates: as wide as the entry (at most
// the screen's width) and level with it, its left edge at the entry's left edge in either
// layout direction, moved only as far as it must to stay on the screen. It opens from
// clearBelow down (the first row under what it must never cover: the entry and the Scan
// button), or, where the screen has no room for its height there, ends just above the
// entry; where neither side has room, it takes the larger side, shortened to fit.
QRect offersListPlace(const QRect& entry, int clearBelow, int height, const QRect& screen);
