// Where the system refuses the engine a descriptor for its loop or a thread, startEngine
// returns no engine and the system's reason, and throws nothing.
#include "discovery/engine.h"
#include "tests/support/processlimits.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kAsExpected = 0;
constexpr int kStarted = 1;      // an engine came although it should not have
constexpr int kOtherReason = 2;  // no engine, but not for the reason expected
constexpr int kNoEngine = 3;     // no engine where one should have come
constexpr int kCannotLimit = 77; // the limit could not be set here (needs root)

// In a child of its own (the limits stay there): sets the limit, starts an engine and
// exits with what came of it. An exception that escaped would end it with SIGABRT.
int startInChild(bool (*limit)(), int expectedErrno) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (!limit()) {
            ::_exit(kCannotLimit);
        }
        discovery::StartedEngine started = discovery::startEngine();
        if (expectedErrno == 0) {
            ::_exit(started.engine ? kAsExpected : kNoEngine);
        }
        if (started.engine) {
            ::_exit(kStarted);
        }
        ::_exit(started.error.value() == expectedErrno ? kAsExpected : kOtherReason);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(EngineStart, RefusedByTheSystemItSaysWhyAndThrowsNothing) {
    const struct {
        const char* what;
        bool (*limit)();
        int expectedErrno;
    } table[] = {
        {"no limit", [] { return true; }, 0},
#ifndef NF_SANITIZER_NEEDS_DESCRIPTORS // UBSan's own vtable check would fail first
        {"no descriptor free for the loop",
         [] {
             static fake::NoDescriptorFree none; // kept: the child exits holding it
             return true;
         },
         EMFILE},
#endif
        {"no thread more", [] { return fake::limitThreadsTo(1); }, EAGAIN},
    };
    for (const auto& row : table) {
        const int status = startInChild(row.limit, row.expectedErrno);
        ASSERT_TRUE(WIFEXITED(status)) << row.what << ": died of signal " << WTERMSIG(status);
        if (WEXITSTATUS(status) == kCannotLimit) {
            std::printf("skipped \"%s\": the limit cannot be set here (needs root)\n", row.what);
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), kAsExpected)
            << row.what << " (1: started anyway, 2: another reason, 3: no engine)";
    }
}

} // namespace
