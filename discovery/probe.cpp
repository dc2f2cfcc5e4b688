// A probe reads top to bottom like the job: turn, socket, connect, request, reply, record.
#include "probe.h"

#include "discovery/deadline.h"
#include "discovery/replyscanner.h"
#include "discovery/scopeexit.h"
#include "discovery/socket.h"

#include <array>
#include <sys/socket.h>

namespace discovery {
namespace {

using asio::ip::tcp;

constexpr std::size_t kReadChunkBytes = 16 * 1024;

// Asio gives the system's errors in a category of its own, which compares equal to no
// std::errc: its values are the system's errno values.
bool is(const std::error_code& error, std::errc expected) {
    if (error.category() == asio::system_category()) {
        return error.value() == static_cast<int>(expected);
    }
    return error == expected;
}

bool outOfDescriptors(const std::error_code& error) {
    return is(error, std::errc::too_many_files_open) ||
           is(error, std::errc::too_many_files_open_in_system);
}

// Errors this computer gives at once, before anything is sent: no route, a firewall or
// privacy setting that forbids the connection, no local address to send from.
bool failedLocally(const std::error_code& error) {
    for (const std::errc local : {std::errc::network_unreachable, std::errc::host_unreachable,
                                  std::errc::permission_denied, std::errc::operation_not_permitted,
                                  std::errc::address_not_available, std::errc::invalid_argument}) {
        if (is(error, local)) {
            return true;
        }
    }
    return false;
}

// A socket on the engine's loop for run, within the budget. Out of descriptors, the probe
// waits for another probe to give its socket back and tries again; when no other probe
// holds one, nothing will change: the host is counted as not probed.
asio::awaitable<bool> openProbeSocket(SweepBook& book, const std::shared_ptr<ProbeRun>& run,
                                      tcp::socket& socket) {
    bool afterRelease = false;
    for (;;) {
        if (!co_await book.leaseSocket(run, afterRelease)) {
            co_return false;
        }
        std::error_code error;
        Fd fd = openSocket(SOCK_STREAM, error);
        if (fd) {
            asio::error_code assigned;
            socket.assign(tcp::v4(), fd.get(), assigned);
            if (!assigned) {
                fd.release();
                co_return true;
            }
            error = assigned;
        }
        const bool othersHoldSockets = book.budget().held() > 1;
        book.releaseSocket();
        if (!outOfDescriptors(error) || !othersHoldSockets) {
            run->notProbedErrno = error.value();
            co_return false;
        }
        afterRelease = true;
    }
}

// Asks for the page and reads the reply into scanner until nothing more can change what it
// names, the reply ends, or the deadline cancels the reading.
asio::awaitable<void> exchange(tcp::socket& socket, const std::string& request,
                               ReplyScanner& scanner) {
    const auto [writeError, written] =
        co_await asio::async_write(socket, asio::buffer(request), kNoThrow);
    if (writeError) {
        co_return;
    }
    std::array<char, kReadChunkBytes> chunk;
    while (!scanner.done()) {
        const auto [readError, got] =
            co_await socket.async_read_some(asio::buffer(chunk), kNoThrow);
        if (got > 0) {
            scanner.feed({chunk.data(), got});
        }
        if (readError) {
            co_return;
        }
    }
}

} // namespace

asio::awaitable<void> probeHost(SweepBook& book, std::shared_ptr<ProbeRun> run) {
    // Released last-declared first: see the header.
    const ScopeExit counted([&] { book.probeEnded(*run); });
    const ScopeExit slot([&] { book.releaseSlot(*run); });
    const std::string ip = run->owner->subnet + "." + std::to_string(run->host);
    const auto address = parseIPv4Literal(ip);
    if (!address) {
        // Only strict literals are connected to: any other text would have to go to the
        // network's name server, and no lookup is ever made. Nothing is reached.
        run->triedNetwork = true;
        co_return;
    }
    run->address = ntohl(address->s_addr);
    if (!co_await book.claimHost(run)) {
        co_return;
    }
    const ScopeExit turn([&] { book.releaseHost(*run); });
    const auto executor = co_await asio::this_coro::executor;
    tcp::socket socket(executor);
    if (!co_await openProbeSocket(book, run, socket)) {
        co_return;
    }
    const ScopeExit lease([&] { book.releaseSocket(); });
    const ScopeExit closed([&] {
        asio::error_code ignored;
        socket.close(ignored);
    });

    run->triedNetwork = true;
    const tcp::endpoint device(asio::ip::address_v4(run->address), run->owner->port);
    SocketDeadline deadline(socket);
    deadline.expiresAfter(kConnectLimit);
    const auto [connectError] = co_await socket.async_connect(device, kNoThrow);
    // Cancelled by the deadline: no answer in time, so the network took the attempt.
    run->reachedNetwork = !connectError || !failedLocally(connectError);
    if (connectError) {
        co_return;
    }

    const std::string request = "GET / HTTP/1.0\r\nHost: " + ip + "\r\n\r\n";
    ReplyScanner scanner;
    deadline.expiresAfter(kExchangeLimit);
    co_await exchange(socket, request, scanner);
    scanner.finish();
    if (scanner.deviceName().empty()) {
        co_return;
    }
    // The connection stays open, and the slot taken, until the presenter has the record.
    run->stage = ProbeStage::Sending;
    SweepState& sweep = *run->owner;
    ScanResult record{ip, std::string(scanner.deviceName()), {}, sweep.serial, {}};
    const std::error_code none;
    co_await sweep.resultsChan.async_send(none, std::move(record), kNoThrow);
}

} // namespace discovery
