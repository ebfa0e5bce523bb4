/*
 * Checks the names, the validity rules, the requirement text and the signing lookups of
 * HelperIdentity, mostly with literal inputs and exact expected results. The tables put values on
 * both sides of each length limit, so a limit that moves by one fails a row. The last test depends
 * on the running program's own identity, the others only on what they pass in.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "helper-protocol/HelperIdentity.h"

namespace {

using namespace helper_protocol;
using support::json::Json;

// The builders leave validation to their callers, so an empty text and one with a space and an
// underscore must come through unchanged, with the suffix added.
TEST(HelperIdentityNames, ServiceAndDaemonNamesAppendSuffixesToAnything) {
    EXPECT_EQ(HelperIdentity::serviceName("com.example.pardle"), "com.example.pardle.helper");
    EXPECT_EQ(HelperIdentity::daemonPlistName("com.example.pardle"), "com.example.pardle.helper.plist");
    EXPECT_EQ(HelperIdentity::serviceName(""), ".helper");
    EXPECT_EQ(HelperIdentity::daemonPlistName(""), ".helper.plist");
    EXPECT_EQ(HelperIdentity::serviceName("not valid_at all"), "not valid_at all.helper");
    EXPECT_EQ(HelperIdentity::administratorActionID("com.example.pardle"), "com.example.pardle.helper.admin");
    EXPECT_EQ(HelperIdentity::administratorRight, "system.privilege.admin");
}

TEST(HelperIdentityNames, AppIdentifierFromHelperIdentifier) {
    struct Case {
        std::string helper;
        std::optional<std::string> app;
    };
    // Exactly at the identifier limit. With the suffix the helper's name has 262 bytes and is
    // still accepted, because the limit applies to what remains after the suffix is removed; one
    // more "a" makes that rest 256 bytes and gives none.
    const std::string longest(255, 'a');
    // The suffix is compared byte for byte, so ".Helper" does not count as one, and only a single
    // suffix is removed from "a.helper.helper".
    const Case cases[] = {
        {"com.example.pardle.helper", "com.example.pardle"},
        {".helper", std::nullopt},
        {"com.example.pardle", std::nullopt},
        {"com.example.pardle.Helper", std::nullopt},
        {"com.example pardle.helper", std::nullopt},
        {"com.example_pardle.helper", std::nullopt},
        {"com.exämple.helper", std::nullopt},
        {"a.helper.helper", "a.helper"},
        {longest + ".helper", longest},
        {longest + "a.helper", std::nullopt},
    };
    // The input is streamed into the message so that a failure names its row.
    for (const auto& c : cases) EXPECT_EQ(HelperIdentity::appIdentifier(c.helper), c.app) << c.helper;
}

// Both rules run on every text. No row is a team identifier without being an identifier too, since
// the team rule allows a subset of the characters and a length well inside the limit.
TEST(HelperIdentityRules, IdentifierAndTeamIdentifierTable) {
    struct Case {
        std::string text;
        bool identifier;
        bool team;
    };
    // The rows around ten characters differ only in length, so they pin the team rule to exactly
    // 10. The quote row matters for requirementText, which puts the identifier between double
    // quotes.
    const Case cases[] = {
        {"", false, false},
        {"a", true, false},
        {std::string(255, 'x'), true, false},
        {std::string(256, 'x'), false, false},
        {"AB12CD34E", true, false},    // 9 characters
        {"AB12CD34EF", true, true},    // 10
        {"AB12CD34EFG", true, false},  // 11
        {"ab12cd34ef", true, false},   // lowercase
        {"AB12CD34E-", true, false},
        {"com.ex-ample.1", true, false},
        {"com/example", false, false},
        {"com\"example", false, false},
        {"caf\xC3\xA9", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HelperIdentity::isValidIdentifier(c.text), c.identifier) << c.text;
        EXPECT_EQ(HelperIdentity::isValidTeamIdentifier(c.text), c.team) << c.text;
    }
}

TEST(HelperIdentityRequirement, TextWithAndWithoutDeveloperIDClause) {
    // The whole string is compared, so clause order and spacing are fixed as well as the values.
    EXPECT_EQ(HelperIdentity::requirementText("com.example.pardle.helper", "AB12CD34EF", true),
              "anchor apple generic and identifier \"com.example.pardle.helper\" and certificate "
              "leaf[field.1.2.840.113635.100.6.1.13] exists and certificate leaf[subject.OU] = \"AB12CD34EF\"");
    // With false only the middle clause goes; the anchor, identifier and team clauses stay.
    EXPECT_EQ(HelperIdentity::requirementText("com.example.pardle", "AB12CD34EF", false),
              "anchor apple generic and identifier \"com.example.pardle\" and certificate leaf[subject.OU] = "
              "\"AB12CD34EF\"");
}

// One argument is wrong at a time, so each none can come only from that argument's rule. The
// closing 255-byte case must succeed, which shows that the 256-byte refusal is about length.
TEST(HelperIdentityRequirement, NoneWhenAnArgumentBreaksItsRule) {
    EXPECT_EQ(HelperIdentity::requirementText("", "AB12CD34EF", true), std::nullopt);
    EXPECT_EQ(HelperIdentity::requirementText(std::string(256, 'a'), "AB12CD34EF", true), std::nullopt);
    EXPECT_EQ(HelperIdentity::requirementText("a", "AB12CD34E", true), std::nullopt);
    EXPECT_EQ(HelperIdentity::requirementText("a", "AB12CD34EFG", true), std::nullopt);
    EXPECT_EQ(HelperIdentity::requirementText("a", "ab12cd34ef", true), std::nullopt);
    EXPECT_NE(HelperIdentity::requirementText(std::string(255, 'a'), "AB12CD34EF", true), std::nullopt);
}

TEST(HelperIdentitySigning, ValuesFromTheSigningDictionary) {
    // An absent dictionary and an empty one take different exits in stringValue but must give the
    // same none.
    EXPECT_EQ(HelperIdentity::teamIdentifierOf(std::nullopt), std::nullopt);
    EXPECT_EQ(HelperIdentity::teamIdentifierOf(Json::object()), std::nullopt);
    EXPECT_EQ(HelperIdentity::teamIdentifierOf(Json{{"teamIdentifier", 12}}), std::nullopt);
    EXPECT_EQ(HelperIdentity::teamIdentifierOf(Json{{"teamIdentifier", "ab12cd34ef"}}), std::nullopt);
    // The key is spelled out here, so the test also ties platform::signingTeamIdentifierKey to
    // this text; the next line does the same for the identifier key.
    EXPECT_EQ(HelperIdentity::teamIdentifierOf(Json{{"teamIdentifier", "AB12CD34EF"}}), "AB12CD34EF");
    EXPECT_EQ(HelperIdentity::identifierOf(Json{{"identifier", "com.example.pardle"}}), "com.example.pardle");
    EXPECT_EQ(HelperIdentity::identifierOf(Json{{"identifier", "bad id"}}), std::nullopt);
    // A dictionary with only the team must not have that value taken for the identifier, although
    // it would pass the identifier rule.
    EXPECT_EQ(HelperIdentity::identifierOf(Json{{"teamIdentifier", "AB12CD34EF"}}), std::nullopt);
}

TEST(HelperIdentitySigning, AnUnsignedTestProgramHasNoTeamEveryTimeItAsks) {
    // The test program has no identity manifest beside it: it is an unsigned development build.
    EXPECT_EQ(HelperIdentity::ownTeamIdentifier(), std::nullopt);
    // The second call reads the kept static, so a none must be remembered like any other answer.
    EXPECT_EQ(HelperIdentity::ownTeamIdentifier(), std::nullopt);
    // Equal addresses show that both calls return the same stored object, which lets callers hold
    // on to the reference.
    EXPECT_EQ(&HelperIdentity::ownTeamIdentifier(), &HelperIdentity::ownTeamIdentifier());
    EXPECT_EQ(HelperIdentity::ownIdentifier(), std::nullopt);
}

}  // namespace
