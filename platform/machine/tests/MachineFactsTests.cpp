/*
 * Checks the two text parsers of MachineFacts with given texts, so the results don't depend on the
 * machine running them.
 */
#include <gtest/gtest.h>

#include "platform/machine/MachineFacts.h"

namespace platform {
namespace {

TEST(MachineFacts, ProcessorNameFromCpuinfo) {
    struct Case {
        const char* cpuinfo;
        std::optional<std::string> name;
    };
    // The cases fix the order of choice: the first processor's "model name" wins over a later one,
    // "Hardware" serves when there is none, and a blank "model name" gives way to "Processor".
    // Keys that merely resemble these, such as "CPU part", give nothing.
    const Case cases[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
         "processor\t: 1\nmodel name\t: other\n",
         "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"},
        {"processor\t: 0\nBogoMIPS\t: 48.00\nCPU part\t: 0xd08\n\nHardware\t: BCM2835\n", "BCM2835"},
        {"model name\t:   \nProcessor\t: ARMv7 Processor rev 4 (v7l)\n", "ARMv7 Processor rev 4 (v7l)"},
        {"processor\t: 0\nCPU part\t: 0xd08\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MachineFacts::processorNameFromCpuinfo(c.cpuinfo), c.name) << c.cpuinfo;
    }
}

TEST(MachineFacts, FirmwareValue) {
    EXPECT_EQ(MachineFacts::firmwareValue("ThinkPad X1 Carbon Gen 9\n"), "ThinkPad X1 Carbon Gen 9");
    EXPECT_EQ(MachineFacts::firmwareValue("  \n"), std::nullopt);
    EXPECT_EQ(MachineFacts::firmwareValue(""), std::nullopt);
}

}  // namespace
}  // namespace platform
