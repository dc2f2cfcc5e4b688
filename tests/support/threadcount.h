// How many threads this process has, for tests and benchmarks that bound them.
#pragma once

namespace fake {

// Threads of this process now (Linux's /proc); -1 where they cannot be counted.
int threadCount();

} // namespace fake
