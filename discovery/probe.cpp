// A probe coroutine reads top to bottom like the job: host, socket, connect, request,
// reply, record; then the next host.
#include "probe.h"

#include "discovery/deadline.h"
#include "discovery/filelimit.h"
#include "discovery/replyscanner.h"
#include "discovery/scopeexit.h"
#include "discovery/socket.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace discovery {
namespace {

using asio::ip::tcp;

// A probe coroutine reads into a small buffer, grown once a reply fills it: most replies
// are a page of a few hundred bytes, and fifty untouched 16 KiB buffers a sweep would cost
// their page faults.
constexpr std::size_t kFirstReadBytes = 2 * 1024;
constexpr std::size_t kReadChunkBytes = 16 * 1024;
// openProbeSocket: the budget had no socket to give.
constexpr int kNoSocket = -1;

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

// What a probe coroutine keeps from host to host, so that no host allocates it again.
struct Tools {
    explicit Tools(const asio::any_io_executor& executor) : deadline(executor) {}
    SocketDeadline deadline;
    ReplyScanner scanner;
    std::string request;
    std::vector<char> chunk = std::vector<char>(kFirstReadBytes);
};

// A socket on the engine's loop within the budget: 0, or kNoSocket when the budget has
// none to give, or the system's errno. Out of descriptors, the budget lends no more than
// the other probes hold, and this one waits for one of them to give its socket back.
asio::awaitable<int> openProbeSocket(SocketBudget& budget, const std::uint64_t& sweepOrder,
                                     tcp::socket& socket) {
    for (;;) {
        if (!budget.tryAcquire()) {
            const bool lent = co_await budget.acquire(sweepOrder);
            if (!lent) {
                co_return kNoSocket;
            }
        }
        std::error_code error;
        Fd fd = openSocket(SOCK_STREAM, error);
        if (fd) {
            asio::error_code assigned;
            socket.assign(tcp::v4(), fd.get(), assigned);
            if (!assigned) {
                fd.release();
                co_return 0;
            }
            error = assigned;
        }
        if (!outOfDescriptors(error)) {
            budget.release();
            co_return error.value();
        }
        budget.refused(openFileLimit(), error.value());
    }
}

// Asks for the page and reads the reply into scanner until nothing more can change what it
// names, the reply ends, or the deadline cancels the reading.
asio::awaitable<void> exchange(tcp::socket& socket, Tools& tools) {
    const auto [writeError, written] =
        co_await asio::async_write(socket, asio::buffer(tools.request), kNoThrow);
    if (writeError) {
        co_return;
    }
    while (!tools.scanner.done()) {
        const auto [readError, got] =
            co_await socket.async_read_some(asio::buffer(tools.chunk), kNoThrow);
        if (got > 0) {
            tools.scanner.feed({tools.chunk.data(), got});
        }
        if (got == tools.chunk.size() && got < kReadChunkBytes) {
            tools.chunk.resize(kReadChunkBytes);
        }
        if (readError) {
            co_return;
        }
    }
}

// Connects socket to device. A connection that is made at once (on a fast network the
// handshake is often over before connect() returns) is seen at once with poll(), the call
// Asio's own connect makes after the loop has reported the socket writable: the exchange's
// deadline then starts when the connection was made, not once the loop has got round to
// every other probe started in the same turn.
asio::awaitable<std::error_code> connectTo(tcp::socket& socket, const tcp::endpoint& device) {
    const int fd = socket.native_handle();
    if (::connect(fd, device.data(), static_cast<socklen_t>(device.size())) == 0) {
        co_return std::error_code{};
    }
    if (errno != EINPROGRESS) {
        co_return std::error_code(errno, std::generic_category());
    }
    pollfd writable{fd, POLLOUT, 0};
    if (::poll(&writable, 1, 0) == 0) {
        const auto [waitError] = co_await socket.async_wait(tcp::socket::wait_write, kNoThrow);
        if (waitError) {
            co_return waitError; // the deadline: operation_aborted
        }
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    co_return std::error_code(error, std::generic_category());
}

// "prefix.host", which a record names and the request's Host line carries.
std::string addressText(const std::string& subnet, int host) {
    std::array<char, 4> number{};
    const auto end = std::to_chars(number.data(), number.data() + number.size(), host).ptr;
    std::string text;
    text.reserve(subnet.size() + 4);
    text.append(subnet).append(".").append(number.data(), end);
    return text;
}

// One host, until its connection is closed and its socket given back.
asio::awaitable<void> probeHost(SweepBook& book, Sweep& sweep, int host, Tools& tools) {
    tcp::socket socket(co_await asio::this_coro::executor);
    const int failed = co_await openProbeSocket(book.budget(), sweep.order, socket);
    if (failed != 0) {
        ++sweep.notProbed;
        sweep.whyNotProbed = failed == kNoSocket
                                 ? book.budget().whyNone(sweep.subnet)
                                 : SweepNote{NoteKind::NotProbedSystem, sweep.subnet, 0, failed};
        co_return;
    }
    // Closed before its socket goes back to the budget, and with no deadline left on it.
    const ScopeExit lease([&] {
        asio::error_code ignored;
        socket.close(ignored);
        if (!book.stopped()) {
            book.budget().release();
        }
    });
    const ScopeExit quiet([&] { tools.deadline.clear(); });

    sweep.triedNetwork = true;
    const tcp::endpoint device(asio::ip::address_v4(*sweep.network + static_cast<unsigned>(host)),
                               sweep.port);
    tools.deadline.expiresAfter(socket, kConnectLimit);
    const std::error_code connectError = co_await connectTo(socket, device);
    // Cancelled by the deadline: no answer in time, so the network took the attempt.
    sweep.reachedNetwork = sweep.reachedNetwork || !connectError || !failedLocally(connectError);
    if (connectError) {
        co_return;
    }

    std::string ip = addressText(sweep.subnet, host);
    tools.request.assign("GET / HTTP/1.0\r\nHost: ").append(ip).append("\r\n\r\n");
    tools.scanner.reset();
    tools.deadline.expiresAfter(socket, kExchangeLimit);
    co_await exchange(socket, tools);
    tools.scanner.finish();
    if (tools.scanner.deviceName().empty()) {
        co_return;
    }
    // Stamped now, with the newest press's serial: the connection stays open, and the
    // host's slot taken, until the presenter has the record.
    sweep.hosts[static_cast<std::size_t>(host)] = HostState::Sending;
    auto record = std::make_unique<ScanResult>();
    record->IP = std::move(ip);
    record->Name = tools.scanner.deviceName();
    record->Sweep = sweep.press.serial;
    const std::error_code none;
    co_await sweep.press.resultsChan->async_send(none, std::move(record), kNoThrow);
}

} // namespace

asio::awaitable<void> probeHosts(SweepBook& book, Sweep& sweep) {
    Tools tools(co_await asio::this_coro::executor);
    for (int host = sweep.takeHost(); host != 0; host = sweep.takeHost()) {
        co_await probeHost(book, sweep, host, tools);
        sweep.closed(host);
    }
}

} // namespace discovery
