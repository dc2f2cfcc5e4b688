// Makes pids control groups under the pids hierarchy (cgroup v1) or the unified one where
// its root hands the pids controller down (cgroup v2).
#include "pidsgroup.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fake {

namespace {

bool contains(const std::string& file, const std::string& word) {
    std::ifstream in(file);
    for (std::string token; in >> token;) {
        if (token == word) {
            return true;
        }
    }
    return false;
}

// The directory new groups go under: empty when there is no pids controller to use.
std::string pidsRoot() {
    if (::access("/sys/fs/cgroup/pids/cgroup.procs", W_OK) == 0) {
        return "/sys/fs/cgroup/pids";
    }
    if (contains("/sys/fs/cgroup/cgroup.subtree_control", "pids") &&
        ::access("/sys/fs/cgroup/cgroup.procs", W_OK) == 0) {
        return "/sys/fs/cgroup";
    }
    return {};
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text << std::flush;
    return static_cast<bool>(out);
}

} // namespace

std::optional<PidsGroup> PidsGroup::make(std::string& why) {
    const std::string root = pidsRoot();
    if (root.empty()) {
        why = "no pids control group can be made here (needs root and a pids controller)";
        return std::nullopt;
    }
    static std::atomic<int> made{0};
    std::string dir =
        root + "/nf-test-" + std::to_string(::getpid()) + "-" + std::to_string(made.fetch_add(1));
    if (::mkdir(dir.c_str(), 0755) != 0) {
        why = "cannot make " + dir + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return PidsGroup(std::move(dir));
}

PidsGroup::PidsGroup(PidsGroup&& other) noexcept : dir(std::move(other.dir)) {
    other.dir.clear();
}

PidsGroup::~PidsGroup() {
    if (!dir.empty()) {
        ::rmdir(dir.c_str());
    }
}

bool joinPidsGroup(const std::string& dir, long max) {
    return writeFile(dir + "/pids.max", std::to_string(max)) &&
           writeFile(dir + "/cgroup.procs", std::to_string(::getpid()));
}

} // namespace fake
