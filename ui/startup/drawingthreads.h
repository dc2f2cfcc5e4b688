// The toolkit's drawing threads, started once at start-up and kept for the life of the
// process.
#pragma once

#include <algorithm>
#include <chrono>

// How long start-up waits for the drawing threads to run before it takes them as refused.
inline constexpr std::chrono::seconds kDrawingThreadsStartLimit{5};
// Threads start-up still starts once the drawing pool runs: the results presenter.
inline constexpr int kThreadsStartedAfterDrawing = 1;

// The drawing threads to start when the toolkit would have `wanted` and the system still
// allows `threadsFree`: all of them when the rest of start-up fits beside them, else as many
// as leave it room (fills then share fewer threads); 0 when not even one does.
constexpr int drawingThreadsFor(int wanted, long threadsFree) {
    const long room = threadsFree - kThreadsStartedAfterDrawing;
    return static_cast<int>(std::clamp<long>(room, 0, std::max(wanted, 1)));
}

// Starts every thread of the pool the toolkit splits large fills and image scaling over (no
// more than drawingThreadsFor allows, the pool then capped at those), and keeps them from
// expiring when idle. The GUI thread waits for that pool's threads while it draws, so a
// pool that had to start a thread later, under a thread limit with nothing left, would
// stop the window for good. False when the threads could not all be started.
bool keepDrawingThreadsStarted();
