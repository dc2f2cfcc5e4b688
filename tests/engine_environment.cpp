// Every engine test process starts as the program does: with its soft limit on open files
// raised to the hard limit. A Mac starts a program from Terminal or Finder at a soft limit
// of 256, and a fake LAN of 254 hosts next to a sweep's probes needs more than that. Tests
// about low limits set their own, in a child process (tests/support/sweeps_at_limit.cpp).
#include "discovery/filelimit.h"

#include <gtest/gtest.h>

namespace {

class OpenFileLimit : public ::testing::Environment {
public:
    void SetUp() override { discovery::raiseOpenFileLimit(); }
};

// Registered before main runs; GoogleTest owns the environment.
[[maybe_unused]] ::testing::Environment* const openFileLimit =
    ::testing::AddGlobalTestEnvironment(new OpenFileLimit);

} // namespace
