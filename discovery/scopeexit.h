// Runs a release when the scope it guards is left, whichever way: a probe's coroutine
// frame ending, returning early, or being destroyed with the engine.
#pragma once

#include <utility>

namespace discovery {

template <typename F> class ScopeExit {
public:
    explicit ScopeExit(F f) : release(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { release(); }

private:
    F release;
};

} // namespace discovery
