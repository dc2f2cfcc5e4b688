// What becomes of an earlier sweep's probes when a newer press scans the same hosts.
#pragma once

namespace discovery {

// Where a probe is in its work.
enum class ProbeStage {
    WaitingForHost,   // another probe holds a connection to its host: it waits its turn
    WaitingForSocket, // the process's sockets are all held: it waits for one
    Exchanging,       // it holds a connection: connecting, writing or reading
    Sending,          // its device record is on its way to the presenter
};

enum class OnTakeover {
    Adopt, // the newer sweep makes the probe its own: what it finds is the newer sweep's
    End,   // it ends at once, without touching the network; the newer sweep probes the host
    Keep,  // it finishes for its own sweep; the newer sweep probes the host after it
};

// A newer sweep of the same hosts takes over every probe that holds a connection (so that
// no host gets a second one), lets the ones that hold nothing end, and leaves a record
// already on its way to the sweep that made it.
constexpr OnTakeover onTakeover(ProbeStage stage) {
    switch (stage) {
    case ProbeStage::WaitingForHost:
    case ProbeStage::WaitingForSocket:
        return OnTakeover::End;
    case ProbeStage::Exchanging:
        return OnTakeover::Adopt;
    case ProbeStage::Sending:
        return OnTakeover::Keep;
    }
    return OnTakeover::Keep;
}

} // namespace discovery
