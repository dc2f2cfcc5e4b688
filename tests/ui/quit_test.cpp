// The process ends at once with status 0 when asked to quit in the middle of a sweep.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kNoNamespace = 77;

class QuitDuringSweep : public ::testing::TestWithParam<const char*> {};

TEST_P(QuitDuringSweep, EndsAtOnceWithStatusZero) {
    const std::string command =
        std::string("QT_QPA_PLATFORM=offscreen ") + QUIT_HARNESS + " " + GetParam();
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const auto took = Clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status)) << "the process died of a signal";
    if (WEXITSTATUS(status) == kNoNamespace) {
        GTEST_SKIP() << "cannot create a network namespace here (needs root)";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The sweep it interrupted would have needed about five seconds more.
    EXPECT_LT(took, 3s);
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitDuringSweep, ::testing::Values("sigterm", "sigint", "close"));

// With the open-file limit at what the idle window holds, or a few more, nothing is free
// for probes: a press still ends with the line that says why and "Scan complete.", and the
// window still answers a resize and quits on SIGTERM. (A sweep that never ends is ended by
// the harness with status 3, long after a sweep that probes nothing would have.)
class ScanAtTheLimit : public ::testing::TestWithParam<const char*> {};

TEST_P(ScanAtTheLimit, EndsSayingWhyAndTheWindowStillAnswers) {
#ifdef NF_SANITIZER_NEEDS_DESCRIPTORS
    if (std::string(GetParam()) == "lowlimit0") {
        GTEST_SKIP() << "UBSan opens a pipe to see whether a vtable is readable, so in a "
                        "process with no descriptor free it is UBSan that fails";
    }
#endif
    const std::string command =
        std::string("QT_QPA_PLATFORM=offscreen ") + QUIT_HARNESS + " " + GetParam();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "the process died of a signal";
    if (WEXITSTATUS(status) == kNoNamespace) {
        GTEST_SKIP() << "cannot create a network namespace here (needs root)";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the sweep never ended; 4: it did not say why";
}

INSTANTIATE_TEST_SUITE_P(Limits, ScanAtTheLimit, ::testing::Values("lowlimit0", "lowlimit8"));

// Whether the process has a handler for sig yet, from its signal masks in /proc.
bool catches(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1) != 0;
        }
    }
    return false;
}

// From the moment the program catches the signal (its first act), SIGTERM at any point of
// start-up ends it with status 0, as closing the window would.
TEST(QuitDuringStartUp, SigtermAtAnyMomentEndsWithStatusZero) {
    for (const auto delay : {0ms, 5ms, 20ms, 60ms, 150ms}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::unshare(CLONE_NEWNET); // where it can: nothing of the program reaches the LAN
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::execl(FINDER_PROGRAM, FINDER_PROGRAM, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto giveUp = Clock::now() + 20s;
        while (!catches(child, SIGTERM) && Clock::now() < giveUp) {
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGTERM);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status))
            << "died of signal " << WTERMSIG(status) << " after " << delay.count() << " ms";
        EXPECT_EQ(WEXITSTATUS(status), 0) << delay.count() << " ms";
    }
}

} // namespace
