// A fake LAN on 127.0.0.1-254: hosts that refuse, drop SYNs, stay silent, answer, trickle or flood.
#pragma once

#include "discovery/socket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fake {

using namespace std::chrono_literals;

enum class Kind {
    Refuse, // nothing listens: the connect is refused at once
    Drop,   // a listener whose accept queue is full: every SYN is dropped
    Silent, // the handshake completes, then nothing is ever sent
    Serve,  // accepts, sends reply, then does what `after` says
};

enum class After {
    Close, // closes the connection
    Stall, // keeps it open and silent until the peer closes
    Reset, // aborts it with a TCP reset
};

struct Host {
    Kind kind = Kind::Refuse;
    std::string reply;
    After after = After::Close;
    std::chrono::milliseconds hold{0};         // wait this long after accepting before replying
    int floodLines = 0;                        // then stream this many lines ...
    std::size_t floodLineBytes = 0;            // ... of this many bytes each, LF included
    std::chrono::milliseconds trickleEvery{0}; // then one byte this often until the peer closes
    // Serves its connections one at a time, as small embedded web servers do: the others
    // wait in its accept queue, and each one it takes is answered in full (its whole hold),
    // whether its prober is still there or not.
    bool oneAtATime = false;
};

Host serve(std::string reply, After after = After::Close);
Host silent();
Host dropping();
// Accepts, answers with a status line, then sends one byte every `every` and never a line end.
Host trickling(std::chrono::milliseconds every);
// Serves reply after taking `hold` over each request, one connection at a time.
Host oneAtATime(std::string reply, std::chrono::milliseconds hold);

// The first and last host number of the fake LAN (127.0.0.1-254).
inline constexpr int kFirstHost = 1;
inline constexpr int kLastHost = 254;

// A port bound on each host of the LAN, without listening: a bound socket refuses a
// connection as an empty address does, and keeps any other program (another test running
// at the same time included) from listening there while the LAN uses the port.
struct PortHold {
    std::uint16_t port = 0;
    // By host number; hosts whose address this system does not have are left out.
    std::map<int, discovery::Fd> byHost;
};

// Holds port on every host, or nothing when another socket has it on any of them.
std::optional<PortHold> holdOnEveryHost(std::uint16_t port);

class FakeLan {
public:
    // Port 0: a port free on every host, held on each of them for the LAN's lifetime, so that
    // each host added later can listen on it and each host not added refuses. Another port:
    // that port, taken host by host as they are added.
    explicit FakeLan(std::uint16_t port = 0);
    ~FakeLan();
    FakeLan(const FakeLan&) = delete;
    FakeLan& operator=(const FakeLan&) = delete;

    std::uint16_t port() const { return lanPort; }

    // Puts host 127.0.0.<number> on the LAN; every host not added refuses.
    void add(int number, const Host& host);

    // Host numbers in the order their connections were accepted.
    std::vector<int> acceptOrder() const;
    // Waits until `accepts` connections have been accepted in all, at most for limit;
    // whether they were.
    bool waitForAccepts(std::size_t accepts, std::chrono::milliseconds limit = 60s) const;
    // The bytes the first connection to a host sent before the host replied.
    std::string requestSeenBy(int number) const;
    // The most connections of served hosts that were open at once: counted at each accept,
    // from the connections whose prober had not yet closed its end.
    int peakConnections() const;
    // The most connections to any one host open at once, counted the same way.
    int peakConnectionsToOneHost() const;
    // Waits until no connection is being served: every prober has closed its end and each
    // connection's thread has ended (a benchmark's next run then starts on a quiet LAN).
    void waitUntilIdle();

private:
    struct Listener {
        int number;
        Host host;
        discovery::Fd fd;
    };

    void acceptLoop();
    void serveConnection(const Host& host, int number, const discovery::Fd& connection);
    bool waitStop(int fd, short events, std::chrono::milliseconds timeout) const;
    // Waits until ready() holds or timeout passes while the prober stays connected; false
    // when the prober closed its end (or the LAN is shutting down) first.
    template <typename Ready>
    bool holdWhileConnected(int fd, std::chrono::milliseconds timeout, Ready ready) const;

    PortHold hold;
    std::uint16_t lanPort;
    std::vector<std::unique_ptr<Listener>> listeners;
    std::vector<discovery::Fd> fillers; // keep the accept queues of dropping hosts full
    discovery::Fd stopRead;
    discovery::Fd stopWrite;
    std::thread acceptor;
    bool started = false;

    mutable std::mutex mutex;
    int runningHandlers = 0;
    std::condition_variable handlersDone;
    mutable std::condition_variable accepted;
    std::vector<int> order;
    std::map<int, std::string> requests;
    struct Served {
        int fd;
        int number;
    };
    std::vector<Served> served; // the connections being served now
    int peak = 0;
    int peakToOneHost = 0;
    std::map<int, std::unique_ptr<std::mutex>> oneAtATimeTurns; // by host number
};

// A TCP port free on every host of the LAN at the time of the call (a port nothing listens on).
std::uint16_t freePort();

// The address of host number (127.0.0.number) and port.
sockaddr_in loopbackAddress(int number, std::uint16_t port);

} // namespace fake
