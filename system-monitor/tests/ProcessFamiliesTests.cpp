/*
 * Pins down how a process name is turned into a family and which families count as the system's.
 * The lookup cases cover hits, misses and letter case, and the table test then checks that the
 * name lists, the reverse map and the raw values agree. Fixed totals make any added or dropped
 * entry show up as a failure.
 */
#include <gtest/gtest.h>

#include <set>

#include "system-monitor/ProcessFamily.h"

using namespace system_monitor;
using F = ProcessFamily;

TEST(ProcessFamilies, LookUpByNameThenPrefix) {
    // Case decides: "Python" is found and "PYTHON" is not. "launchd_sim" must reach the simulator,
    // so launchd may not claim every name that begins with its own.
    const std::vector<std::pair<std::string, std::optional<F>>> cases = {
        {"mds_stores", F::spotlight},
        {"mdworker_shared", F::spotlight},
        {"XProtectPluginService", F::malwareProtection},
        {"XprotectService", F::malwareProtection},
        {"xprotect", std::nullopt},
        {"com.apple.WebKit.WebContent", F::webContent},
        {"com.apple.WebKit.Networking", F::webContent},
        {"WallpaperAgent", F::wallpaper},
        {"python3.12", F::python},
        {"Python", F::python},
        {"PYTHON", std::nullopt},
        {"node", F::javaScript},
        {"swift-frontend", F::compiler},
        {"qemu-system-aarch64", F::virtualMachine},
        {"qemu-system", F::virtualMachine},
        {"com.apple.Virtualization.VirtualMachine", F::virtualMachine},
        {"Finder", std::nullopt},
        {"Safari", std::nullopt},
        {"", std::nullopt},
        {"launchd_sim", F::simulator},
        {"ollama_llama_server", F::ollama},
    };
    for (const auto& [name, family] : cases) EXPECT_EQ(ProcessFamilies::forProcessName(name), family) << name;
}

TEST(ProcessFamilies, TablesAndRawValues) {
    const auto& all = ProcessFamilies::allCases();
    ASSERT_EQ(all.size(), 45u);
    EXPECT_EQ(all.front(), F::launchd);
    EXPECT_EQ(all.back(), F::ollama);

    std::size_t names = 0;
    std::set<std::string> seen;
    for (const auto& [family, list] : ProcessFamilies::processNames()) {
        for (const auto& name : list) {
            // Catches a name repeated within one list as well as across two, since the set spans
            // all lists.
            EXPECT_TRUE(seen.insert(name).second) << name << " is in two families";
            EXPECT_EQ(ProcessFamilies::byProcessName().at(name), family);
        }
        names += list.size();
    }
    // With 43 rows for 45 families, at least two families have no exact names listed.
    EXPECT_EQ(ProcessFamilies::processNames().size(), 43u);
    EXPECT_EQ(names, 127u);
    EXPECT_EQ(ProcessFamilies::namePrefixes().size(), 7u);

    // Each raw value must lead back to its own family, which also rules out two families sharing
    // one.
    for (const F family : all) EXPECT_EQ(ProcessFamilies::fromRawValue(ProcessFamilies::value(family)), family);
    EXPECT_EQ(ProcessFamilies::fromRawValue("spotlight"), F::spotlight);
    EXPECT_EQ(ProcessFamilies::fromRawValue("Spotlight"), std::nullopt);
    EXPECT_EQ(ProcessFamilies::value(F::iCloud), "iCloud");
}

TEST(ProcessFamilies, WhichFamiliesBelongToTheSystem) {
    std::size_t system = 0;
    for (const F family : ProcessFamilies::allCases()) system += ProcessFamilies::belongsToMacOS(family) ? 1 : 0;
    // 45 families less these 38 leaves seven, exactly the virtual machines and the six listed
    // below, so a family that changes sides fails here.
    EXPECT_EQ(system, 38u);
    EXPECT_TRUE(ProcessFamilies::belongsToMacOS(F::launchd));
    EXPECT_TRUE(ProcessFamilies::belongsToMacOS(F::accounts));
    EXPECT_FALSE(ProcessFamilies::belongsToMacOS(F::virtualMachine)) << "third-party virtual machines are the user's";
    for (const F family : {F::simulator, F::compiler, F::javaScript, F::python, F::java, F::ollama}) {
        EXPECT_FALSE(ProcessFamilies::belongsToMacOS(family)) << ProcessFamilies::value(family);
    }
}
