// The incremental reply reader and marker search used by each probe.
#include "replyscanner.h"

#include <cstdint>

namespace discovery {
namespace {

constexpr char kOtherCharacter = '\xFF';
constexpr std::size_t kMaxLineContent = kMaxLineBytes - 1;

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at text[pos], or 0 if the byte there starts none.
// Overlong forms, surrogates and values past U+10FFFF are invalid.
std::size_t sequenceLength(const std::string& text, std::size_t pos, char32_t& codePoint) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byteAt(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (pos + length > text.size()) {
        return 0;
    }
    const unsigned char second = byteAt(1);
    if (second < low || second > high) {
        return 0;
    }
    codePoint = (codePoint << 6) | (second & 0x3Fu);
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(byteAt(i))) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byteAt(i) & 0x3Fu);
    }
    return length;
}

} // namespace

std::size_t foldForMarkerSearch(std::string& text) {
    std::size_t out = 0;
    for (std::size_t in = 0; in < text.size();) {
        const auto byte = static_cast<unsigned char>(text[in]);
        if (byte < 0x80) {
            text[out++] = (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte + ('a' - 'A'))
                                                       : static_cast<char>(byte);
            ++in;
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = sequenceLength(text, in, codePoint);
        if (length == 0) {
            text[out++] = kOtherCharacter; // an invalid byte reads as U+FFFD
            ++in;
            continue;
        }
        if (codePoint == U'\u0130') {
            text[out++] = 'i';
        } else if (codePoint == U'\u212A') {
            text[out++] = 'k';
        } else {
            text[out++] = kOtherCharacter;
        }
        in += length;
    }
    text.resize(out);
    return out;
}

ReplyScanner::ReplyScanner() {
    line.reserve(kInitialLineBuffer);
}

void ReplyScanner::reset() {
    line.clear();
    lines = 0;
    stopped = false;
    foundNorvale = false;
    foundKestrin = false;
}

void ReplyScanner::feed(std::string_view chunk) {
    while (!done() && !chunk.empty()) {
        const std::size_t lf = chunk.find('\n');
        const std::string_view piece = chunk.substr(0, lf);
        if (line.size() + piece.size() > kMaxLineContent) {
            // The line cannot fit with its LF: it is lost and the reading ends.
            stopped = true;
            line.clear();
            return;
        }
        line.append(piece);
        if (lf == std::string_view::npos) {
            return;
        }
        chunk.remove_prefix(lf + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        takeLine();
    }
}

void ReplyScanner::finish() {
    if (!done() && !line.empty()) {
        takeLine();
    }
    stopped = true;
}

void ReplyScanner::takeLine() {
    foldForMarkerSearch(line);
    const std::string_view text = line;
    foundNorvale = foundNorvale || text.find(kNorvaleMarker) != std::string_view::npos;
    foundKestrin = foundKestrin || text.find(kKestrinMarker) != std::string_view::npos;
    line.clear();
    if (++lines == kMaxReplyLines) {
        stopped = true;
    }
}

std::string_view ReplyScanner::deviceName() const {
    if (foundNorvale) {
        return kNorvaleName;
    }
    if (foundKestrin) {
        return kKestrinName;
    }
    return {};
}

} // namespace discovery
