/*
 * Checks the way from a model's draft to a kept explanation. The draft's texts are filtered
 * against the item's facts, gaps are filled with cautious values, and a claim that the item can be
 * made again is tested against its kind and path. The result takes its date from the caller and
 * its size from the facts. The rest covers the JSON form, which is strict about what it reads, and
 * the names of the enum values.
 */
#include <gtest/gtest.h>

#include "explainer/Explanation.h"
#include "explainer/ItemFacts.h"

namespace explainer {
namespace {

using Kind = Explanation::Kind;
using Recreation = Explanation::Recreation;

// The path is left to the caller because it decides whether the item counts as personal. The app
// makes com.example.tool a grounded identifier in each test, and 4096 is the size expected in the
// results.
ItemFacts factsAt(std::string path) {
    ItemFacts facts;
    facts.path = std::move(path);
    facts.isFolder = true;
    facts.bytes = 4096;
    facts.app = ItemFacts::App{"com.example.tool", std::string("Tool"), true};
    return facts;
}

// A summary that is absent or filtered away is replaced by the details, which are then left empty
// so that the text is not shown twice. For example, "It is safe to delete." goes, and "It is a
// cache. Remove it." becomes the summary "It is a cache." If both texts end up empty there is no
// explanation, even with an owner and a kind present. A missing kind becomes `unknown` and a
// missing recreation `unclear`.
TEST(Explanation, FromDraft) {
    // The fraction shows that the date is cut to whole seconds, which is all the stored form can
    // hold.
    const support::Date when{800000000.75};
    const struct {
        const char* name;
        ExplanationDraft draft;
        std::string path;
        std::optional<Explanation> expected;
    } cases[] = {
        {"summary and details",
         {"A cache of Tool.", "Tool (com.example.tool)", Kind::cache, Recreation::likely, "It holds caches. Maybe."},
         "~/.cache/tool",
         Explanation{"A cache of Tool.", "Tool (com.example.tool)", Kind::cache, Recreation::likely,
                     "It holds caches. Maybe.", support::Date{800000000}, 4096}},
        {"details only become the summary",
         {std::nullopt, std::nullopt, Kind::logs, std::nullopt, "It is a log folder."},
         "~/x",
         Explanation{"It is a log folder.", std::nullopt, Kind::logs, Recreation::unclear, "", support::Date{800000000},
                     4096}},
        {"a dropped summary gives way to the details",
         {"It is safe to delete.", std::nullopt, std::nullopt, std::nullopt, "It is a cache. Remove it."},
         "~/x",
         Explanation{"It is a cache.", std::nullopt, Kind::unknown, Recreation::unclear, "", support::Date{800000000},
                     4096}},
        {"nothing left", {"You can delete it.", "Tool", Kind::cache, Recreation::likely, "Junk."}, "~/x", std::nullopt},
        {"all absent", {}, "~/x", std::nullopt},
        {"likely logs in a personal folder",
         {"Logs.", std::nullopt, Kind::logs, Recreation::likely, std::nullopt},
         "~/Documents/logs",
         Explanation{"Logs.", std::nullopt, Kind::logs, Recreation::unclear, "", support::Date{800000000}, 4096}},
        {"likely appData anywhere",
         {"Data.", std::nullopt, Kind::appData, Recreation::likely, std::nullopt},
         "~/.local/share/x",
         Explanation{"Data.", std::nullopt, Kind::appData, Recreation::unclear, "", support::Date{800000000}, 4096}},
        {"unlikely stands",
         {"Data.", std::nullopt, Kind::documents, Recreation::unlikely, std::nullopt},
         "~/Documents/x",
         Explanation{"Data.", std::nullopt, Kind::documents, Recreation::unlikely, "", support::Date{800000000}, 4096}},
        {"an owner of an ungrounded identifier only is absent",
         {"Data.", "(org.other.thing)", Kind::appData, Recreation::unclear, ""},
         "~/x",
         Explanation{"Data.", std::nullopt, Kind::appData, Recreation::unclear, "", support::Date{800000000}, 4096}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Explanation::fromDraft(c.draft, factsAt(c.path), when), c.expected) << c.name;
    }
}

// `likely` stands only if the kind is a cache or logs and the path is not personal; failing
// either, it becomes `unclear`. The Dropbox case fails by its path alone and the media case by its
// kind alone.
TEST(Explanation, CheckingRecreation) {
    Explanation likelyCache{"A cache.", std::nullopt, Kind::cache, Recreation::likely, "", support::Date{0}, 1};
    EXPECT_EQ(likelyCache.checkingRecreation("~/.cache/x").recreation, Recreation::likely);
    EXPECT_EQ(likelyCache.checkingRecreation("~/Dropbox/x").recreation, Recreation::unclear);
    Explanation likelyMedia = likelyCache;
    likelyMedia.kind = Kind::media;
    EXPECT_EQ(likelyMedia.checkingRecreation("/var/x").recreation, Recreation::unclear);
    // The other two values claim nothing that needs lowering, so the explanation comes back
    // unchanged even where both conditions fail.
    for (auto r : {Recreation::unlikely, Recreation::unclear}) {
        Explanation e = likelyMedia;
        e.recreation = r;
        EXPECT_EQ(e.checkingRecreation("~/Documents/x"), e);
    }
    EXPECT_EQ(Explanation::recreatableKinds(), (std::set<Kind>{Kind::cache, Kind::logs}));
}

// A text that is filtered away becomes an empty string, while a field that was absent stays
// absent. Someone reading the draft can so tell a field that has arrived from one still to come.
// Kind and recreation pass through unchecked, as that check belongs to the finished explanation.
TEST(Explanation, GroundedDraftKeepsPresence) {
    ExplanationDraft draft{"You can delete it.", "", Kind::cache, Recreation::likely, std::nullopt};
    const auto grounded = draft.grounded(factsAt("~/x"));
    EXPECT_EQ(grounded, (ExplanationDraft{"", "", Kind::cache, Recreation::likely, std::nullopt}));
}

TEST(Explanation, StoredForm) {
    Explanation e{"A cache.", std::nullopt, Kind::developerFiles, Recreation::unclear, "", support::Date{795172013},
                  42};
    auto text = support::json::encode(e);
    // Stops the test here on failure, because the next check dereferences the result.
    ASSERT_TRUE(text);
    EXPECT_EQ(
        *text,
        R"({"bytes":42,"details":"","kind":"developerFiles","recreation":"unclear","summary":"A cache.","written":"2026-03-14T09:06:53Z"})");
    auto back = support::json::decode<Explanation>(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, e);

    // Unknown keys are ignored and a null owner reads as none, but the other fields are required
    // with the right type, so empty details still have to be written. Names are matched with exact
    // case and sizes cannot be negative. The date has one accepted spelling, whole seconds with
    // "Z": "+00:00" is refused although it means the same moment.
    const struct {
        const char* text;
        bool readable;
    } cases[] = {
        {R"({"bytes":1,"details":"","kind":"cache","recreation":"likely","summary":"s","written":"2026-03-14T09:06:53Z","extra":1})",
         true},
        {R"({"bytes":1,"details":"","kind":"cache","recreation":"likely","summary":"s","written":"2026-03-14T09:06:53Z","owner":null})",
         true},
        {R"({"bytes":1,"details":"","kind":"Cache","recreation":"likely","summary":"s","written":"2026-03-14T09:06:53Z"})",
         false},
        {R"({"bytes":1,"details":"","kind":"cache","recreation":"maybe","summary":"s","written":"2026-03-14T09:06:53Z"})",
         false},
        {R"({"bytes":1,"kind":"cache","recreation":"likely","summary":"s","written":"2026-03-14T09:06:53Z"})", false},
        {R"({"bytes":-1,"details":"","kind":"cache","recreation":"likely","summary":"s","written":"2026-03-14T09:06:53Z"})",
         false},
        {R"({"bytes":1,"details":"","kind":"cache","recreation":"likely","summary":"s","written":"2026-03-14T09:06:53.5Z"})",
         false},
        {R"({"bytes":1,"details":"","kind":"cache","recreation":"likely","summary":"s","written":"2026-03-14T09:06:53+00:00"})",
         false},
        {R"({"bytes":1,"details":"","kind":"cache","recreation":"likely","summary":"s","written":795172013})", false},
        {R"({"bytes":1,"details":"","kind":"cache","recreation":"likely","summary":7,"written":"2026-03-14T09:06:53Z"})",
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(support::json::decode<Explanation>(c.text).has_value(), c.readable) << c.text;
}

TEST(Explanation, RawValues) {
    // Casting the index relies on the enum values running from 0 in the same order as `kindNames`.
    // A name out of step with its value, or one used twice, would break the round trip.
    for (std::size_t i = 0; i < Explanation::kindNames.size(); ++i) {
        const auto kind = static_cast<Kind>(i);
        EXPECT_EQ(kindFromString(toString(kind)), kind);
    }
    EXPECT_EQ(kindFromString("CACHE"), std::nullopt);
    EXPECT_EQ(recreationFromString("unclear"), Recreation::unclear);
    EXPECT_EQ(recreationFromString(""), std::nullopt);
}

}  // namespace
}  // namespace explainer
