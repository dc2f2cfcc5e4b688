// The toolkit's drawing threads, started once at start-up and kept for the life of the
// process.
#pragma once

#include <chrono>

// How long start-up waits for the drawing threads to run before it takes them as refused.
inline constexpr std::chrono::seconds kDrawingThreadsStartLimit{5};

// Starts every thread of the pool the toolkit splits large fills and image scaling over (as
// many as the system's thread limit still allows, the pool then capped at those: fills
// share fewer threads), and keeps them from expiring when idle. Called once the rest of
// start-up has its threads and before anything draws. The GUI thread waits for that pool's
// threads while it draws, so a pool that had to start a thread later, under a thread limit
// with nothing left, would stop the window for good. False when not even one could start.
bool keepDrawingThreadsStarted();
