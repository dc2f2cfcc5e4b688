// The process-wide bound on running probes and the sockets they hold.
#include "probegate.h"

#include "discovery/filelimit.h"

#include <algorithm>
#include <system_error>

namespace discovery {
namespace {

// Returns once the mutex has been free for a moment.
void waitForLock(std::mutex& mutex) {
    const std::lock_guard held(mutex);
}

} // namespace

ProbeGate::ProbeGate(int places)
    : total(std::max(places, 0)), threads(static_cast<std::size_t>(total)) {
    // Handed out lowest number first, from the back.
    for (int place = total - 1; place >= 0; --place) {
        free.push_back(place);
    }
}

ProbeGate::~ProbeGate() {
    for (std::thread& thread : threads) {
        if (thread.joinable()) {
            thread.detach();
        }
    }
}

int ProbeGate::placesFor(long openFileLimit, int openDescriptors) {
    if (openDescriptors < 0) {
        return 0; // not even a directory could be opened: nothing is free
    }
    const long spare = openFileLimit - openDescriptors - kReservedDescriptors;
    return static_cast<int>(std::clamp<long>(spare, 0, kMaxRunningProbes));
}

ProbeGate& ProbeGate::process() {
    static ProbeGate gate(placesFor(openFileLimit(), openDescriptorCount()));
    return gate;
}

std::optional<int> ProbeGate::acquire() {
    if (total == 0) {
        return std::nullopt;
    }
    std::unique_lock lock(mutex);
    if (!free.empty() && waiting.empty()) {
        const int place = free.back();
        free.pop_back();
        return place;
    }
    Waiter self;
    waiting.push_back(&self);
    self.wake.wait(lock, [&] { return self.place >= 0; });
    return self.place;
}

void ProbeGate::release(int place) {
    std::lock_guard lock(mutex);
    if (waiting.empty()) {
        free.push_back(place);
        return;
    }
    Waiter* next = waiting.front();
    waiting.pop_front();
    next->place = place;
    // Under the lock: the waiter's condition variable lives on its stack until it wakes.
    next->wake.notify_one();
}

bool ProbeGate::run(int place, std::function<void()> task) {
    std::thread previous;
    {
        std::lock_guard lock(mutex);
        previous = std::move(threads[static_cast<std::size_t>(place)]);
    }
    if (previous.joinable()) {
        previous.join(); // it gave the place back as one of its last acts
    }
    // The new thread starts by taking the lock, so it cannot give the place back (and its
    // next holder cannot look for this thread) before the thread is stored here.
    std::lock_guard lock(mutex);
    try {
        threads[static_cast<std::size_t>(place)] = std::thread([this, task = std::move(task)] {
            waitForLock(mutex);
            task();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void ProbeGate::joinIdle() {
    // Under the lock, so that no new thread takes one of these places before its last
    // holder has ended. A thread that gave its place back never takes the lock again.
    std::lock_guard lock(mutex);
    for (const int place : free) {
        std::thread& thread = threads[static_cast<std::size_t>(place)];
        if (thread.joinable()) {
            thread.join();
        }
    }
}

std::uint64_t ProbeGate::socketOpening() {
    std::lock_guard lock(mutex);
    ++openSockets;
    return closes;
}

void ProbeGate::socketClosed() {
    {
        std::lock_guard lock(mutex);
        --openSockets;
        ++closes;
    }
    closed.notify_all();
}

void ProbeGate::socketNotOpened() {
    // Frees no descriptor, so it wakes nobody: waiters would only fail again.
    std::lock_guard lock(mutex);
    --openSockets;
}

bool ProbeGate::descriptorMayBeFreed(std::uint64_t closesSeen) {
    std::unique_lock lock(mutex);
    if (closes != closesSeen) {
        return true; // a probe's socket closed since the attempt began: try again now
    }
    if (openSockets == 0) {
        return false;
    }
    closed.wait_for(lock, kDescriptorRetry, [&] { return closes != closesSeen; });
    return true;
}

} // namespace discovery
