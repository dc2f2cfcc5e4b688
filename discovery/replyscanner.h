// Reads a device's HTTP reply line by line as it arrives and looks for the model markers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace discovery {

inline constexpr int kMaxReplyLines = 100;
// The longest reply line, its LF included.
inline constexpr std::size_t kMaxLineBytes = 65'536;
inline constexpr std::size_t kInitialLineBuffer = 256;

inline constexpr std::string_view kNorvaleMarker = "norvale basic";
inline constexpr std::string_view kNorvaleName = "Norvale Basic";
inline constexpr std::string_view kKestrinMarker = "kestrin sensor";
inline constexpr std::string_view kKestrinName = "Kestrin Sensor";

// Fed the reply in chunks of any size; the outcome never depends on how it was split.
// A line ends at LF with one CR before it removed; up to kMaxReplyLines lines are read;
// a line that does not fit kMaxLineBytes ends the reading. Each line is lowercased and
// searched as soon as it is complete, so only the unfinished line is ever held.
class ReplyScanner {
public:
    ReplyScanner();

    // Ready for another reply, keeping the memory the line took.
    void reset();

    // Takes the next bytes of the reply. Ignored once done().
    void feed(std::string_view chunk);

    // The reply ended (end of stream, deadline or read error): the unfinished last line counts.
    void finish();

    // True when nothing further in the reply can change deviceName().
    bool done() const { return stopped || foundNorvale; }

    // "Norvale Basic", "Kestrin Sensor" or empty.
    std::string_view deviceName() const;

    int linesRead() const { return lines; }

private:
    void takeLine();

    std::string line;
    int lines = 0;
    bool stopped = false;
    bool foundNorvale = false;
    bool foundKestrin = false;
};

// Lowercases text in place for the marker search, and returns its new length. ASCII
// letters are lowercased, U+0130 becomes 'i' and U+212A 'k' (the only non-ASCII
// characters whose lowercase is ASCII); every other character, and every byte that is
// not valid UTF-8, becomes one 0xFF byte, which no marker contains.
std::size_t foldForMarkerSearch(std::string& text);

} // namespace discovery
