// When a press continues the click sequence of the press before it, as the desktop counts
// double and triple clicks.
#pragma once

#include <QPoint>

struct Press {
    unsigned long timestampMs = 0;
    QPoint at;
};

// A press continues the sequence when it comes within the double-click interval of the
// press before and no farther from it than the drag distance: only the sequence's first
// press opens anything, so a double or triple click opens once.
inline bool continuesClickSequence(const Press& previous, const Press& press, int intervalMs,
                                   int distance) {
    return press.timestampMs >= previous.timestampMs &&
           press.timestampMs - previous.timestampMs < static_cast<unsigned long>(intervalMs) &&
           (press.at - previous.at).manhattanLength() <= distance;
}
