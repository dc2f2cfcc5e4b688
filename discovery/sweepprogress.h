// What a press learns of its sweep while it runs, readable from the window's thread.
#pragma once

#include <atomic>

namespace discovery {

// How far a press's sweep has got: hosts whose probe has ended, counting those that could
// not be probed; 254 once every host is done. Read by the window, written on the engine's
// thread.
struct SweepProgress {
    std::atomic<int> hostsProbed{0};
};

} // namespace discovery
