// How many more threads the system lets this process start: its pids control group and
// the user's process limit, which on Linux both count threads.
#pragma once

#include <string>

namespace discovery {

// Threads this process may still start, or a very large number where no limit is known
// (no pids group limits it and the user's process limit is unlimited or not enforced).
long threadsFree();

// What is free under a pids control group, from the texts of its pids.max and pids.current;
// a very large number for "max" or text that cannot be read.
long pidsFree(const std::string& max, const std::string& current);

} // namespace discovery
