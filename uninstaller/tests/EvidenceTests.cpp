/*
 * Fixes the confidence of each kind of evidence, the JSON form of evidence and confidence, and the
 * way a Leftover sums up the evidence it holds. Confidence belongs to the kind alone, and a
 * leftover takes the highest among its pieces. These rules decide which claims win elsewhere, so a
 * change here reaches beyond this type.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "uninstaller/Evidence.h"

namespace uninstaller {
namespace {

using app_evidence::LeftoverKind;

TEST(Evidence, ConfidenceByCase) {
    const struct {
        Evidence evidence;
        Confidence confidence;
    } cases[] = {
        {Evidence::appBundle(), Confidence::strong},          {Evidence::bundleID("a"), Confidence::strong},
        {Evidence::helperID("a"), Confidence::strong},        {Evidence::appGroup("a"), Confidence::strong},
        {Evidence::containerRecord("a"), Confidence::strong}, {Evidence::homebrew("a"), Confidence::strong},
        {Evidence::homebrewBroadly("a"), Confidence::medium}, {Evidence::receipt("a"), Confidence::strong},
        {Evidence::launchdJob("a"), Confidence::strong},      {Evidence::crashReport(), Confidence::strong},
        {Evidence::appName("a"), Confidence::medium},         {Evidence::sharedPackage("a"), Confidence::medium},
        {Evidence::similarName("a"), Confidence::weak},       {Evidence::missingProgram("a"), Confidence::strong},
        {Evidence::noAppWithID("a"), Confidence::medium},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.evidence.confidence(), c.confidence) << toString(c.evidence.kind);
        // Swapping the value must not move the confidence. Kinds without a value are left as they
        // are, since for them the value has no meaning.
        Evidence other = c.evidence;
        if (Evidence::carriesValue(other.kind)) other.value = "something else entirely";
        EXPECT_EQ(other.confidence(), c.confidence) << toString(c.evidence.kind);
    }
    // Comparing levels with < relies on the order of the enumerators, from weak up to strong.
    EXPECT_LT(Confidence::weak, Confidence::medium);
    EXPECT_LT(Confidence::medium, Confidence::strong);
}

TEST(Evidence, JSONIsAOneKeyObject) {
    EXPECT_EQ(support::json::encode(Evidence::homebrew("docker")).value(), R"({"homebrew":{"_0":"docker"}})");
    EXPECT_EQ(support::json::encode(Evidence::crashReport()).value(), R"({"crashReport":{}})");
    // Walks the kinds by number, 0 to 14, matching the 15 rows of the table above. A kind added at
    // the end is not covered until this bound is raised.
    for (int i = 0; i < 15; ++i) {
        const auto kind = static_cast<Evidence::Case>(i);
        const Evidence evidence{kind, Evidence::carriesValue(kind) ? "v" : ""};
        EXPECT_EQ(support::json::decode<Evidence>(support::json::encode(evidence).value()).value(), evidence);
    }
    // No key, two keys and an unknown key end in the same message, so an unknown name counts as no
    // key at all.
    for (const char* bad : {R"({})", R"({"appBundle":{},"crashReport":{}})", R"({"unknown":{}})"}) {
        auto decoded = support::json::decode<Evidence>(bad);
        ASSERT_FALSE(decoded) << bad;
        EXPECT_EQ(decoded.error().message, "Invalid number of keys found, expected one.") << bad;
    }
    // Here the kind is known but its "_0" is absent, which is reported as a missing key instead of
    // a wrong number of keys.
    auto missing = support::json::decode<Evidence>(R"({"bundleID":{}})");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("missing key"), std::string::npos) << missing.error().message;

    EXPECT_EQ(support::json::encode(Confidence::strong).value(), "2");
    EXPECT_EQ(support::json::decode<Confidence>("1").value(), Confidence::medium);
    // Confidence travels as a bare number; values beyond the known levels, and names in quotes,
    // are refused.
    EXPECT_FALSE(support::json::decode<Confidence>("3"));
    EXPECT_FALSE(support::json::decode<Confidence>("-1"));
    EXPECT_FALSE(support::json::decode<Confidence>("\"strong\""));
}

TEST(Leftover, ConfidenceStrengthAndEvidence) {
    Leftover leftover{"/h/Library/Caches/x",
                      "~/Library/Caches/x",
                      LeftoverKind::caches,
                      node_model::NodeKind::directory,
                      {Evidence::similarName("x")},
                      std::nullopt,
                      false,
                      false};
    EXPECT_EQ(leftover.confidence(), Confidence::weak);
    leftover.addEvidence({Evidence::appName("x")});
    EXPECT_EQ(leftover.confidence(), Confidence::medium);
    EXPECT_FALSE(leftover.isStrong());
    // appName("x") is already there and is not added twice. The new pieces are appended in order,
    // and missingProgram lifts the whole leftover from medium to strong.
    leftover.addEvidence({Evidence::appName("x"), Evidence::appName("y"), Evidence::missingProgram("l")});
    EXPECT_EQ(leftover.evidence, (std::vector<Evidence>{Evidence::similarName("x"), Evidence::appName("x"),
                                                        Evidence::appName("y"), Evidence::missingProgram("l")}));
    EXPECT_EQ(leftover.confidence(), Confidence::strong);
    EXPECT_TRUE(leftover.isStrong());
    // For these kinds strong evidence is not enough: isStrong stays false, though the evidence is
    // the same as above.
    for (auto kind : {LeftoverKind::scripts, LeftoverKind::plugIn, LeftoverKind::appData, LeftoverKind::container,
                      LeftoverKind::groupContainer, LeftoverKind::other}) {
        Leftover other = leftover;
        other.kind = kind;
        EXPECT_FALSE(other.isStrong()) << toString(kind);
    }
    Leftover empty = leftover;
    empty.evidence.clear();
    // Without evidence the answer is weak; there is no separate "unknown" level.
    EXPECT_EQ(empty.confidence(), Confidence::weak);

    Leftover measured = leftover;
    measured.sizes = node_model::NodeSizes{1, 2, 3};
    EXPECT_NE(measured, leftover);
    // Sizes take part in equality, so a measured leftover and its unmeasured twin are two elements
    // of a set.
    std::unordered_set<Leftover> set{leftover, measured};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace uninstaller
