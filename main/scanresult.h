// The result record a probe or sweep sends, and the stream that carries it to the window.
#pragma once

#include "main/channel.h"

#include <cstdint>
#include <string>

// The hosts of a /24 prefix a sweep probes, by their last number: .1 to .254.
inline constexpr int kFirstHost = 1;
inline constexpr int kLastHost = 254;
inline constexpr int kHostsPerSweep = kLastHost - kFirstHost + 1;

// A device record has IP and Name set and Msg empty; a message record has only Msg.
// Sweep names the sweep that sent the record, so that the window can tell the rows of an
// earlier press from those of the newest; records the window makes itself have none.
struct ScanResult {
    std::string IP;
    std::string Name;
    std::string Msg;
    std::uint64_t Sweep = 0;
};

// The Sweep of a record no sweep sent.
inline constexpr std::uint64_t kNoSweep = 0;

// Unbuffered: a send returns only once the results presenter has taken the record.
using ResultsChannel = Channel<ScanResult>;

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
