// The fake LAN shares the loopback with other programs: its port is its own on every host.
// Its own failures name the call that failed and its real cause, so that a test that cannot
// set up its hosts says why (at a low open-file limit: too many open files).
#include "tests/support/fakelan.h"

#include <arpa/inet.h>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace {

// What bind() says to a rival that wants host N's port, as another program would ask
// (SO_REUSEADDR set): 0 when it got it, else its errno.
int rivalBind(const discovery::Fd& fd, int number, std::uint16_t port) {
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = fake::loopbackAddress(number, port);
    return ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
               ? 0
               : errno;
}

discovery::Fd tcpSocket() {
    discovery::Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
    ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
    return fd;
}

} // namespace

// No other program can listen on the LAN's port, on a host that serves or on one that
// refuses, and a host that was not added still refuses.
TEST(FakeLan, HoldsItsPortOnEveryHost) {
    fake::FakeLan lan;
    lan.add(9, fake::serve("HTTP/1.0 200 OK\r\n\r\n"));
    for (int number = fake::kFirstHost; number <= fake::kLastHost; ++number) {
        const discovery::Fd rival = tcpSocket();
        const int error = rivalBind(rival, number, lan.port());
        if (error != EADDRNOTAVAIL) { // a Mac without that loopback alias
            EXPECT_EQ(error, EADDRINUSE) << "127.0.0." << number;
        }
    }
    for (const int number : {9, 10}) {
        const discovery::Fd prober = tcpSocket();
        const sockaddr_in address = fake::loopbackAddress(number, lan.port());
        const int result =
            ::connect(prober.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        EXPECT_EQ(result == 0 ? 0 : errno, number == 9 ? 0 : ECONNREFUSED) << "127.0.0." << number;
    }
}

// A port that another socket has on any one host, listening or only bound, is passed over:
// a rival that holds it on 127.0.0.2 but not on 127.0.0.1 (another test's fake LAN) too.
TEST(FakeLan, PassesOverAPortTakenOnAnyHost) {
    struct Case {
        int host;
        bool listening;
    };
    const Case cases[] = {{1, true}, {2, true}, {2, false}, {77, true}, {254, false}};
    for (const Case& c : cases) {
        const discovery::Fd rival = tcpSocket();
        // Port 0: whichever port the system has free on that host.
        ASSERT_EQ(rivalBind(rival, c.host, 0), 0) << "127.0.0." << c.host;
        if (c.listening) {
            ASSERT_EQ(::listen(rival.get(), 1), 0);
        }
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ASSERT_EQ(::getsockname(rival.get(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
        const std::uint16_t taken = ntohs(bound.sin_port);
        EXPECT_FALSE(fake::holdOnEveryHost(taken).has_value())
            << "port " << taken << " held on 127.0.0." << c.host
            << (c.listening ? " (listening)" : " (bound)");
    }
}

TEST(FakeLan, SaysWhyItCannotOpenAListener) {
#ifdef NF_SANITIZER_NEEDS_DESCRIPTORS
    GTEST_SKIP() << "UBSan opens a pipe to see whether a vtable is readable, so in a process "
                    "out of descriptors it is UBSan that fails, not the fake LAN";
#endif
    // A port of its own: a LAN that holds one on every host has its listeners open already.
    fake::FakeLan lan(fake::freePort());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The lowest free descriptor becomes the limit, so the next socket() fails (EMFILE).
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::exception_ptr thrown;
    try {
        lan.add(7, fake::serve(""));
    } catch (...) {
        thrown = std::current_exception();
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_TRUE(thrown) << "the listener opened above the limit";
    std::string what;
    try {
        std::rethrow_exception(thrown);
    } catch (const std::runtime_error& error) {
        what = error.what();
    }
    EXPECT_EQ(what, "fake LAN: cannot listen on 127.0.0.7: socket: " +
                        std::generic_category().message(EMFILE) + " (errno " +
                        std::to_string(EMFILE) + ")");
}
