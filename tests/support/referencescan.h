// The plain way to name a device from its whole reply, to check the incremental reader against.
#pragma once

#include <string>
#include <string_view>

namespace fake {

// Splits the whole reply into lines, keeps up to 100 of them, lowercases the kept text
// code point by code point and searches it: no streaming, no chunks.
std::string referenceDeviceName(std::string_view reply);

} // namespace fake
