// The result record a probe or sweep sends, and the stream that carries it to the window.
#pragma once

// clang-format off
#include <cstddef> // before Asio: see discovery/asio.h
// clang-format on

#include <asio/experimental/channel.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

// The hosts of a /24 prefix a sweep probes, by their last number: .1 to .254.
inline constexpr int kFirstHost = 1;
inline constexpr int kLastHost = 254;
inline constexpr int kHostsPerSweep = kLastHost - kFirstHost + 1;

// What happened, in a message record the engine adds before a sweep's completion record:
// the figures travel, the window words them in the user's language.
enum class NoteKind : std::uint8_t {
    None,
    NoHostReached,   // every connection was refused by this computer itself
    NotProbedSystem, // the system had no descriptor to give: error says why
    NotProbedBudget, // the program's share of its open-file limit left none for probes
    NoEngine,        // the engine could not start (no descriptor or thread): error says why
};

struct SweepNote {
    NoteKind kind = NoteKind::None;
    std::string subnet;
    int hosts = 0;            // NotProbed*: the hosts that could not be probed
    int error = 0;            // NotProbedSystem, NoEngine: the system's errno
    long openFileLimit = 0;   // NotProbedBudget: the limit in force ...
    int descriptorsInUse = 0; // ... the descriptors the rest of the program held, -1 unknown
    int descriptorsKept = 0;  // ... and those kept back for the window
    bool operator==(const SweepNote&) const = default;
};

// A device record has IP and Name set and Msg empty; a message record has only Msg, or a
// Note the window words. Sweep names the sweep that sent the record, so that the window can
// tell the rows of an earlier press from those of the newest; records the window makes
// itself have none.
struct ScanResult {
    std::string IP;
    std::string Name;
    std::string Msg;
    std::uint64_t Sweep = 0;
    SweepNote Note{};
};

// The Sweep of a record no sweep sent.
inline constexpr std::uint64_t kNoSweep = 0;

// Unbuffered (made with a capacity of 0): a send completes only once the results presenter
// has taken the record. It lives on the engine's event loop, like every sender and the
// presenter. A record is handed over by its pointer, so that it is never copied or moved
// on its way; a receiver gets every record it is sent (never null).
using ResultsChannel =
    asio::experimental::channel<void(std::error_code, std::unique_ptr<ScanResult>)>;

// The message a sweep sends last.
inline constexpr const char* kScanComplete = "Scan complete.";

enum class RecordKind {
    Device,     // a device found: the record has an address
    Completion, // the last record of a sweep
    Message,    // any other line
};

// What a record is. Its address alone makes it a device, whatever its other fields hold.
inline RecordKind kindOf(const ScanResult& record) {
    if (!record.IP.empty()) {
        return RecordKind::Device;
    }
    return record.Msg == kScanComplete ? RecordKind::Completion : RecordKind::Message;
}

// Whether a sweep started before the newest one sent the record: records of no sweep, and
// every record while no sweep has been named, belong to the newest press.
inline bool fromEarlierSweep(const ScanResult& record, std::uint64_t newestSweep) {
    return record.Sweep != kNoSweep && newestSweep != kNoSweep && record.Sweep != newestSweep;
}
