// The fake LAN: one listener per host on 127.0.0.N, one thread per served connection.
#include "fakelan.h"

#include "discovery/filelimit.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fake {

sockaddr_in loopbackAddress(int number, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl((127u << 24) | static_cast<std::uint32_t>(number));
    return address;
}

namespace {

using discovery::Fd;

#ifndef MSG_NOSIGNAL
constexpr int MSG_NOSIGNAL = 0; // macOS: the sockets carry SO_NOSIGPIPE instead
#endif
#ifndef POLLRDHUP
constexpr short POLLRDHUP = 0; // macOS: a peer's close shows as readable end of stream
#endif

// A close-on-exec descriptor from fd, which the call that made it may not mark itself.
Fd closeOnExec(int fd) {
    if (fd >= 0) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
#ifdef SO_NOSIGPIPE
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    }
    return Fd(fd);
}

Fd newSocket(int type) {
    return closeOnExec(::socket(AF_INET, type, 0));
}

// Says which call failed for host N and why, from errno as that call left it (a failed
// socket() leaves no descriptor to blame: EMFILE at a low open-file limit, not EBADF).
[[noreturn]] void cannotListen(int number, const char* call) {
    const int error = errno;
    throw std::runtime_error("fake LAN: cannot listen on 127.0.0." + std::to_string(number) + ": " +
                             call + ": " + std::generic_category().message(error) + " (errno " +
                             std::to_string(error) + ")");
}

// The port a listener asked to bind to port 0 on host N was given.
std::uint16_t boundPort(const Fd& fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// How many ports a fake LAN tries before it gives up finding one free on every host: with
// another program holding half the ports on a few hosts, one in 16 or so is.
constexpr int kMostPortTries = 1000;

Fd listenOn(int number, std::uint16_t port, int backlog) {
    Fd fd = newSocket(SOCK_STREAM);
    if (!fd) {
        cannotListen(number, "socket");
    }
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = loopbackAddress(number, port);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        cannotListen(number, "bind");
    }
    if (::listen(fd.get(), backlog) != 0) {
        cannotListen(number, "listen");
    }
    return fd;
}

#ifdef __APPLE__
// xnu turns a backlog of 0 into the system's default, so a dropping host listens with the
// smallest real queue and is filled until a handshake no longer completes.
constexpr int kDropBacklog = 1;
constexpr int kMostFillers = 16;
constexpr int kHandshakeWaitMs = 200;

void fillAcceptQueue(int number, std::uint16_t port, std::vector<Fd>& fillers) {
    const sockaddr_in address = loopbackAddress(number, port);
    for (int i = 0; i < kMostFillers; ++i) {
        Fd fd = newSocket(SOCK_STREAM);
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS) {
            throw std::runtime_error("fake LAN: cannot fill the accept queue");
        }
        pollfd pfd{fd.get(), POLLOUT, 0};
        if (::poll(&pfd, 1, kHandshakeWaitMs) <= 0) {
            return; // this SYN was dropped: the queue is full
        }
        fillers.push_back(std::move(fd));
    }
    throw std::runtime_error("fake LAN: the accept queue never filled");
}
#else
// Linux keeps one more connection than a backlog of 0 in the accept queue: one filler.
constexpr int kDropBacklog = 0;

void fillAcceptQueue(int number, std::uint16_t port, std::vector<Fd>& fillers) {
    Fd fd = newSocket(SOCK_STREAM);
    const sockaddr_in address = loopbackAddress(number, port);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("fake LAN: cannot fill the accept queue");
    }
    fillers.push_back(std::move(fd));
}
#endif

void sendAllBlocking(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // the prober went away
        }
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
}

} // namespace

Host serve(std::string reply, After after) {
    Host host;
    host.kind = Kind::Serve;
    host.reply = std::move(reply);
    host.after = after;
    return host;
}

Host silent() {
    Host host;
    host.kind = Kind::Silent;
    return host;
}

Host dropping() {
    Host host;
    host.kind = Kind::Drop;
    return host;
}

Host trickling(std::chrono::milliseconds every) {
    Host host = serve("HTTP/1.0 200 OK\r\n");
    host.trickleEvery = every;
    return host;
}

Host oneAtATime(std::string reply, std::chrono::milliseconds hold) {
    Host host = serve(std::move(reply));
    host.hold = hold;
    host.oneAtATime = true;
    return host;
}

std::optional<PortHold> holdOnEveryHost(std::uint16_t port) {
    PortHold hold;
    hold.port = port;
    for (int number = kFirstHost; number <= kLastHost; ++number) {
        Fd fd = newSocket(SOCK_STREAM);
        if (!fd) {
            cannotListen(number, "socket");
        }
        // No SO_REUSEADDR: with it another socket that sets it too could bind beside this one.
        const sockaddr_in address = loopbackAddress(number, port);
        if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            hold.byHost.emplace(number, std::move(fd));
        } else if (errno != EADDRNOTAVAIL) {
            return std::nullopt; // taken there (or in TIME_WAIT there)
        }
    }
    return hold;
}

namespace {

// A port free on every host, held on each; the kernel proposes the candidates. That takes a
// descriptor per host: a process forked from a test (which gets back the soft limit the
// test started with, as the program's children do) raises its limit first, as the test did.
PortHold holdFreePort() {
    discovery::raiseOpenFileLimit();
    for (int attempt = 0; attempt < kMostPortTries; ++attempt) {
        const std::uint16_t candidate = boundPort(listenOn(kFirstHost, 0, 1));
        if (auto hold = holdOnEveryHost(candidate)) {
            return std::move(*hold);
        }
    }
    throw std::runtime_error("fake LAN: no port is free on every host 127.0.0." +
                             std::to_string(kFirstHost) + "-" + std::to_string(kLastHost) +
                             " after " + std::to_string(kMostPortTries) + " tries");
}

} // namespace

std::uint16_t freePort() {
    return holdFreePort().port;
}

FakeLan::FakeLan(std::uint16_t port)
    : hold(port == 0 ? holdFreePort() : PortHold{}), lanPort(port == 0 ? hold.port : port) {
    // A LAN on a port of its caller's choice holds no port, but its hosts' listeners (and a
    // dropping host's filled accept queue) need as much room as one that does.
    discovery::raiseOpenFileLimit();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        throw std::runtime_error("fake LAN: pipe");
    }
    stopRead = closeOnExec(pipeFds[0]);
    stopWrite = closeOnExec(pipeFds[1]);
}

FakeLan::~FakeLan() {
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(stopWrite.get(), &byte, 1);
    if (acceptor.joinable()) {
        acceptor.join();
    }
    waitUntilIdle();
}

void FakeLan::waitUntilIdle() {
    std::unique_lock lock(mutex);
    handlersDone.wait(lock, [this] { return runningHandlers == 0; });
}

void FakeLan::add(int number, const Host& host) {
    if (host.kind == Kind::Refuse) {
        return;
    }
    const int backlog = host.kind == Kind::Drop ? kDropBacklog : 4096;
    Fd fd;
    if (const auto held = hold.byHost.find(number); held != hold.byHost.end()) {
        fd = std::move(held->second);
        hold.byHost.erase(held);
        if (::listen(fd.get(), backlog) != 0) {
            cannotListen(number, "listen");
        }
    } else {
        fd = listenOn(number, lanPort, backlog);
    }
    auto listener = std::make_unique<Listener>(Listener{number, host, std::move(fd)});
    if (host.kind == Kind::Drop) {
        fillAcceptQueue(number, lanPort, fillers);
    }
    std::lock_guard lock(mutex);
    if (host.oneAtATime) {
        oneAtATimeTurns[number] = std::make_unique<std::mutex>();
    }
    listeners.push_back(std::move(listener));
    if (host.kind == Kind::Serve && !started) {
        started = true;
        acceptor = std::thread([this] { acceptLoop(); });
    }
}

std::vector<int> FakeLan::acceptOrder() const {
    std::lock_guard lock(mutex);
    return order;
}

bool FakeLan::waitForAccepts(std::size_t accepts, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex);
    return accepted.wait_for(lock, limit, [&] { return order.size() >= accepts; });
}

int FakeLan::peakConnections() const {
    std::lock_guard lock(mutex);
    return peak;
}

int FakeLan::peakConnectionsToOneHost() const {
    std::lock_guard lock(mutex);
    return peakToOneHost;
}

namespace {

// Whether the prober has closed its end of a served connection. A prober's close reaches
// its peer on loopback before the close call returns.
bool closedByProber(int fd) {
    pollfd pfd{fd, POLLRDHUP, 0};
    char byte;
    return ::poll(&pfd, 1, 0) > 0 && ((pfd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0 ||
                                      ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0);
}

} // namespace

std::string FakeLan::requestSeenBy(int number) const {
    std::lock_guard lock(mutex);
    const auto found = requests.find(number);
    return found == requests.end() ? std::string() : found->second;
}

// Waits for events on fd; false when the LAN is shutting down or the time ran out.
bool FakeLan::waitStop(int fd, short events, std::chrono::milliseconds timeout) const {
    pollfd fds[2] = {{fd, events, 0}, {stopRead.get(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
    return ready > 0 && fds[1].revents == 0;
}

void FakeLan::acceptLoop() {
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Listener*> serving;
        {
            std::lock_guard lock(mutex);
            for (const auto& listener : listeners) {
                if (listener->host.kind == Kind::Serve) {
                    fds.push_back({listener->fd.get(), POLLIN, 0});
                    serving.push_back(listener.get());
                }
            }
        }
        fds.push_back({stopRead.get(), POLLIN, 0});
        if (::poll(fds.data(), static_cast<nfds_t>(fds.size()), 50) < 0 && errno != EINTR) {
            return;
        }
        if (fds.back().revents != 0) {
            return;
        }
        for (std::size_t i = 0; i < serving.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            Fd connection = closeOnExec(::accept(serving[i]->fd.get(), nullptr, nullptr));
            if (!connection) {
                continue;
            }
            std::lock_guard lock(mutex);
            const int number = serving[i]->number;
            order.push_back(number);
            // The served connections whose prober has not closed its end, and the new one.
            int open = 1;
            int openToHost = 1;
            for (const Served& other : served) {
                if (!closedByProber(other.fd)) {
                    ++open;
                    openToHost += other.number == number ? 1 : 0;
                }
            }
            peak = std::max(peak, open);
            peakToOneHost = std::max(peakToOneHost, openToHost);
            served.push_back({connection.get(), number});
            accepted.notify_all();
            // Detached, and counted instead of joined: a LAN serving thousands of
            // connections must not keep every finished thread's stack until it ends.
            ++runningHandlers;
            std::thread([this, host = serving[i]->host, number = serving[i]->number,
                         fd = std::move(connection)]() mutable {
                serveConnection(host, number, fd);
                std::lock_guard done(mutex);
                served.erase(std::find_if(served.begin(), served.end(),
                                          [&](const Served& s) { return s.fd == fd.get(); }));
                fd = Fd();
                if (--runningHandlers == 0) {
                    handlersDone.notify_all();
                }
            }).detach();
        }
    }
}

void FakeLan::serveConnection(const Host& host, int number, const Fd& connection) {
    const int fd = connection.get();
    std::unique_lock<std::mutex> turn;
    if (host.oneAtATime) {
        std::mutex* hostTurn = nullptr;
        {
            std::lock_guard lock(mutex);
            hostTurn = oneAtATimeTurns[number].get();
        }
        turn = std::unique_lock(*hostTurn);
    }
    // Read the request (up to its blank line) before answering, as a web server does.
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos && waitStop(fd, POLLIN, 1500ms)) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
    {
        std::lock_guard lock(mutex);
        requests.emplace(number, request);
    }
    if (host.oneAtATime) {
        // Works through the request whether its prober is still there or not.
        pollfd stop{stopRead.get(), POLLIN, 0};
        if (::poll(&stop, 1, static_cast<int>(host.hold.count())) != 0) {
            return;
        }
    } else if (host.hold.count() > 0) {
        const auto until = std::chrono::steady_clock::now() + host.hold;
        if (!holdWhileConnected(fd, host.hold,
                                [&] { return std::chrono::steady_clock::now() >= until; })) {
            return;
        }
    }
    sendAllBlocking(fd, host.reply);
    if (host.floodLines > 0) {
        std::string line(host.floodLineBytes - 1, 'x');
        line += '\n';
        for (int i = 0; i < host.floodLines; ++i) {
            sendAllBlocking(fd, line);
        }
    }
    // One wake-up per byte (not a poll every few milliseconds): hundreds of trickling
    // connections must not load the machine more than their peers do.
    for (auto next = std::chrono::steady_clock::now() + host.trickleEvery;
         host.trickleEvery.count() > 0; next += host.trickleEvery) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            next - std::chrono::steady_clock::now());
        pollfd fds[2] = {{fd, POLLIN | POLLRDHUP, 0}, {stopRead.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(std::max<long long>(0, left.count())));
        if ((ready < 0 && errno != EINTR) || fds[1].revents != 0 || fds[0].revents != 0) {
            break; // the prober hung up (it sends nothing after its request), or the LAN stops
        }
        if (ready == 0 && ::send(fd, "x", 1, MSG_NOSIGNAL) != 1) {
            break;
        }
    }
    switch (host.after) {
    case After::Close:
        break;
    case After::Stall:
        // Stay silent until the prober hangs up (or the LAN shuts down).
        while (waitStop(fd, POLLIN, 10'000ms) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        break;
    case After::Reset: {
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        break;
    }
    }
}

template <typename Ready>
bool FakeLan::holdWhileConnected(int fd, std::chrono::milliseconds timeout, Ready ready) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!ready() && std::chrono::steady_clock::now() < until) {
        pollfd fds[2] = {{fd, POLLIN | POLLRDHUP, 0}, {stopRead.get(), POLLIN, 0}};
        if (::poll(fds, 2, 5) < 0 && errno != EINTR) {
            return false;
        }
        if (fds[1].revents != 0) {
            return false;
        }
        char byte;
        if ((fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0 ||
            ((fds[0].revents & POLLIN) != 0 &&
             ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0)) {
            return false;
        }
    }
    return true;
}

} // namespace fake
