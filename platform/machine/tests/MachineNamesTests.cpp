/*
 * Checks how names are parsed, cut and replaced by fallbacks, using given texts, and then reads
 * the real machine once. The given texts cover the quoting rules and the missing sources; the last
 * test checks only what holds on a machine with a host name and an account for its user.
 */
#include <gtest/gtest.h>

#include "platform/machine/MachineNames.h"

namespace platform {
namespace {

TEST(MachineNames, PrettyHostnameOfAMachineInfoText) {
    // The escaped case has no final newline, so it also covers a last line that ends with the
    // text. The commented line is not found because the key must start the line, after blanks at
    // most.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"PRETTY_HOSTNAME=\"Robin's Laptop\"\n", "Robin's Laptop"},
        {"CHASSIS=laptop\nPRETTY_HOSTNAME='Robin \"R\" Laptop'\nDEPLOYMENT=production\n", "Robin \"R\" Laptop"},
        {"PRETTY_HOSTNAME=plain\n", "plain"},
        {"PRETTY_HOSTNAME=\"with \\\"escape\\\"\"", "with \"escape\""},
        {"  PRETTY_HOSTNAME=\"indented\"", "indented"},
        {"PRETTY_HOSTNAME=\"\"\n", std::nullopt},
        {"# PRETTY_HOSTNAME=\"commented\"\n", std::nullopt},
        {"ICON_NAME=computer\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(MachineNames::prettyHostname(text), expected) << text;
}

TEST(MachineNames, FallbacksAndCuts) {
    auto names = MachineNames::from("PRETTY_HOSTNAME=\"Robin's Laptop\"", "robins-laptop.example.org",
                                    "Robin Sample,Room 4,,", "robin");
    EXPECT_EQ(names.computerName, "Robin's Laptop");
    EXPECT_EQ(names.localHostName, "robins-laptop");
    EXPECT_EQ(names.fullUserName, "Robin Sample");
    EXPECT_EQ(names.userName, "robin");

    // With no machine-info text the host name also becomes the computer's name; empty account
    // fields count as missing.
    names = MachineNames::from(std::nullopt, "box", "", "");
    EXPECT_EQ(names.computerName, "box");
    EXPECT_EQ(names.localHostName, "box");
    EXPECT_EQ(names.fullUserName, std::nullopt);
    EXPECT_EQ(names.userName, std::nullopt);

    // A text without the key and no host name leave nothing to fall back on, and a GECOS field
    // starting with a comma has an empty first part.
    names = MachineNames::from("ICON_NAME=x", std::nullopt, ",only room", std::nullopt);
    EXPECT_EQ(names.computerName, std::nullopt);
    EXPECT_EQ(names.localHostName, std::nullopt);
    EXPECT_EQ(names.fullUserName, std::nullopt);
}

TEST(MachineNames, CurrentNamesTheRunningUser) {
    const auto names = MachineNames::current();
    EXPECT_TRUE(names.userName.has_value());
    EXPECT_TRUE(names.localHostName.has_value());
    if (names.localHostName) {
        EXPECT_EQ(names.localHostName->find('.'), std::string::npos);
    }
}

}  // namespace
}  // namespace platform
