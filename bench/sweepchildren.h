// The benchmark's child processes: each runs the engine on its own and prints one line of
// figures for the parent, which measures the process from outside.
//
//   --sweep PORT [PREFIX]         one sweep: "WALL_MS RSS_AT_START_KB DEVICES SWEEP_CPU_MS"
//   --burst PORT SWEEPS           sweeps 10 ms apart: "PEAK_THREADS SETTLE_MS LAST_DEVICES
//                                 THREADS_AT_START 0"
//   --presses PORT SWEEPS GAP_MS  as --burst, GAP_MS apart, then the last sweep's devices
//                                 among the hosts that serve one connection at a time
//   --newest PORT STALE GAP_MS    a press on 127.0.1 alone, then behind STALE presses on
//                                 127.0.0: "ALONE_MS BEHIND_MS PEAK_THREADS"
//   --prefixes PORT N             N prefixes at once, 127.0.0 and on: each sweep's time
//                                 from the presses to its completion, "MS MS ..."
//
// SWEEP_CPU_MS is the CPU time of the sweep alone, not of starting the process. Every
// receiver but the one whose records are listed counts what it takes and drops it, so the
// memory measured is the engine's.
#pragma once

namespace bench {

// Runs the child named by argv[1]; -1 when argv names none.
int runChildMode(int argc, char** argv);

} // namespace bench
