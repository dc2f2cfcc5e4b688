// Places the list of offers under the entry, never beside it, whichever way the layout reads.
#include "subnetentryplacement.h"

#include <algorithm>

QRect offersListPlace(const QRect& entry, int clearBelow, int height, const QRect& screen) {
    const int width = std::min(entry.width(), screen.width());
    const int x = std::clamp(entry.left(), screen.left(), screen.right() + 1 - width);
    const int roomBelow = screen.bottom() + 1 - clearBelow;
    const int roomAbove = entry.top() - screen.top();
    if (height <= roomBelow) {
        return {x, clearBelow, width, height};
    }
    if (height <= roomAbove) {
        return {x, entry.top() - height, width, height};
    }
    if (roomBelow >= roomAbove) {
        return {x, clearBelow, width, std::max(roomBelow, 0)};
    }
    return {x, screen.top(), width, roomAbove};
}
