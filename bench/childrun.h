// Runs a program as a child process and measures it from outside: wall time, CPU time,
// peak resident memory and the most threads it had, with what it printed.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    bool ok = false;    // it could be started and ended with status 0
    std::string output; // its standard output
    double wallMs = 0;  // from fork until its standard output closed
    double cpuMs = 0;   // user and system time, its own and its children's
    long peakRssKb = 0;
    int peakThreads = 0; // sampled every kThreadSampleEvery while it ran
};

// Runs argv[0] (a path, or a name looked up on PATH) with argv; its standard error is
// inherited, its standard input is /dev/null.
ChildRun runChild(const std::vector<std::string>& argv);

// The path of this program, for children that are this program again.
std::string selfPath();

} // namespace bench
