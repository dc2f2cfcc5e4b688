// Feeds arbitrary replies, cut into arbitrary chunks, to the reply reader: the device it
// names must never depend on the cuts, and must equal the plain reference reader's.
#include "discovery/replyscanner.h"
#include "tests/support/referencescan.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string scan(std::string_view reply, std::uint32_t seed) {
    discovery::ReplyScanner scanner;
    while (!reply.empty() && !scanner.done()) {
        seed = seed * 1'664'525u + 1'013'904'223u;
        const std::size_t size = seed == 0 ? reply.size() : 1 + (seed >> 16) % 97;
        scanner.feed(reply.substr(0, size));
        reply.remove_prefix(std::min(size, reply.size()));
    }
    scanner.finish();
    return std::string(scanner.deviceName());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    const std::uint32_t seed =
        static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
        static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    const std::string_view reply(reinterpret_cast<const char*>(data + 4), size - 4);

    discovery::ReplyScanner whole;
    whole.feed(reply);
    whole.finish();
    const std::string expected = fake::referenceDeviceName(reply);
    if (whole.deviceName() != expected || scan(reply, seed) != expected) {
        std::abort();
    }
    return 0;
}
