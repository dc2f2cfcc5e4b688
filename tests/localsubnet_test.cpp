// The proposed prefix, inside private network namespaces with and without a route.
#include "discovery/localsubnet.h"
#include "tests/support/netns.h"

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
