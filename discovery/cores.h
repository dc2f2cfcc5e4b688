// How many processors this process may run on.
#pragma once

namespace discovery {

// The processors the system lets this process run on: on Linux those of its affinity mask
// (a container or `taskset` may give it fewer than the machine has, and the toolkit sizes
// its drawing pool the same way), elsewhere the machine's; at least 1.
int usableCores();

} // namespace discovery
