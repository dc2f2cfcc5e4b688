// The process's open-file limit, and how many descriptors it has open.
#pragma once

namespace discovery {

// Raises the soft limit on open files to the hard limit (or to the most the platform allows
// a process) and returns the soft limit now in force.
long raiseOpenFileLimit();

// The soft limit on open files in force now; a very large number when there is none.
long openFileLimit();

// Descriptors open in this process now, or -1 when they cannot be counted (for one, when
// the process has no descriptor left to read its own list with).
int openDescriptorCount();

} // namespace discovery
