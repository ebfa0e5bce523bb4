/*
 * Checks that a SystemSample survives being written to JSON and read back, and that decoding
 * refuses values it doesn't know. The round trip notices a skipped field only if that field
 * differs from its default, which is why the sample is filled in so fully. Texts written by hand
 * cover what a round trip can't: older samples and invalid ones.
 */
#include <gtest/gtest.h>

#include "support/Json.h"
#include "system-monitor/SystemSampler.h"

using namespace system_monitor;

TEST(SampleCoding, ASampleReadsBackAsWritten) {
    SystemSample sample;
    // The half second checks that the fraction of a date is kept.
    sample.date = support::Date{800000000.5};
    sample.cpu = CPULoad{0.5, 0.25, 0.25, {0.5, 0.5}};
    sample.memory = MemoryUsage{8000, 2000, 1000, 10, 500, 7, 100, MemoryPressure::critical};
    sample.network = NetworkRate{1.5, 0};
    sample.interface = NetworkInterface{"wlp2s0", "Home", NetworkInterface::Kind::wifi};
    PowerState power;
    power.source = PowerState::Source::battery;
    // The nullopt must stay absent inside a battery that is present.
    power.battery = PowerState::Battery{0.5, true, false, std::nullopt, 30, 100, 0.9};
    power.systemWatts = 7.5;
    power.adapter = PowerState::Adapter{"USB-C", 65};
    power.isLowPowerMode = true;
    power.thermal = PowerState::Thermal::serious;
    sample.power = power;
    ProcessUsage row;
    row.id = "app:/usr/share/applications/x.desktop";
    row.kind = ProcessUsage::Kind::app;
    row.family = ProcessFamily::javaScript;
    row.name = "X";
    row.bundlePath = "/usr/share/applications/x.desktop";
    row.path = "/usr/bin/x";
    row.processNames = {"x", "node"};
    row.processCount = 2;
    row.cpu = 0.125;
    row.memory = 4096;
    row.icon = "x";
    // Leaves cpu and family unset, so one list mixes rows with and without them.
    ProcessUsage kernel;
    kernel.id = "system:kernel";
    kernel.kind = ProcessUsage::Kind::system;
    kernel.name = "Kernel";
    sample.processes = std::vector{row, kernel};

    const auto text = support::json::encode(sample);
    ASSERT_TRUE(text);
    const auto decoded = support::json::decode<SystemSample>(*text);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, sample);

    // With only a date set, the other sections must come back absent, not as zeros.
    SystemSample bare;
    bare.date = support::Date{1};
    EXPECT_EQ(support::json::decode<SystemSample>(*support::json::encode(bare)), bare);

    // The system's processes are written as "system"; samples written before say "macOS".
    EXPECT_NE(text->find(R"("kind":"system")"), std::string::npos);
    EXPECT_EQ(text->find("macOS"), std::string::npos);
    // This text also omits cpu and family, so missing optional keys must be accepted.
    const auto older = support::json::decode<SystemSample>(
        R"({"date": 0, "processes": [{"id": "k", "kind": "macOS", "name": "Kernel", "path": "", "processNames": [],
            "processCount": 0, "memory": 0}]})");
    ASSERT_TRUE(older) << older.error().message;
    EXPECT_EQ(older->processes->front().kind, ProcessUsage::Kind::system);
}

TEST(SampleCoding, UnknownCasesAreRefused) {
    // One bad part refuses the whole sample, not just its section. Apart from the family, the last
    // text has the same keys as the older sample accepted above.
    for (const char* text : {R"({"date": 0, "memory": {"physical": 1, "app": 0, "wired": 0, "compressed": 0,
                                 "cached": 0, "swapUsed": 0, "swapTotal": 0, "pressure": "high"}})",
                             R"({"date": 0, "interface": {"bsdName": "eth0"}})",
                             R"({"date": 0, "processes": [{"id": "x", "kind": "app", "family": "daemons",
                                 "name": "x", "path": "", "processNames": [], "processCount": 0, "memory": 0}]})"}) {
        EXPECT_FALSE(support::json::decode<SystemSample>(text)) << text;
    }
}
