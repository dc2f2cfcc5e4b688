// The reply reader and marker search: one table, fed whole, byte by byte and in odd chunks.
#include "discovery/replyscanner.h"
#include "tests/support/referencescan.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using discovery::ReplyScanner;

namespace {

// A CR before the LF counts as text: 65,534 letters plus CR just fit, while 65,536 letters make
// the line overlong.
constexpr std::size_t kLongest = 65'535; // a line's text at most, its LF not counted

std::string lines(int count, const std::string& text = "x") {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += text + "\r\n";
    }
    return out;
}

// Uses a fresh scanner for each run, so nothing carries over between chunk sizes. chunkSize must
// not be zero, or the loop would never advance.
std::string scanInChunks(const std::string& reply, std::size_t chunkSize) {
    ReplyScanner scanner;
    for (std::size_t at = 0; at < reply.size() && !scanner.done(); at += chunkSize) {
        scanner.feed(std::string_view(reply).substr(at, chunkSize));
    }
    // Marks the end of the input, which matters for a last line without an LF; it is called even
    // after an early stop or an empty reply.
    scanner.finish();
    return std::string(scanner.deviceName());
}

struct Case {
    const char* what;
    std::string reply;
    // An empty string means that no device is recognised.
    const char* expected;
};

// GoogleTest finds this by argument type and prints the short label in place of the reply, which
// can run to 200,000 bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

// These are three lines, the blank one included, and they count towards the 100-line limit, so the
// rows that test that limit leave them out.
const std::string kHead = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";

std::vector<Case> cases() {
    // Norvale wins in either order, and an overlong line ends the search but keeps a Kestrin
    // marker found earlier. The markers are 13 and 14 bytes long, so 65,535 - 13 filler bytes plus
    // "norvale basic" exactly fill a line, while the same filler plus "kestrin sensor" is one byte
    // too long. Some literals are split because a hex escape would otherwise swallow a following
    // letter such as C, e or a.
    return {
        {"plain Norvale page", kHead + "<h1>Norvale Basic</h1>\r\n", "Norvale Basic"},
        {"plain Kestrin page", kHead + "<title>Kestrin Sensor</title>\n", "Kestrin Sensor"},
        {"both markers, Kestrin first", kHead + "kestrin sensor\nnorvale basic\n", "Norvale Basic"},
        {"both markers on one line", kHead + "Kestrin Sensor / Norvale Basic\n", "Norvale Basic"},
        {"capitals", kHead + "NORVALE BASIC\n", "Norvale Basic"},
        {"marker in a header", "HTTP/1.0 404 Not Found\r\nServer: Kestrin Sensor\r\n\r\n",
         "Kestrin Sensor"},
        {"marker in the status line", "HTTP/1.0 500 Norvale Basic\r\n\r\n", "Norvale Basic"},
        {"no marker", kHead + "<h1>Printer</h1>\r\n", ""},
        {"empty reply", "", ""},
        {"marker on line 100", lines(99) + "norvale basic\n", "Norvale Basic"},
        {"marker on line 101", lines(100) + "norvale basic\n", ""},
        {"empty lines count", std::string(99, '\n') + "kestrin sensor\n", "Kestrin Sensor"},
        {"empty lines count, line 101", std::string(100, '\n') + "kestrin sensor\n", ""},
        {"longest line, then marker", kHead + std::string(kLongest, 'a') + "\nnorvale basic\n",
         "Norvale Basic"},
        {"longest line with CR, then marker",
         kHead + std::string(kLongest - 1, 'a') + "\r\nnorvale basic\n", "Norvale Basic"},
        {"overlong line, then marker", kHead + std::string(kLongest + 1, 'a') + "\nnorvale basic\n",
         ""},
        {"marker, then overlong line", kHead + "kestrin sensor\n" + std::string(200'000, 'a'),
         "Kestrin Sensor"},
        {"marker at the end of an overlong line", std::string(kLongest, 'a') + "norvale basic\n",
         ""},
        {"marker ends the longest line", std::string(kLongest - 13, 'a') + "norvale basic\n",
         "Norvale Basic"},
        {"dotted capital I", kHead + "KESTR\xC4\xB0N SENSOR\n", "Kestrin Sensor"},
        {"Kelvin sign",
         kHead + "\xE2\x84\xAA"
                 "estrin sensor\n",
         "Kestrin Sensor"},
        {"both special letters",
         "NORVALE BAS\xC4\xB0"
         "C\n",
         "Norvale Basic"},
        {"invalid byte inside the marker", kHead + "norvale\xFF basic\n", ""},
        {"invalid bytes around the marker", "\xFF\xC4norvale basic\xE2\x84\n", "Norvale Basic"},
        {"truncated sequence before the marker",
         "\xE2\x84"
         "kestrin sensor\n",
         "Kestrin Sensor"},
        {"overlong encoding of a letter",
         "norvale \xC1\xA2"
         "asic\n",
         ""},
        {"other non-ASCII letters stay apart", "norval\xC3\x89 basic\n", ""},
        {"marker split across lines", kHead + "norvale\r\nbasic\r\n", ""},
        {"marker split by a lone CR", "norvale\rbasic\n", ""},
        {"final line without LF", kHead + "kestrin sensor", "Kestrin Sensor"},
        {"final line of the longest size", std::string(kLongest - 14, 'a') + "kestrin sensor",
         "Kestrin Sensor"},
        {"final line one byte too long", std::string(kLongest - 13, 'a') + "kestrin sensor", ""},
        {"double space", "norvale  basic\n", ""},
    };
}

class ReplyScannerTable : public ::testing::TestWithParam<Case> {};

TEST_P(ReplyScannerTable, OutcomeDoesNotDependOnChunking) {
    const Case& c = GetParam();
    // The first size feeds the whole reply at once. Single bytes split every CR LF pair and
    // multi-byte letter, and 7 is shorter than both markers, so no marker ever arrives in one
    // piece.
    for (std::size_t chunk : {c.reply.size() + 1, std::size_t{1}, std::size_t{2}, std::size_t{7},
                              std::size_t{4096}, std::size_t{65'536}}) {
        EXPECT_EQ(scanInChunks(c.reply, chunk), c.expected) << "chunks of " << chunk;
    }
    // Checks the expected value against a second reader, so a wrong table row shows up as well.
    EXPECT_EQ(fake::referenceDeviceName(c.reply), c.expected) << "reference reader";
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyScannerTable, ::testing::ValuesIn(cases()),
                         [](const auto& param) {
                             std::string name;
                             for (char ch : std::string(param.param.what)) {
                                 // Test names may hold only letters, digits and underscores, so
                                 // "marker, then" becomes "marker__then". Labels must still differ
                                 // after this replacement. The cast keeps a negative char out of
                                 // isalnum, where it would be undefined.
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

TEST(ReplyScanner, StopsAtNorvaleButReadsOnAfterKestrin) {
    ReplyScanner scanner;
    scanner.feed("HTTP/1.0 200 OK\r\nServer: kestrin sensor\r\n");
    EXPECT_FALSE(scanner.done()) << "a later Norvale marker would still win";
    scanner.feed("norvale basic\n");
    EXPECT_TRUE(scanner.done());
    scanner.feed("more lines are not needed\n");
    // Two lines come from the first feed and one from the second; the line fed after the scanner
    // was done must not be counted.
    EXPECT_EQ(scanner.linesRead(), 3);
    EXPECT_EQ(scanner.deviceName(), "Norvale Basic");
}

TEST(ReplyScanner, StopsAfterTheHundredthLine) {
    ReplyScanner scanner;
    scanner.feed(lines(100));
    // The limit alone ends the reading here: no marker was seen and finish() was not called.
    EXPECT_TRUE(scanner.done());
    EXPECT_EQ(scanner.linesRead(), 100);
}

} // namespace
