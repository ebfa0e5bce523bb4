/*
 * Checks which network interfaces count towards traffic, how their byte counters become a rate,
 * and how the primary interface is found and classified. The interface filters and the rate get
 * plain values, while the other tests lay out sysfs and procfs files below a fixture root folder
 * and pass its path to NetworkReader. A missing source gives an empty optional, whereas a source
 * that exists but lists nothing gives zero counters.
 */
#include <gtest/gtest.h>

#include <limits>

#include "system-monitor/NetworkReader.h"
#include "system-monitor/tests/Fixture.h"

using namespace system_monitor;
using system_monitor_tests::FixtureRoot;

namespace {

// Lays out one interface the way sysfs does, with a newline after each value, so the reader has to
// cope with the line end. The flags are passed as text so that they keep their hexadecimal form.
// Call it before adding extras such as a wireless folder or an ifalias.
void addInterface(const FixtureRoot& root, const std::string& name, const std::string& flags, bool device,
                  std::uint64_t received, std::uint64_t sent, int type = 1) {
    const std::string folder = "/sys/class/net/" + name;
    root.write(folder + "/flags", flags + "\n");
    root.write(folder + "/type", std::to_string(type) + "\n");
    root.write(folder + "/statistics/rx_bytes", std::to_string(received) + "\n");
    root.write(folder + "/statistics/tx_bytes", std::to_string(sent) + "\n");
    // An empty folder is enough, since the tests depend on whether device exists and not on its
    // contents.
    if (device) root.folder(folder + "/device");
}

}  // namespace

TEST(NetworkReader, WhichInterfacesCount) {
    struct Case {
        const char* name;
        unsigned flags;
        bool byName;
    };
    // Both the name and the flags must pass. bridge0 and llw0 carry the same flags as en0 and fail
    // on the name, and En0 fails because the match is case-sensitive. en1 has a fitting name but
    // fails on its flags, where 0x8049 contains the loopback bit 0x8.
    const std::vector<Case> cases = {
        {"en0", 0x8863, true},    {"en5", 0x8863, true},   {"utun0", 0x8051, false},
        {"awdl0", 0x8943, false}, {"llw0", 0x8863, false}, {"bridge0", 0x8863, false},
        {"lo0", 0x8049, false},   {"En0", 0x8863, false},  {"en1", 0x8049, false},  // loopback flag set
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkReader::countsByName(c.name, c.flags), c.byName) << c.name;

    EXPECT_TRUE(NetworkReader::countsOnThisSystem(0x1003, true));
    EXPECT_FALSE(NetworkReader::countsOnThisSystem(0x1003, false)) << "virtual interface";
    EXPECT_FALSE(NetworkReader::countsOnThisSystem(0x9, true)) << "loopback";
}

TEST(NetworkReader, CountersSumTheInterfacesWithADevice) {
    FixtureRoot root;
    EXPECT_FALSE(NetworkReader::counters(root.path())) << "no interface list";
    root.folder("/sys/class/net");
    // An interface folder with no entries is a valid reading of zero, unlike the missing folder
    // above.
    EXPECT_EQ(NetworkReader::counters(root.path()), (NetworkCounters{0, 0}));

    addInterface(root, "lo", "0x9", false, 1000000, 1000000, 772);
    addInterface(root, "eth0", "0x1003", true, 100, 200);
    addInterface(root, "wlan0", "0x1003", true, 10, 20);
    // The flags equal those of eth0, so the missing device folder alone keeps these 5000 bytes
    // out. Traffic through a virtual interface may also pass a real one and would then be counted
    // twice.
    addInterface(root, "docker0", "0x1003", false, 5000, 5000);
    addInterface(root, "lo2", "0x9", true, 7, 7);  // a loopback with a device still does not count
    // This entry has unreadable flags and no counters. It must be skipped without spoiling the
    // total of the others: 100 + 10 = 110 received and 200 + 20 = 220 sent.
    root.write("/sys/class/net/broken/flags", "zz\n");
    EXPECT_EQ(NetworkReader::counters(root.path()), (NetworkCounters{110, 220}));

    // Counters near the top of 64 bits saturate instead of wrapping.
    addInterface(root, "eth1", "0x1003", true, std::numeric_limits<std::uint64_t>::max() - 5, 0);
    EXPECT_EQ(NetworkReader::counters(root.path()), (NetworkCounters{std::numeric_limits<std::uint64_t>::max(), 220}));
}

TEST(NetworkReader, Rate) {
    struct Case {
        const char* name;
        NetworkCounters previous, current;
        double seconds;
        std::optional<NetworkRate> expected;
    };
    // Each direction is its difference divided by the seconds: (3000 - 1000) / 2 = 1000 and (2500
    // - 2000) / 2 = 250. A counter that fell, as after a reset, gives 0 without affecting the
    // other direction. In the last row both the result and the literal round to the same double,
    // so the exact comparison holds.
    const std::vector<Case> cases = {
        {"ordinary", {1000, 2000}, {3000, 2500}, 2.0, NetworkRate{1000, 250}},
        {"a counter that went down gives 0 in its direction", {5000, 100}, {10, 300}, 1.0, NetworkRate{0, 200}},
        {"no time passed", {0, 0}, {10, 10}, 0.0, std::nullopt},
        {"time went backwards", {0, 0}, {10, 10}, -1.0, std::nullopt},
        {"the whole 64-bit range",
         {0, 0},
         {std::numeric_limits<std::uint64_t>::max(), 0},
         1.0,
         NetworkRate{18446744073709551615.0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkReader::rate(c.previous, c.current, c.seconds), c.expected) << c.name;
}

TEST(NetworkReader, PrimaryInterfaceFromTheDefaultRoute) {
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    struct Case {
        const char* name;
        std::string ipv4, ipv6;
        std::optional<std::string> expected;
    };
    // A default route has an all-zero destination, so the second eth0 row of the first case is an
    // ordinary subnet route. Flag bit 0x1 means up and 0x200 means reject: 0002 lacks the first
    // and 0203 has both. In the metric case wlan0 comes first in the table, so taking the first
    // match would fail. In the IPv6 table the lo route has flags 00200200, which lack 0x1 and
    // contain 0x200, leaving wlan0.
    const std::vector<Case> cases = {
        {"one default route",
         header + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                  "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
         "", "eth0"},
        {"the lowest metric wins",
         header + "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                  "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         "", "eth0"},
        {"a route that is down or rejecting does not count",
         header + "eth0\t00000000\t0100A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n"
                  "eth1\t00000000\t0100A8C0\t0203\t0\t0\t100\t00000000\t0\t0\t0\n",
         "", std::nullopt},
        {"only IPv6 has a default route", header,
         "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
         "ffffffff 00000001 00000000 00200200       lo\n"
         "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 "
         "00000400 00000001 00000000 00000003    wlan0\n",
         "wlan0"},
        {"no routes at all", header, "", std::nullopt},
    };
    for (const auto& c : cases) {
        // A new root for each case keeps the route files of one case from reaching the next.
        FixtureRoot root;
        root.write("/proc/net/route", c.ipv4);
        root.write("/proc/net/ipv6_route", c.ipv6);
        EXPECT_EQ(NetworkReader::primaryInterfaceName(root.path()), c.expected) << c.name;
    }
    FixtureRoot empty;
    // Absent route files are treated like empty ones.
    EXPECT_EQ(NetworkReader::primaryInterfaceName(empty.path()), std::nullopt);
}

TEST(NetworkReader, InterfaceKinds) {
    FixtureRoot root;
    addInterface(root, "eth0", "0x1003", true, 0, 0);
    addInterface(root, "wlan0", "0x1003", true, 0, 0);
    // wlan0 has the same type and device folder as eth0, so the wireless folder is what tells the
    // two apart.
    root.folder("/sys/class/net/wlan0/wireless");
    addInterface(root, "tun0", "0x1091", false, 0, 0, 65534);
    root.write("/sys/class/net/eth0/ifalias", "Office dock\n");

    using Kind = NetworkInterface::Kind;
    // The alias comes back without the newline that was written to the file.
    EXPECT_EQ(NetworkReader::interface("eth0", root.path()), (NetworkInterface{"eth0", "Office dock", Kind::ethernet}));
    EXPECT_EQ(NetworkReader::interface("wlan0", root.path()), (NetworkInterface{"wlan0", std::nullopt, Kind::wifi}));
    EXPECT_EQ(NetworkReader::interface("tun0", root.path()), (NetworkInterface{"tun0", std::nullopt, Kind::other}));
    EXPECT_EQ(NetworkReader::interface("utun0", root.path()), (NetworkInterface{"utun0", std::nullopt, Kind::other}))
        << "an interface the system does not list";
    // Used as a path, this name would climb from /sys/class/net up to the root folder itself.
    EXPECT_EQ(NetworkReader::interface("../../..", root.path()).kind, Kind::other) << "not a plain name";
}
