// Places for running probes, shared by every sweep of the process: a place is one probe
// thread and the one socket it may open.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace discovery {

// Probes of all sweeps together that may run at once: two sweeps side by side still run
// their 50 each, and a burst of presses no longer multiplies threads without end. On two
// cores a burst settles no sooner with more (the sweep benchmark's burst case), while more
// threads come and go at once, and probes start to miss their limits.
inline constexpr int kMaxRunningProbes = 100;
// Descriptors kept back from probes for everything else the program opens: the toolkit
// and its threads, the display connection, the accessibility bus, the browser launcher.
inline constexpr int kReservedDescriptors = 64;
// How long a probe that found no free descriptor waits for another probe's socket to close
// before it tries again anyway (a descriptor may be freed elsewhere in the process).
inline constexpr std::chrono::milliseconds kDescriptorRetry{50};

class ProbeGate {
public:
    explicit ProbeGate(int places);
    ProbeGate(const ProbeGate&) = delete;
    ProbeGate& operator=(const ProbeGate&) = delete;

    // The process's gate, sized when first used from what is free then: the open-file
    // limit less the descriptors already open and the reserve, at most kMaxRunningProbes.
    // It has no place at all when nothing is free beyond the reserve.
    static ProbeGate& process();
    static int placesFor(long openFileLimit, int openDescriptors);

    int places() const { return total; }

    // Not waited for: by then only a test or benchmark that is ending holds a gate.
    ~ProbeGate();

    // Waits for a place and returns its number; places go to waiters in the order they
    // asked. Empty at once when the gate has no place at all.
    std::optional<int> acquire();
    // Gives a place back, straight to the longest waiter if there is one.
    void release(int place);
    // Runs task on a new thread that holds place, once the thread that held it last has
    // ended, so that never more threads exist than places, however slowly threads that
    // gave their place back wind down. False, with nothing started, when the system has no
    // thread to give. Only the holder of place may call it.
    bool run(int place, std::function<void()> task);
    // Joins the threads that held the places now free; a sweep calls it once its probes have
    // ended, so that no ended thread is left to the end of the process.
    void joinIdle();

    // A probe's socket is counted from just before it is opened until it is closed
    // (socketClosed) or turns out never to have been opened (socketNotOpened), so that a
    // probe that finds no free descriptor knows whether another probe will free one.
    // Returns the number of closes so far, for descriptorMayBeFreed.
    std::uint64_t socketOpening();
    void socketClosed();
    void socketNotOpened();
    // For a probe whose socket could not be opened for want of descriptors: true when it
    // should try again, at once if a probe's socket closed since closesSeen, otherwise after
    // the next close or kDescriptorRetry; false at once when no probe holds a socket, since
    // none will then be freed.
    bool descriptorMayBeFreed(std::uint64_t closesSeen);

private:
    struct Waiter {
        std::condition_variable wake;
        int place = -1;
    };

    const int total;
    std::vector<std::thread> threads; // per place: the thread that held it last
    std::mutex mutex;
    std::vector<int> free;
    std::deque<Waiter*> waiting;
    int openSockets = 0;
    std::uint64_t closes = 0;
    std::condition_variable closed;
};

// A place of a gate, given back when it goes out of scope.
class ProbePlace {
public:
    ProbePlace(ProbeGate& gate, int place) : gate(gate), place(place) {}
    ProbePlace(const ProbePlace&) = delete;
    ProbePlace& operator=(const ProbePlace&) = delete;
    ~ProbePlace() { gate.release(place); }

private:
    ProbeGate& gate;
    const int place;
};

} // namespace discovery
