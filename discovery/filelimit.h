// The process's open-file limit, and how many descriptors it has open.
#pragma once

namespace discovery {

// Open files the program wants at most: the sockets of the newest sweep of several prefixes
// at once (50 each) and those of the probes that still hand over their records, what the
// window holds (a few dozen) and its margin, with room to spare. Apps opened from the
// macOS Finder get 256.
inline constexpr long kOpenFilesWanted = 1024;

// Raises the soft limit on open files to kOpenFilesWanted when it is lower (never above the
// hard limit) and returns the soft limit now in force. Children started with fork() get the
// soft limit back as it was; those started without fork's handlers (posix_spawn, clone)
// inherit at most kOpenFilesWanted, never the hard limit. Grows the descriptor table to the
// limit at once (reserveDescriptorTable): called before any thread starts, it is cheap.
long raiseOpenFileLimit();

// The soft limit on open files in force now; a very large number when there is none.
long openFileLimit();

// Makes the process's table of descriptors hold `descriptors` entries now (at most
// kOpenFilesWanted), so that it does not grow while probes run: the system grows it by
// doubling, and in a process with threads each growth waits for every thread to pass a
// quiescent point, milliseconds in which the one engine thread opens nothing.
void reserveDescriptorTable(long descriptors);

// Descriptors open in this process now, or -1 when they cannot be counted (for one, when
// the process has no descriptor left to read its own list with).
int openDescriptorCount();

} // namespace discovery
