// What a press learns from starting its sweep: how far it has got, and the name its
// records carry.
#pragma once

#include "discovery/sweepprogress.h"
#include "main/scanresult.h"

#include <cstdint>
#include <memory>

struct SweepStart {
    std::shared_ptr<const discovery::SweepProgress> progress; // may be null
    std::uint64_t sweep = kNoSweep;                           // the Sweep its records carry
};
