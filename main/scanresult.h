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
