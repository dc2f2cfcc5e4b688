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
#include <iterator>
#include <poll.h>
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

// A run of the harness whose standard output is read line by line; its standard error goes
// to a file, read once it has ended.
class HarnessRun {
public:
    explicit HarnessRun(const std::vector<std::string>& args) {
        char errorsAt[] = "/tmp/nf-harness-stderr-XXXXXX";
        const int errors = ::mkstemp(errorsAt);
        errorsPath = errorsAt;
        int out[2];
        if (errors < 0 || ::pipe(out) != 0) {
            return;
        }
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(errors, STDERR_FILENO);
            ::close_range(STDERR_FILENO + 1, ~0U, 0);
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
        ::close(errors);
        fromHarness = out[0];
    }
    HarnessRun(const HarnessRun&) = delete;
    HarnessRun& operator=(const HarnessRun&) = delete;
    ~HarnessRun() {
        if (pid > 0 && !ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (fromHarness >= 0) {
            ::close(fromHarness);
        }
        ::unlink(errorsPath.c_str());
    }

    // Reads lines until `wanted` comes (true), the harness closes its output or `bound`
    // passes (false). Every line read is kept in `lines`.
    bool waitForLine(const std::string& wanted, std::chrono::milliseconds bound) {
        const auto giveUp = Clock::now() + bound;
        for (;;) {
            for (std::size_t end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                lines.push_back(pending.substr(0, end));
                pending.erase(0, end + 1);
                if (lines.back() == wanted) {
                    return true;
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now());
            pollfd ready{fromHarness, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char buffer[512];
            const ssize_t got = ::read(fromHarness, buffer, sizeof buffer);
            if (got <= 0) {
                closed = true;
                return false;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // Once the harness has closed its output: waits for its end and returns its status.
    int waitForEnd() {
        if (!ended) {
            ::waitpid(pid, &status, 0);
            ended = true;
        }
        return status;
    }

    // Whether the harness has ended by itself (its wait status then in `status`).
    bool endedByItself() {
        ended = ended || ::waitpid(pid, &status, WNOHANG) == pid;
        return ended;
    }

    // Sends sig and waits for the end at most `bound`; false when it had not ended by then.
    bool endsOn(int sig, std::chrono::milliseconds bound) {
        ::kill(pid, sig);
        const auto giveUp = Clock::now() + bound;
        while (!endedByItself()) {
            if (Clock::now() >= giveUp) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::string errors() const {
        std::ifstream file(errorsPath);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    bool said(const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(), [&text](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    pid_t pid = -1;
    int status = 0;
    std::vector<std::string> lines;
    bool closed = false; // the harness closed its output: it is ending

private:
    int fromHarness = -1;
    std::string pending;
    std::string errorsPath;
    bool ended = false;
};

// How long a window may take to come up and scan, on a busy machine under a sanitizer.
constexpr auto kShownWithin = 60s;
// Where the window may be frozen for good, how long it is given to draw before it is quit.
[[maybe_unused]] constexpr auto kDrawnOrFrozenWithin = 10s;
// From SIGINT or SIGTERM to the process's end.
constexpr auto kQuitWithin = 1s;
// What the window's row says when the engine could not start (ui/results/sweepnotes.cpp).
constexpr const char* kNoEngine = "scanning could not start.";
constexpr int kCannotLimit = 8;

bool endedWithStatusZero(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whatever the GUI thread waits for (here: nothing, for good), SIGTERM and SIGINT end the
// process with status 0 within a second.
TEST(QuitWhenFrozen, ASignalEndsTheProcessWithStatusZero) {
    for (const int sig : {SIGTERM, SIGINT}) {
        HarnessRun run({"frozen"});
        const bool frozen = run.waitForLine("frozen", kShownWithin);
        if (!frozen && run.closed && WIFEXITED(run.waitForEnd()) &&
            WEXITSTATUS(run.status) == kNoNamespace) {
            GTEST_SKIP() << "cannot create a network namespace here (needs root)";
        }
        ASSERT_TRUE(frozen) << run.errors();
        ASSERT_TRUE(run.endsOn(sig, kQuitWithin)) << "signal " << sig << ": still running";
        EXPECT_TRUE(endedWithStatusZero(run.status)) << "signal " << sig;
    }
}

// What a limit given at start-up comes to: the harness's lines and how it ended. A window
// that comes up is quit with SIGTERM, and so is one that never comes up but never ends.
struct AtLimit {
    bool shown = false;
    bool noEngine = false;
    bool endedByItself = false;
    bool quitInTime = false;
    int status = 0;
    std::string errors;
};

AtLimit startAtLimit(const char* kind, int limit) {
    HarnessRun run({kind, std::to_string(limit)});
    AtLimit result;
    result.shown = run.waitForLine("shown", kShownWithin);
    result.noEngine = run.said(kNoEngine);
    if (!result.shown && run.closed) {
        run.waitForEnd();
    }
    result.endedByItself = !result.shown && run.endedByItself();
    if (!result.endedByItself) {
        result.quitInTime = run.endsOn(SIGTERM, kQuitWithin);
    }
    result.status = run.status;
    result.errors = run.errors();
    return result;
}

// With the open-file limit (soft and hard) set from the start, from below what the toolkit
// needs up to a few more than the window holds: the window comes up and quits on SIGTERM
// with status 0, with no engine where the limit leaves it no descriptor (its press says
// so); or the toolkit itself ends the program before any window, having found no
// descriptor for its own start. No exception of the program's ever ends it.
TEST(StartUpAtLowOpenFileLimit, AWindowComesUpOrTheToolkitEndsIt) {
#ifdef NF_SANITIZER_NEEDS_DESCRIPTORS
    GTEST_SKIP() << "UBSan opens a pipe of its own for its checks";
#endif
    bool someWithoutEngine = false;
    bool someWithEngine = false;
    for (const int limit : {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16}) {
        const AtLimit at = startAtLimit("openfiles", limit);
        if (at.endedByItself && WIFEXITED(at.status) && WEXITSTATUS(at.status) == kNoNamespace) {
            GTEST_SKIP() << "cannot create a network namespace here (needs root)";
        }
        EXPECT_EQ(at.errors.find("terminate called"), std::string::npos) << "at " << limit << ":\n"
                                                                         << at.errors;
        if (at.endedByItself) {
            continue; // the toolkit's own end: no platform plugin, no event loop
        }
        EXPECT_TRUE(at.quitInTime) << "at " << limit << ": still running after SIGTERM";
        EXPECT_TRUE(endedWithStatusZero(at.status)) << "at " << limit;
        someWithoutEngine = someWithoutEngine || (at.shown && at.noEngine);
        someWithEngine = someWithEngine || (at.shown && !at.noEngine);
    }
    EXPECT_TRUE(someWithoutEngine) << "no limit tried left the window without an engine";
    EXPECT_TRUE(someWithEngine) << "no limit tried let the engine start";
}

// With at most N threads from the start: with one, the engine's thread cannot start and a
// press says so; with more it scans. Either way SIGTERM ends it with status 0 at once.
TEST(StartUpAtThreadLimit, AWindowComesUpAndQuits) {
    for (const int limit : {1, 2, 3, 4}) {
        const AtLimit at = startAtLimit("threads", limit);
        if (at.endedByItself && WIFEXITED(at.status) && WEXITSTATUS(at.status) == kNoNamespace) {
            GTEST_SKIP() << "cannot create a network namespace here (needs root)";
        }
        if (at.endedByItself && WIFEXITED(at.status) && WEXITSTATUS(at.status) == kCannotLimit) {
            GTEST_SKIP() << "cannot limit the threads of a user here (needs root)";
        }
        ASSERT_FALSE(at.endedByItself) << "at " << limit << ":\n" << at.errors;
        EXPECT_TRUE(at.quitInTime) << "at " << limit << ": still running after SIGTERM";
        EXPECT_TRUE(endedWithStatusZero(at.status)) << "at " << limit;
        EXPECT_EQ(at.errors.find("terminate called"), std::string::npos) << at.errors;
        if (limit == 1) {
            EXPECT_TRUE(at.shown && at.noEngine) << "one thread, the window's own";
        }
    }
}

// Shown and idle, the window may start no thread more; then the list gets a scroll bar,
// whose long fills the toolkit hands to its pooled threads. Where those are the global
// pool's (kept from start-up), the bar is drawn; either way SIGTERM ends it with status 0.
TEST(PaintAtThreadLimit, TheWindowDrawsOrQuits) {
    HarnessRun run({"paintlimit"});
    const bool limited = run.waitForLine("limited", kShownWithin);
    if (!limited && run.closed && WIFEXITED(run.waitForEnd())) {
        if (WEXITSTATUS(run.status) == kNoNamespace) {
            GTEST_SKIP() << "cannot create a network namespace here (needs root)";
        }
        if (WEXITSTATUS(run.status) == kCannotLimit) {
            GTEST_SKIP() << "cannot limit the threads of a user here (needs root)";
        }
    }
    ASSERT_TRUE(limited) << run.errors();
#if NF_QT_PAINTS_ON_THE_GLOBAL_POOL
    const bool painted = run.waitForLine("painted", kShownWithin);
    EXPECT_TRUE(painted) << "the scroll bar waits for a thread that cannot start";
#else
    // The toolkit's own pool, which no public interface reaches, may wait for good: a few
    // seconds tell whether the bar was drawn, for the log.
    const bool painted = run.waitForLine("painted", kDrawnOrFrozenWithin);
    std::printf("scroll bar drawn at the thread limit: %s\n", painted ? "yes" : "no");
#endif
    ASSERT_TRUE(run.endsOn(SIGTERM, kQuitWithin)) << "still running after SIGTERM";
    EXPECT_TRUE(endedWithStatusZero(run.status));
}

} // namespace
