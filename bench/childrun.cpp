// Children are timed and sampled from the parent, so a program that reports nothing of its
// own (nmap, an older build of this benchmark) is measured as this one is.
#include "childrun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kThreadSampleEvery{2};
// /proc/PID/stat: the number of threads is the 20th field, the 18th after the command's
// closing parenthesis (the command itself may hold spaces).
constexpr int kThreadsFieldAfterCommand = 18;

int threadsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 0; i < kThreadsFieldAfterCommand && fields >> field; ++i) {
    }
    return field.empty() ? -1 : std::atoi(field.c_str());
}

double cpuMsOf(const rusage& usage) {
    const auto ms = [](timeval t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

std::string selfPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

ChildRun runChild(const std::vector<std::string>& args) {
    ChildRun run;
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& arg : copy) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        std::perror("pipe");
        return run;
    }
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return run;
    }
    std::atomic<bool> sampling{true};
    std::atomic<int> peak{0};
    std::thread sampler([&] {
        while (sampling.load()) {
            peak.store(std::max(peak.load(), threadsOf(child)));
            std::this_thread::sleep_for(kThreadSampleEvery);
        }
    });
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ::close(out[0]);
    sampling.store(false);
    sampler.join();
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.cpuMs = cpuMsOf(usage);
    run.peakRssKb = usage.ru_maxrss;
    run.peakThreads = peak.load();
    return run;
}

} // namespace bench
