// Reference reply reader: keep the lines, decode and lowercase them, then search.
#include "referencescan.h"

#include <vector>

namespace fake {
namespace {

// Compared with a line's length plus one for its line feed, so the longest line kept has 65,535
// bytes, a carriage return included.
constexpr std::size_t kMaxLineBytes = 65'536;
constexpr int kMaxLines = 100;

// Decodes UTF-8, turning each byte that does not start a valid sequence into U+FFFD.
std::u32string decode(std::string_view text) {
    std::u32string out;
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        const unsigned char b = at(i);
        if (b < 0x80) {
            out += b;
            ++i;
            continue;
        }
        // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up get 0, which makes them invalid
        // as a start. For E2 84 AA, need is 2 and cp grows from 0x2 to 0x84 to 0x212A, the Kelvin
        // sign that toLower turns into k.
        const int need = b >= 0xF8 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t cp = need == 3 ? (b & 0x07u) : need == 2 ? (b & 0x0Fu) : (b & 0x1Fu);
        bool ok = need > 0;
        for (int k = 1; ok && k <= need; ++k) {
            if (i + static_cast<std::size_t>(k) >= text.size() ||
                (at(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (at(i + static_cast<std::size_t>(k)) & 0x3Fu);
            }
        }
        // Refuses overlong forms: C1 81 would give 0x41, below 0x80, so it becomes two U+FFFD and
        // not an A that could complete a marker.
        const char32_t minimum = need == 1 ? 0x80 : need == 2 ? 0x800 : 0x10000;
        ok = ok && cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out += cp;
            i += static_cast<std::size_t>(need) + 1;
        } else {
            out += U'\uFFFD';
            // Steps over one byte only, so that the bytes after a broken start are read afresh: E2
            // 41 gives U+FFFD, then A.
            ++i;
        }
    }
    return out;
}

char32_t toLower(char32_t c) {
    if (c >= U'A' && c <= U'Z') {
        return c + (U'a' - U'A');
    }
    if (c == U'\u0130') {
        return U'i';
    }
    if (c == U'\u212A') {
        return U'k';
    }
    return c; // other mappings never produce ASCII, so they cannot make or break a marker
}

} // namespace

std::string referenceDeviceName(std::string_view reply) {
    std::string responseBuilder;
    int linesRead = 0;
    std::size_t start = 0;
    while (start < reply.size() && linesRead < kMaxLines) {
        const std::size_t lf = reply.find('\n', start);
        const bool terminated = lf != std::string_view::npos;
        std::string_view line =
            reply.substr(start, terminated ? lf - start : std::string_view::npos);
        if (line.size() + 1 > kMaxLineBytes) {
            break; // too long even for the buffer: lost, and the reading ends
        }
        // A last line without a line feed keeps its carriage return.
        if (terminated && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        responseBuilder.append(line);
        // Stays between the lines, so a marker split across two of them does not match.
        responseBuilder += '\n';
        ++linesRead;
        if (!terminated) {
            break;
        }
        start = lf + 1;
    }
    std::u32string html = decode(responseBuilder);
    for (char32_t& c : html) {
        c = toLower(c);
    }
    // Tested first, so this name wins even where the other marker stands earlier in the reply.
    if (html.find(U"norvale basic") != std::u32string::npos) {
        return "Norvale Basic";
    }
    if (html.find(U"kestrin sensor") != std::u32string::npos) {
        return "Kestrin Sensor";
    }
    return {};
}

} // namespace fake
