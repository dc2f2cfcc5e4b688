// A one-thread epoll loop that does the engine's whole job and nothing else, as the floor
// the engine's CPU time is held against: 254 hosts, 50 at a time, connect within 800 ms,
// one 1 s deadline for the request and every read, the reply read through the engine's own
// scanner until it is decided or the host closes.
//
//   reference_loop PORT [PREFIX]    prints "WALL_MS RSS_AT_START_KB DEVICES SWEEP_CPU_MS",
//                                   as sweep_bench --sweep does
#include "bench/selfmeasure.h"
#include "discovery/replyscanner.h"
#include "discovery/socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::processCpuMs;
using bench::residentKilobytes;

using Clock = std::chrono::steady_clock;

constexpr int kFirstHost = 1;
constexpr int kLastHost = 254;
constexpr int kParallel = 50;
constexpr std::chrono::milliseconds kConnectLimit{800};
constexpr std::chrono::milliseconds kExchangeLimit{1000};
constexpr std::size_t kReadChunkBytes = 16 * 1024;
constexpr const char* kDefaultPrefix = "127.0.0";

struct Probe {
    int host = 0;
    std::string ip;
    discovery::Fd fd;
    bool connected = false;
    Clock::time_point deadline;
    std::optional<discovery::ReplyScanner> scanner;
};

class Loop {
public:
    Loop(std::string prefix, std::uint16_t port)
        : prefix(std::move(prefix)), port(port), epoll(::epoll_create1(EPOLL_CLOEXEC)) {}

    // Runs every host to its end; the devices found. Never inlined, so that the benchmark
    // can count the instructions of the loop alone, as it counts the engine's.
    [[gnu::noinline]] int run() {
        std::array<epoll_event, kParallel> events;
        for (;;) {
            while (nextHost <= kLastHost && startNext()) {
            }
            if (running == 0) {
                return devices;
            }
            const int ready = ::epoll_wait(epoll.get(), events.data(), kParallel, waitMs());
            for (int i = 0; i < ready; ++i) {
                step(slots[events[static_cast<std::size_t>(i)].data.u32]);
            }
            const auto now = Clock::now();
            for (Probe& probe : slots) {
                if (probe.fd && probe.deadline <= now) {
                    end(probe);
                }
            }
        }
    }

private:
    // Starts the next host in a free slot; false when none is free.
    bool startNext() {
        for (std::size_t slot = 0; slot < slots.size(); ++slot) {
            if (slots[slot].fd) {
                continue;
            }
            Probe& probe = slots[slot];
            probe = Probe{};
            probe.host = nextHost++;
            probe.ip = prefix + "." + std::to_string(probe.host);
            probe.fd = discovery::Fd(
                ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            if (!probe.fd || ::inet_pton(AF_INET, probe.ip.c_str(), &address.sin_addr) != 1) {
                probe.fd = discovery::Fd();
                return true; // nothing to probe: the next host takes the slot
            }
            ++running;
            probe.deadline = Clock::now() + kConnectLimit;
            const int result = ::connect(
                probe.fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
            epoll_event interest{};
            interest.events = EPOLLOUT;
            interest.data.u32 = static_cast<std::uint32_t>(slot);
            if ((result != 0 && errno != EINPROGRESS) ||
                ::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, probe.fd.get(), &interest) != 0) {
                end(probe);
            }
            return true;
        }
        return false;
    }

    void step(Probe& probe) {
        if (!probe.fd) {
            return;
        }
        if (!probe.connected) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(probe.fd.get(), SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                end(probe);
                return;
            }
            probe.connected = true;
            probe.deadline = Clock::now() + kExchangeLimit;
            const std::string request = "GET / HTTP/1.0\r\nHost: " + probe.ip + "\r\n\r\n";
            if (::send(probe.fd.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(request.size())) {
                end(probe);
                return;
            }
            probe.scanner.emplace();
            epoll_event interest{};
            interest.events = EPOLLIN;
            interest.data.u32 = static_cast<std::uint32_t>(&probe - slots.data());
            ::epoll_ctl(epoll.get(), EPOLL_CTL_MOD, probe.fd.get(), &interest);
            return;
        }
        std::array<char, kReadChunkBytes> chunk;
        for (;;) {
            const ssize_t got = ::recv(probe.fd.get(), chunk.data(), chunk.size(), 0);
            if (got > 0) {
                probe.scanner->feed({chunk.data(), static_cast<std::size_t>(got)});
                if (probe.scanner->done()) {
                    end(probe);
                    return;
                }
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            }
            end(probe); // the host closed, or the read failed
            return;
        }
    }

    // The probe is over: the record, if a device answered; its slot is free.
    void end(Probe& probe) {
        if (probe.scanner) {
            probe.scanner->finish();
            const std::string name(probe.scanner->deviceName());
            devices += name.empty() ? 0 : 1;
            lastName = name;
        }
        probe.fd = discovery::Fd(); // closing it also takes it out of the epoll set
        probe.scanner.reset();
        --running;
    }

    int waitMs() const {
        auto soonest = Clock::time_point::max();
        for (const Probe& probe : slots) {
            if (probe.fd) {
                soonest = std::min(soonest, probe.deadline);
            }
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(soonest - Clock::now()).count();
        return static_cast<int>(std::max<long long>(0, left));
    }

    const std::string prefix;
    const std::uint16_t port;
    discovery::Fd epoll;
    std::array<Probe, kParallel> slots;
    int nextHost = kFirstHost;
    int running = 0;
    int devices = 0;
    std::string lastName; // the record a device's probe makes
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: reference_loop PORT [PREFIX]\n");
        return 2;
    }
    const long baseline = residentKilobytes();
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const double cpuAtStart = processCpuMs();
    const auto start = Clock::now();
    Loop loop(argc == 3 ? argv[2] : kDefaultPrefix, port);
    const int devices = loop.run();
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%.1f %ld %d %.2f\n", wall, baseline, devices, processCpuMs() - cpuAtStart);
    return 0;
}
