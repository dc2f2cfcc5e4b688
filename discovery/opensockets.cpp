// Counting the probes' sockets, and waiting for one of them to close.
#include "opensockets.h"

namespace discovery {

bool OpenSockets::descriptorMayBeFreed(std::uint64_t closesSeen) {
    std::unique_lock lock(mutex);
    if (closes != closesSeen) {
        return true; // a probe's socket closed since the attempt began: try again now
    }
    if (open == 0) {
        return false;
    }
    closed.wait_for(lock, kDescriptorRetry, [&] { return closes != closesSeen; });
    return true;
}

int OpenSockets::held() {
    const std::lock_guard lock(mutex);
    return open;
}

CountedSocket::CountedSocket(OpenSockets& sockets) : sockets(sockets) {
    const std::lock_guard lock(sockets.mutex);
    ++sockets.open;
    closesSeen = sockets.closes;
}

CountedSocket::~CountedSocket() {
    {
        const std::lock_guard lock(sockets.mutex);
        --sockets.open;
        if (!opened) {
            return; // frees no descriptor, so it wakes nobody: waiters would only fail again
        }
        ++sockets.closes;
    }
    sockets.closed.notify_all();
}

} // namespace discovery
