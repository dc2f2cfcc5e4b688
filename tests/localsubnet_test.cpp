// The proposed prefix, inside private network namespaces with and without a route.
#include "discovery/localsubnet.h"
#include "tests/support/netns.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

TEST(GetDefaultSubnet, FallsBackWithoutARoute) {
    const auto run = fake::runInNetworkNamespace({}, [] { return discovery::getDefaultSubnet(); });
    if (run.unavailable) {
        GTEST_SKIP() << run.why;
    }
    ASSERT_TRUE(run.ran) << run.why;
    EXPECT_EQ(run.output, "192.168.1");
}

TEST(GetDefaultSubnet, TakesThePrefixOfTheRoutedAddress) {
    // A veth pair whose both ends stay in the namespace: the default route leads nowhere,
    // but a UDP connect towards any outside address picks 10.9.8.7 as the local address.
    const auto run = fake::runInNetworkNamespace(
        {"ip link add nfveth0 type veth peer name nfveth1", "ip addr add 10.9.8.7/24 dev nfveth0",
         "ip link set nfveth0 up", "ip link set nfveth1 up", "ip route add default dev nfveth0"},
        [] { return discovery::getDefaultSubnet(); });
    if (run.unavailable) {
        GTEST_SKIP() << run.why;
    }
    ASSERT_TRUE(run.ran) << run.why;
    EXPECT_EQ(run.output, "10.9.8");
}

namespace {

discovery::InterfaceAddress at(const char* interface, const char* dotted, bool up = true,
                               bool loopback = false) {
    in_addr address{};
    ::inet_pton(AF_INET, dotted, &address);
    return {interface, ntohl(address.s_addr), up, loopback};
}

} // namespace

// Which of the machine's addresses give a prefix to offer, and with which interface.
TEST(LocalPrefixes, OffersEveryNetworkThatIsUpButLoopbackAndLinkLocal) {
    using discovery::LocalPrefix;
    const struct {
        const char* what;
        std::vector<discovery::InterfaceAddress> addresses;
        std::vector<LocalPrefix> offered;
    } table[] = {
        {"loopback only", {at("lo", "127.0.0.1", true, true)}, {}},
        {"Ethernet and Wi-Fi",
         {at("lo", "127.0.0.1", true, true), at("en0", "192.168.1.20"), at("en1", "10.0.7.3")},
         {{"192.168.1", "en0"}, {"10.0.7", "en1"}}},
        {"a point-to-point VPN beside Wi-Fi",
         {at("wlan0", "192.168.178.44"), at("utun3", "10.8.0.6")},
         {{"192.168.178", "wlan0"}, {"10.8.0", "utun3"}}},
        {"link-local only", {at("en0", "169.254.12.7")}, {}},
        {"an interface that is down",
         {at("en0", "192.168.1.20", false), at("en1", "10.1.1.1")},
         {{"10.1.1", "en1"}}},
        {"two addresses on one interface",
         {at("eth0", "192.168.1.20"), at("eth0", "192.168.1.21"), at("eth0", "172.16.4.2")},
         {{"192.168.1", "eth0"}, {"172.16.4", "eth0"}}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(discovery::localPrefixes(row.addresses), row.offered) << row.what;
    }
}

// On this machine, in a namespace with two interfaces whose addresses the test sets: both
// prefixes are listed with their interfaces, and the default route's is still proposed.
TEST(LocalPrefixes, ListsTheInterfacesOfThisMachine) {
    const auto run = fake::runInNetworkNamespace(
        {"ip link add nfwired type veth peer name nfwiredpeer",
         "ip addr add 10.20.30.40/24 dev nfwired", "ip link set nfwired up",
         "ip link set nfwiredpeer up", "ip link add nfwifi type veth peer name nfwifipeer",
         "ip addr add 172.16.9.8/24 dev nfwifi", "ip link set nfwifi up",
         "ip link set nfwifipeer up", "ip route add default dev nfwired"},
        [] {
            std::string out = discovery::getDefaultSubnet() + "\n";
            for (const auto& offered :
                 discovery::localPrefixes(discovery::listInterfaceAddresses())) {
                out += offered.prefix + " " + offered.interface + "\n";
            }
            return out;
        });
    if (run.unavailable) {
        GTEST_SKIP() << run.why;
    }
    ASSERT_TRUE(run.ran) << run.why;
    EXPECT_EQ(run.output, "10.20.30\n10.20.30 nfwired\n172.16.9 nfwifi\n");
}
