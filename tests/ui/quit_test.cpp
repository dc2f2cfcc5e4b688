// The process ends at once with status 0 when asked to quit in the middle of a sweep.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// With the open-file limit lowered after start-up to what the idle window holds, or a few
// more, nothing is free for probes beside what is kept for the window: a press still ends
// with the line that says why and "Scan complete.", and the window still answers a resize
// and quits on SIGTERM. (A sweep that never ends is ended by the harness
// with status 3, long after such a sweep would have.)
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
// Starts the program on the offscreen platform, in a network namespace of its own where it
// can have one, after prepare has run in the child; sends SIGTERM `after` the program
// catches it, and returns its wait status.
int startThenTerminate(std::chrono::milliseconds after, const std::function<void()>& prepare) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::unshare(CLONE_NEWNET); // where it can: nothing of the program reaches the LAN
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        prepare();
        ::execl(FINDER_PROGRAM, FINDER_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto giveUp = Clock::now() + 20s;
    while (!catches(child, SIGTERM) && Clock::now() < giveUp) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(after);
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// Closes every descriptor but the standard streams and leaves room for one more: the
// dynamic loader opens the program's libraries one at a time, and at its first act the
// program has no room for the two descriptors of a socket pair (until it raises the limit).
void leaveOneDescriptorFree() {
    constexpr unsigned kFirstAfterStreams = 3;
    ::close_range(kFirstAfterStreams, ~0U, 0);
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = kFirstAfterStreams + 1;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(QuitDuringStartUp, SigtermAtAnyMomentEndsWithStatusZero) {
    const struct {
        const char* what;
        void (*prepare)();
    } table[] = {
        {"as started", [] {}},
        {"no descriptor free for the socket pair at first", leaveOneDescriptorFree},
    };
    for (const auto& row : table) {
        for (const auto delay : {0ms, 5ms, 20ms, 60ms, 150ms}) {
            const int status = startThenTerminate(delay, row.prepare);
            ASSERT_TRUE(WIFEXITED(status)) << row.what << ": died of signal " << WTERMSIG(status)
                                           << " after " << delay.count() << " ms";
            EXPECT_EQ(WEXITSTATUS(status), 0) << row.what << ", " << delay.count() << " ms";
        }
    }
}

// In a private network with two interfaces whose addresses the test sets, the entry
// offers both prefixes with their interfaces and still proposes the default route's.
TEST(OfferedPrefixes, BothNetworksOfTheMachineAreOffered) {
    const std::string command =
        std::string("QT_QPA_PLATFORM=offscreen ") + QUIT_HARNESS + " prefixes 2>/dev/null";
    FILE* harness = ::popen(command.c_str(), "r");
    ASSERT_NE(harness, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, harness) != nullptr) {
        out += buffer;
    }
    const int status = ::pclose(harness);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) {
        GTEST_SKIP() << "cannot create a network namespace with interfaces here (needs root)";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "6: an interface reported no carrier";
    EXPECT_EQ(out, "10.20.30\n10.20.30 \u2014 nfwired\n172.16.9 \u2014 nfwifi\n");
}

// The program reads and writes no files of its own: run with an empty home, shown, then
// quit, it leaves nothing of its own there (what the toolkit's font cache may write there
// is not the program's).
TEST(NoFilesOfItsOwn, AnEmptyHomeStaysFreeOfTheProgram) {
    char home[] = "/tmp/nf-home-XXXXXX";
    ASSERT_NE(::mkdtemp(home), nullptr);
    // The window is up and idle for a second before it is asked to quit.
    const int status = startThenTerminate(1s, [&home] {
        ::setenv("HOME", home, 1);
        for (const char* variable :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            ::unsetenv(variable);
        }
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> written;
    std::vector<std::string> ours;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        std::string path = entry.path().string().substr(std::strlen(home));
        std::string lower = path;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find("norvale") != std::string::npos) {
            ours.push_back(path);
        }
        written.push_back(std::move(path));
    }
    std::filesystem::remove_all(home);
    EXPECT_TRUE(ours.empty()) << ours.front();
    for (const std::string& path : written) {
        std::printf("written by the toolkit: %s\n", path.c_str());
    }
}

} // namespace
