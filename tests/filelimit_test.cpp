// The open-file limit: raised only as far as the probes need, and given back to children.
#include "discovery/filelimit.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace {

struct ChildLimits {
    long raised = -1;
    long forked = -1;
    long spawned = -1;
};

// Runs the helper, which lowers its own soft limit to soft before raising it.
ChildLimits limitsFrom(long soft) {
    ChildLimits limits;
    const std::string command = std::string(CHILD_LIMIT) + " " + std::to_string(soft);
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) {
        return limits;
    }
    if (std::fscanf(child, "raised=%ld fork=%ld spawn=%ld", &limits.raised, &limits.forked,
                    &limits.spawned) != 3) {
        limits = {};
    }
    ::pclose(child);
    return limits;
}

long hardLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_max == RLIM_INFINITY ? discovery::kOpenFilesWanted * 4
                                           : static_cast<long>(limit.rlim_max);
}

} // namespace

TEST(OpenFileLimit, ChildrenGetTheLimitTheProgramStartedWith) {
    const long hard = hardLimit();
    if (hard <= discovery::kOpenFilesWanted) {
        GTEST_SKIP() << "the hard open-file limit (" << hard << ") leaves nothing to raise";
    }
    const struct {
        const char* what;
        long soft;
        long raised;  // the program's own soft limit after the raise
        long spawned; // what a child started without fork's handlers gets
    } table[] = {
        {"a low limit is raised as far as the probes need", 200, discovery::kOpenFilesWanted,
         discovery::kOpenFilesWanted},
        {"a limit high enough is left alone", discovery::kOpenFilesWanted + 1,
         discovery::kOpenFilesWanted + 1, discovery::kOpenFilesWanted + 1},
    };
    for (const auto& row : table) {
        const ChildLimits limits = limitsFrom(row.soft);
        EXPECT_EQ(limits.raised, row.raised) << row.what;
        // A forked child, as the page opener's may be, gets the limit back as it was.
        EXPECT_EQ(limits.forked, row.soft) << row.what;
        // A spawned child gets at most what the probes needed, never the hard limit.
        EXPECT_EQ(limits.spawned, row.spawned) << row.what;
    }
}
