// The process ends at once with status 0 when asked to quit in the middle of a sweep.
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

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

} // namespace
