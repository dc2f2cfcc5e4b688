// The process ends at once with status 0 when asked to quit in the middle of a sweep.
#include "discovery/cores.h"
#include "tests/support/pidsgroup.h"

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
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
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

// How a run of the harness went that was asked to quit with SIGTERM.
struct TerminatedRun {
    std::string output; // stdout and stderr together
    bool answered = false;
    bool endedBeforeAsked = false;
    bool endedAfterAsked = false;
    int status = 0;
    Clock::duration toEnd{}; // from SIGTERM to the end
};

constexpr auto kAnswerLimit = 60s;
constexpr auto kEndLimit = 10s;

// Whether the child has ended, waiting at most until `until`.
bool endsBy(pid_t child, Clock::time_point until, int& status) {
    while (true) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            return true;
        }
        if (Clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
}

// Runs the harness with args on the offscreen platform, reading what it writes until it
// prints "answered" or ends (at most kAnswerLimit); then sends SIGTERM when it still runs,
// and waits at most kEndLimit for its end (killing it after that).
TerminatedRun runThenTerminate(const std::vector<std::string>& args) {
    TerminatedRun run;
    int out[2];
    if (::pipe(out) != 0) {
        return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<char*> argv{const_cast<char*>(QUIT_HARNESS)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(QUIT_HARNESS, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    const auto giveUp = Clock::now() + kAnswerLimit;
    while (run.output.find("answered\n") == std::string::npos && Clock::now() < giveUp) {
        pollfd readable{out[0], POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now());
        if (::poll(&readable, 1, static_cast<int>(left.count()) + 1) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0) {
            break; // the harness ended
        }
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    run.answered = run.output.find("answered\n") != std::string::npos;
    if (endsBy(child, Clock::now() + (run.answered ? 0s : 5s), run.status)) {
        run.endedBeforeAsked = true;
    } else {
        const auto asked = Clock::now();
        ::kill(child, SIGTERM);
        run.endedAfterAsked = endsBy(child, asked + kEndLimit, run.status);
        run.toEnd = Clock::now() - asked;
        if (!run.endedAfterAsked) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &run.status, 0);
        }
    }
    char buffer[512];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    return run;
}

// Whether SIGTERM ended the run with status 0 well inside the deadline a stuck GUI thread
// gets (half a second), with room for a busy machine.
void expectEndedBySigterm(const TerminatedRun& run) {
    EXPECT_TRUE(run.endedAfterAsked)
        << "still running " << kEndLimit.count() << " s after SIGTERM:\n"
        << run.output;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << "status " << run.status << "\n"
        << run.output;
    EXPECT_LT(run.toEnd, 5s);
}

// A thread limit that leaves no thread beyond those the window has, or one or two more: the
// window still answers (a press says why nothing is probed, a resize is laid out and drawn)
// and SIGTERM ends the program with status 0.
class ThreadLimitOnceUp : public ::testing::TestWithParam<int> {};

TEST_P(ThreadLimitOnceUp, TheWindowAnswersAndSigtermEndsIt) {
    std::string why;
    std::optional<fake::PidsGroup> group = fake::PidsGroup::make(why);
    if (!group) {
        GTEST_SKIP() << why;
    }
    const TerminatedRun run =
        runThenTerminate({"threadlimit" + std::to_string(GetParam()), group->path()});
    if (run.endedBeforeAsked && WIFEXITED(run.status) && WEXITSTATUS(run.status) == kNoNamespace) {
        GTEST_SKIP() << "cannot create a network namespace here (needs root)";
    }
    EXPECT_TRUE(run.answered) << "the window stopped answering (status " << run.status
                              << "; 4: the press did not say why):\n"
                              << run.output;
    expectEndedBySigterm(run);
}

INSTANTIATE_TEST_SUITE_P(ThreadsBeyondItsOwn, ThreadLimitOnceUp, ::testing::Values(0, 1, 2));

// Started under a thread limit of one to ten threads beyond the toolkit's full drawing pool
// (a thread per processor), and every limit below: the program either ends at start-up
// with status 1, saying why, or shows a window that draws and SIGTERM ends; it never starts
// a window that stops. A window comes up once there is room for the quit watchdog, one
// drawing thread and the presenter (and a few the toolkit may start for itself, such as a
// session bus's), however many processors the machine has.
TEST(ThreadLimitAtStart, EndsSayingWhyOrAnswers) {
    std::string why;
    std::optional<fake::PidsGroup> group = fake::PidsGroup::make(why);
    if (!group) {
        GTEST_SKIP() << why;
    }
    // The watchdog, the presenter, one drawing thread, and 3 to spare.
    constexpr int kFewestForAWindow = 3 + 3;
    std::optional<int> firstAnswered;
    const int most = discovery::usableCores() + 9;
    for (int extra = 0; extra <= most; ++extra) {
        SCOPED_TRACE("room for " + std::to_string(extra) + " threads more");
        const TerminatedRun run =
            runThenTerminate({"startlimit" + std::to_string(extra), group->path()});
        if (run.endedBeforeAsked && WIFEXITED(run.status) &&
            WEXITSTATUS(run.status) == kNoNamespace) {
            GTEST_SKIP() << "cannot create a network namespace here (needs root)";
        }
        if (run.endedBeforeAsked) {
            EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1)
                << "status " << run.status << "\n"
                << run.output;
            EXPECT_NE(run.output.find("Norvale Finder cannot start: "), std::string::npos)
                << run.output;
            continue;
        }
        EXPECT_TRUE(run.answered) << "the window stopped answering:\n" << run.output;
        if (run.answered && !firstAnswered) {
            firstAnswered = extra;
        }
        expectEndedBySigterm(run);
    }
    ASSERT_TRUE(firstAnswered) << "no limit tried leaves room for the window";
    EXPECT_LE(*firstAnswered, kFewestForAWindow);
}

// SIGTERM ends the process with status 0 even when the GUI thread never returns to its
// event loop.
TEST(QuitWithTheGuiThreadStuck, SigtermEndsWithStatusZero) {
    const auto start = Clock::now();
    const int status = std::system(
        (std::string("QT_QPA_PLATFORM=offscreen timeout -s KILL 20 ") + QUIT_HARNESS + " stuck")
            .c_str());
    const auto took = Clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoNamespace) {
        GTEST_SKIP() << "cannot create a network namespace here (needs root)";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "137: still running 20 s after SIGTERM";
    EXPECT_LT(took, 10s);
}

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

TEST(QuitDuringStartUp, SigtermAtAnyMomentEndsWithStatusZero) {
    for (const auto delay : {0ms, 5ms, 20ms, 60ms, 150ms}) {
        const int status = startThenTerminate(delay, [] {});
        ASSERT_TRUE(WIFEXITED(status))
            << "died of signal " << WTERMSIG(status) << " after " << delay.count() << " ms";
        EXPECT_EQ(WEXITSTATUS(status), 0) << delay.count() << " ms";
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
