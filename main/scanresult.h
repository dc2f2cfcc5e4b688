// The result record a probe or sweep sends, and the stream that carries it to the window.
#pragma once

#include "main/channel.h"

#include <string>

// A device record has IP and Name set and Msg empty; a message record has only Msg.
struct ScanResult {
    std::string IP;
    std::string Name;
    std::string Msg;
};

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
