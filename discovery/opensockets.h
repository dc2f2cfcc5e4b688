// The sockets probes hold across the process, counted so that a probe that finds no free
// descriptor knows whether waiting could ever give it one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace discovery {

// How long a probe that found no free descriptor waits for another probe's socket to close
// before it tries again anyway (a descriptor may be freed elsewhere in the process).
inline constexpr std::chrono::milliseconds kDescriptorRetry{50};

class OpenSockets {
public:
    // For a probe whose socket could not be opened for want of descriptors: true when it
    // should try again, at once if a probe's socket closed since closesSeen, otherwise after
    // the next close or kDescriptorRetry; false at once when no probe holds a socket, since
    // none will then be freed.
    bool descriptorMayBeFreed(std::uint64_t closesSeen);
    // Probes' sockets that may be open now.
    int held();

private:
    friend class CountedSocket;
    std::mutex mutex;
    std::condition_variable closed;
    int open = 0;
    std::uint64_t closes = 0;
};

// One probe's socket, counted from just before it is opened until the guard ends; its end
// counts as a close, which wakes probes waiting for a descriptor, unless neverOpened() said
// that the socket could not be had at all.
class CountedSocket {
public:
    explicit CountedSocket(OpenSockets& sockets);
    CountedSocket(const CountedSocket&) = delete;
    CountedSocket& operator=(const CountedSocket&) = delete;
    ~CountedSocket();

    void neverOpened() { opened = false; }
    // Closes counted before this socket was: what descriptorMayBeFreed compares against.
    std::uint64_t closesBefore() const { return closesSeen; }

private:
    OpenSockets& sockets;
    std::uint64_t closesSeen = 0;
    bool opened = true;
};

} // namespace discovery
