// The socket layer: strict address literals and the options probe sockets are opened with.
#include "discovery/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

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

// A probe's socket never blocks the engine's one thread and never reaches a program the
// window starts (a browser opening a device's page).
TEST(OpenSocket, IsNonBlockingAndClosedOnExec) {
    std::error_code error;
    const discovery::Fd fd = discovery::openSocket(SOCK_STREAM, error);
    ASSERT_TRUE(fd) << error.message();
    EXPECT_NE(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, 0);
}
