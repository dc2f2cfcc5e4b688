// The socket layer: strict address literals, connecting, and deadlines.
#include "discovery/socket.h"
#include "tests/support/fakelan.h"
#include "tests/support/netns.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>

using namespace std::chrono_literals;

TEST(ParseIPv4Literal, AcceptsOnlyStrictDottedDecimal) {
    const struct {
        const char* text;
        bool accepted;
    } table[] = {
        {"192.168.1.23", true},    {"0.0.0.0", true},
        {"255.255.255.255", true}, {"10.0.0.254", true},
        {"192.168.010.5", false},  {"01.2.3.4", false},
        {"1.2.3", false},          {"1.2.3.4.5", false},
        {"256.1.1.1", false},      {"1.2.3.4 ", false},
        {" 1.2.3.4", false},       {"1..2.3", false},
        {"1.2.3.", false},         {"", false},
        {"0x7f.0.0.1", false},     {"1.2.3.1000", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(discovery::parseIPv4Literal(row.text).has_value(), row.accepted) << row.text;
    }
    const auto address = discovery::parseIPv4Literal("192.168.1.23");
    ASSERT_TRUE(address);
    EXPECT_EQ(ntohl(address->s_addr), 0xC0A80117u);
}

// Text that is not a strict literal is never resolved: it fails at once, no thread is
// started for it and no name server hears of it.
TEST(ConnectTcp, NeverLooksUpTextThatIsNotALiteral) {
    // A private namespace whose only name server is a local socket that never answers.
    const auto run = fake::runInNetworkNamespace(
        {"mount --make-rprivate /", "echo 'nameserver 127.0.0.1' > /tmp/nf-resolv.conf",
         "mount --bind /tmp/nf-resolv.conf /etc/resolv.conf"},
        [] {
            const discovery::Fd nameServer(::socket(AF_INET, SOCK_DGRAM, 0));
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(53);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(nameServer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
            fake::FakeLan lan;
            lan.add(8, fake::serve("hello\n"));
            std::string out;
            for (const char* text : {"127.0.0.010", "device.invalid", "localhost", "127.1"}) {
                const auto connection = discovery::connectTcp(text, lan.port(), 800ms);
                out += std::string(text) + ":" +
                       (connection.error == std::errc::invalid_argument ? "refused" : "connected") +
                       " ";
            }
            char query[512];
            const bool asked = ::recv(nameServer.get(), query, sizeof query, MSG_DONTWAIT) >= 0;
            return out + (asked ? "asked" : "not asked") + " " +
                   std::to_string(lan.acceptOrder().size());
        });
    if (run.unavailable) {
        GTEST_SKIP() << run.why;
    }
    ASSERT_TRUE(run.ran) << run.why;
    EXPECT_EQ(run.output, "127.0.0.010:refused device.invalid:refused localhost:refused "
                          "127.1:refused not asked 0");
}

TEST(ReceiveSome, InterruptionsDoNotExtendTheDeadline) {
    // A signal every 20 ms interrupts the wait; a wait that restarted with a fresh timeout
    // after each one would never end.
    struct sigaction action = {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const discovery::Fd quiet(pair[0]);
    const discovery::Fd peer(pair[1]);

    std::atomic<bool> done{false};
    const pthread_t reader = ::pthread_self();
    std::thread interrupter([&] {
        while (!done) {
            ::pthread_kill(reader, SIGUSR1);
            std::this_thread::sleep_for(20ms);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    char buffer[16];
    const auto got = discovery::receiveSome(quiet.get(), buffer, start + 300ms);
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    interrupter.join();
    ::sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(got.error, std::errc::timed_out);
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 5s); // without a fixed deadline it would still be waiting
}
