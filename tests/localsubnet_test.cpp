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

struct Flags {
    bool up = true;
    bool running = true;
    bool loopback = false;
};

// An address as getifaddrs lists it: "10.0.7.3/24" on an interface with the given flags.
discovery::InterfaceAddress at(const char* interface, const char* cidr, Flags flags = {}) {
    const std::string text(cidr);
    const auto slash = text.find('/');
    in_addr address{};
    ::inet_pton(AF_INET, text.substr(0, slash).c_str(), &address);
    discovery::InterfaceAddress entry;
    entry.interface = interface;
    entry.address = ntohl(address.s_addr);
    entry.up = flags.up;
    entry.running = flags.running;
    entry.loopback = flags.loopback;
    entry.prefixLength = slash == std::string::npos ? 24 : std::stoi(text.substr(slash + 1));
    return entry;
}

constexpr Flags kDown{false, false, false};
constexpr Flags kNoCarrier{true, false, false};
constexpr Flags kLoopback{true, true, true};

} // namespace

// Which of the machine's addresses give a prefix to offer, and with which interfaces.
TEST(LocalPrefixes, OffersEveryNetworkThatIsUpAndRunning) {
    using discovery::LocalPrefix;
    const struct {
        const char* what;
        std::vector<discovery::InterfaceAddress> addresses;
        std::vector<LocalPrefix> offered;
    } table[] = {
        {"loopback only", {at("lo", "127.0.0.1/8", kLoopback)}, {}},
        {"Ethernet and Wi-Fi",
         {at("lo", "127.0.0.1/8", kLoopback), at("en0", "192.168.1.20/24"),
          at("en1", "10.0.7.3/24")},
         {{"192.168.1", {"en0"}, false}, {"10.0.7", {"en1"}, false}}},
        {"a wider network gives the /24 of the address",
         {at("eth0", "172.16.4.2/16")},
         {{"172.16.4", {"eth0"}, false}}},
        {"link-local only", {at("en0", "169.254.12.7/16")}, {}},
        {"an interface that is down",
         {at("en0", "192.168.1.20/24", kDown), at("en1", "10.1.1.1/24")},
         {{"10.1.1", {"en1"}, false}}},
        {"an interface up without a carrier",
         {at("eth0", "192.168.1.20/24", kNoCarrier), at("wlan0", "10.1.1.1/24")},
         {{"10.1.1", {"wlan0"}, false}}},
        {"two addresses on one interface",
         {at("eth0", "192.168.1.20/24"), at("eth0", "192.168.1.21/24"),
          at("eth0", "172.16.4.2/24")},
         {{"192.168.1", {"eth0"}, false}, {"172.16.4", {"eth0"}, false}}},
        {"one prefix on two interfaces is one entry naming both",
         {at("eth0", "192.168.1.20/24"), at("wlan0", "10.1.1.1/24"),
          at("wlan1", "192.168.1.30/24")},
         {{"192.168.1", {"eth0", "wlan1"}, false}, {"10.1.1", {"wlan0"}, false}}},
        {"/25 holds only part of the /24",
         {at("eth0", "10.2.3.4/25")},
         {{"10.2.3", {"eth0"}, true}}},
        {"/30", {at("eth0", "10.2.3.5/30")}, {{"10.2.3", {"eth0"}, true}}},
        {"/31", {at("ptp0", "10.2.3.6/31")}, {{"10.2.3", {"ptp0"}, true}}},
        {"a point-to-point VPN's /32 beside Wi-Fi",
         {at("wlan0", "192.168.178.44/24"), at("utun3", "10.8.0.6/32")},
         {{"192.168.178", {"wlan0"}, false}, {"10.8.0", {"utun3"}, true}}},
        {"a /24 on one interface makes the prefix whole beside a /32 on another",
         {at("tun0", "10.8.0.6/32"), at("eth0", "10.8.0.20/24")},
         {{"10.8.0", {"tun0", "eth0"}, false}}},
        {"a name with a bidi override is handed on as the system gives it",
         {at("e\u202eth0", "10.1.1.1/24")},
         {{"10.1.1", {"e\u202eth0"}, false}}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(discovery::localPrefixes(row.addresses), row.offered) << row.what;
    }
}

// On this machine, in a namespace whose interfaces the test sets: every prefix that is up
// and running is listed with its interfaces, and the default route's is still proposed.
// An interface that is down, one whose peer is down (no carrier), and a /30 are told apart
// as the system reports them, once the kernel reports the carriers the setup raised.
TEST(LocalPrefixes, ListsTheInterfacesOfThisMachine) {
    const auto run = fake::runInNetworkNamespace(
        {"ip link add nfwired type veth peer name nfwiredpeer",
         "ip addr add 10.20.30.40/24 dev nfwired", "ip link set nfwired up",
         "ip link set nfwiredpeer up", "ip link add nfwifi type veth peer name nfwifipeer",
         "ip addr add 172.16.9.8/24 dev nfwifi", "ip link set nfwifi up",
         "ip link set nfwifipeer up", "ip route add default dev nfwired",
         "ip link add nfdown type veth peer name nfdownpeer", "ip addr add 10.1.1.1/24 dev nfdown",
         "ip link add nfcable type veth peer name nfcablepeer",
         "ip addr add 10.2.2.2/24 dev nfcable", "ip link set nfcable up",
         "ip link add nfsmall type veth peer name nfsmallpeer",
         "ip addr add 10.3.3.5/30 dev nfsmall", "ip link set nfsmall up",
         "ip link set nfsmallpeer up", "ip addr add 10.20.30.41/24 dev nfwifi"},
        [] {
            const std::string without = fake::waitForCarrier({"nfwired", "nfwifi", "nfsmall"});
            if (!without.empty()) {
                return "no carrier within " + std::to_string(fake::kCarrierLimit.count()) +
                       " s on: " + without + "\n";
            }
            std::string out = discovery::getDefaultSubnet() + "\n";
            for (const auto& offered :
                 discovery::localPrefixes(discovery::listInterfaceAddresses())) {
                out += offered.prefix;
                for (const auto& name : offered.interfaces) {
                    out += " " + name;
                }
                out += offered.partial ? " partial\n" : "\n";
            }
            return out;
        });
    if (run.unavailable) {
        GTEST_SKIP() << run.why;
    }
    ASSERT_TRUE(run.ran) << run.why;
    EXPECT_EQ(run.output,
              "10.20.30\n10.20.30 nfwired nfwifi\n172.16.9 nfwifi\n10.3.3 nfsmall partial\n");
}
