// A pids control group of its own, for tests that run a process under a thread limit.
#pragma once

#include <optional>
#include <string>

namespace fake {

// A new, empty pids control group, removed again when this ends (once its processes have
// ended). Linux only, and only where this process may make one (root, a pids controller).
class PidsGroup {
public:
    // Nothing when no group can be made here; then why says so.
    static std::optional<PidsGroup> make(std::string& why);

    PidsGroup(PidsGroup&& other) noexcept;
    PidsGroup(const PidsGroup&) = delete;
    PidsGroup& operator=(const PidsGroup&) = delete;
    PidsGroup& operator=(PidsGroup&&) = delete;
    ~PidsGroup();

    const std::string& path() const { return dir; }

private:
    explicit PidsGroup(std::string dir) : dir(std::move(dir)) {}
    std::string dir;
};

// Moves the calling process, every thread of it, into the group at dir and lets that group
// hold at most max threads from then on. False when the group refused either.
bool joinPidsGroup(const std::string& dir, long max);

} // namespace fake
