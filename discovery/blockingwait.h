// Marks a probe worker's wait on the network, so that its pool can start another worker to
// run queued probes meanwhile.
#pragma once

namespace discovery {

class ProbePool;

// While one lives on a probe worker, the worker counts as waiting rather than running; on
// any other thread it does nothing.
class BlockingWait {
public:
    BlockingWait();
    BlockingWait(const BlockingWait&) = delete;
    BlockingWait& operator=(const BlockingWait&) = delete;
    ~BlockingWait();

private:
    ProbePool* pool;
};

} // namespace discovery
