// What a press learns from starting its sweep: whether it started, why not, and how far it
// has got.
#pragma once

#include "discovery/scanner.h"

#include <cstdint>
#include <memory>
#include <string>

struct SweepStart {
    bool started = false;
    std::string whyNot; // when it did not start: the reason, in the system's words
    std::shared_ptr<const discovery::SweepProgress> progress; // when it started
    std::uint64_t sweep = kNoSweep; // when it started: the Sweep its records carry
};
