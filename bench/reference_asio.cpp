// The engine's whole job on Asio with nothing of the engine's own: one io_context on one
// thread, a coroutine per host, 50 at a time, connect within 800 ms, one 1 s deadline for
// the request and every read, the reply read through the engine's scanner. What the
// engine costs beyond it is its book (sweeps and their hosts), socket budget, notes and
// results stream.
//
//   reference_asio PORT [PREFIX]    prints "WALL_MS RSS_AT_START_KB DEVICES SWEEP_CPU_MS",
//                                   as sweep_bench --sweep does
#include "bench/selfmeasure.h"
#include "discovery/asio.h"
#include "discovery/replyscanner.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using bench::processCpuMs;
using bench::residentKilobytes;

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int kLastHost = 254;
constexpr std::size_t kParallel = 50;
constexpr std::chrono::milliseconds kConnectLimit{800};
constexpr std::chrono::milliseconds kExchangeLimit{1000};
constexpr std::size_t kReadChunkBytes = 16 * 1024;

using Slots = asio::experimental::channel<void(asio::error_code, int)>;

asio::awaitable<void> probe(std::string ip, std::uint16_t port, Slots& slots, int& devices) {
    const auto executor = co_await asio::this_coro::executor;
    tcp::socket socket(executor);
    asio::steady_timer deadline(executor);
    // What the timer's handler may still cancel: nothing once the probe has ended.
    const auto target = std::make_shared<tcp::socket*>(&socket);
    const auto arm = [&](Clock::duration limit) {
        deadline.expires_after(limit);
        deadline.async_wait([target](const asio::error_code& error) {
            if (!error && *target != nullptr) {
                (*target)->cancel();
            }
        });
    };
    const tcp::endpoint device(asio::ip::make_address_v4(ip), port);
    socket.open(tcp::v4());
    arm(kConnectLimit);
    const auto [connectError] = co_await socket.async_connect(device, discovery::kNoThrow);
    if (!connectError) {
        arm(kExchangeLimit);
        const std::string request = "GET / HTTP/1.0\r\nHost: " + ip + "\r\n\r\n";
        discovery::ReplyScanner scanner;
        const auto [writeError, written] =
            co_await asio::async_write(socket, asio::buffer(request), discovery::kNoThrow);
        std::array<char, kReadChunkBytes> chunk;
        while (!writeError && !scanner.done()) {
            const auto [readError, got] =
                co_await socket.async_read_some(asio::buffer(chunk), discovery::kNoThrow);
            if (got > 0) {
                scanner.feed({chunk.data(), got});
            }
            if (readError) {
                break;
            }
        }
        scanner.finish();
        devices += scanner.deviceName().empty() ? 0 : 1;
    }
    *target = nullptr;
    deadline.cancel();
    socket.close();
    slots.try_receive([](asio::error_code, int) {});
}

asio::awaitable<void> sweep(std::string prefix, std::uint16_t port, int& devices) {
    const auto executor = co_await asio::this_coro::executor;
    Slots slots(executor, kParallel);
    for (int host = 1; host <= kLastHost; ++host) {
        const asio::error_code none;
        const int slot = host;
        co_await slots.async_send(none, slot, discovery::kNoThrow);
        asio::co_spawn(executor, probe(prefix + "." + std::to_string(host), port, slots, devices),
                       asio::detached);
    }
    // Every slot back: every probe has ended.
    for (std::size_t taken = 0; taken < kParallel; ++taken) {
        const asio::error_code none;
        const int slot = 0;
        co_await slots.async_send(none, slot, discovery::kNoThrow);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: reference_asio PORT [PREFIX]\n");
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const std::string prefix = argc > 2 ? argv[2] : "127.0.0";
    const long baseline = residentKilobytes();
    const double cpuAtStart = processCpuMs();
    const auto start = Clock::now();
    asio::io_context loop(1);
    int devices = 0;
    asio::co_spawn(loop, sweep(prefix, port, devices), asio::detached);
    loop.run();
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%.1f %ld %d %.2f\n", wall, baseline, devices, processCpuMs() - cpuAtStart);
    return 0;
}
