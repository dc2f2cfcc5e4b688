// Where each host of a sweep stands, and what a newer press of the same prefix does to it.
#pragma once

#include <cstdint>

namespace discovery {

enum class HostState : std::uint8_t {
    ToDo,             // to be probed for the newest press
    InFlight,         // its probe runs: whatever it finds is stamped with the serial then
    Sending,          // its record is on its way, stamped with the serial it was sent under
    SendingThenAgain, // ... under a serial since re-stamped: probed again once it is closed
    Done,             // probed for the newest press
};

// A newer press re-stamps the sweep: every host is probed for it, but a probe that runs
// goes on (no host gets a second connection) and counts for the newest press, and a host
// whose record went out under the older serial is probed again once its connection closes.
constexpr HostState onRestamp(HostState state) {
    switch (state) {
    case HostState::ToDo:
    case HostState::Done:
        return HostState::ToDo;
    case HostState::InFlight:
        return HostState::InFlight;
    case HostState::Sending:
    case HostState::SendingThenAgain:
        return HostState::SendingThenAgain;
    }
    return state;
}

// A host's probe has closed its connection: done for the newest press, or to do again.
constexpr HostState onProbeClosed(HostState state) {
    return state == HostState::SendingThenAgain ? HostState::ToDo : HostState::Done;
}

} // namespace discovery
