/*
 * Tests how cask data is decoded, indexed and matched to applications, and how a single cask
 * judges a path. The matching tests decode a small JSON text and reduce the casks found to their
 * tokens, so an expected list fixes both the choice and the order. The last two tests build casks
 * by hand and ask which pattern covers a path and how firmly the cask lists it. One test loads the
 * real catalog from a path set by the build and relies on its Docker entry.
 */
#include <gtest/gtest.h>

#include "app-evidence/AppIdentity.h"
#include "app-evidence/HomebrewCask.h"
#include "rules-catalog/RulesCatalog.h"
#include "support/testing/TempFolder.h"

namespace app_evidence {
namespace {

using Listing = HomebrewCask::Listing;

std::vector<std::string> tokens(const std::vector<HomebrewCask>& casks) {
    std::vector<std::string> out;
    for (const auto& cask : casks) out.push_back(cask.token);
    return out;
}

CaskData decode(const std::string& text) {
    auto data = CaskData::decode(text);
    // EXPECT notes the failure but lets the test go on, so the error is read only when there is
    // one, and an empty CaskData is returned in place of a missing value.
    EXPECT_TRUE(data) << (data ? "" : data.error().message);
    return data ? std::move(*data) : CaskData();
}

TEST(CaskData, DecodesCasksWithDefaults) {
    auto data = decode(R"({"casks":[{"token":"only"},{"token":"full","name":"Full","apps":null,
        "bundleIds":["com.Example.App"],"unknown":1}],"other":true})");
    ASSERT_EQ(data.casks().size(), 2u);
    // Only the token is required: the name falls back to it and the lists start empty. In the
    // second cask a null "apps" reads as an empty list, and unknown keys are ignored.
    EXPECT_EQ(data.casks()[0], (HomebrewCask{"only", "only", {}, {}, {}, {}, {}, {}}));
    EXPECT_EQ(data.casks()[1].name, "Full");
    EXPECT_TRUE(data.casks()[1].apps.empty());
}

TEST(CaskData, ALoadFailsWhole) {
    // One bad entry is enough to reject everything: in the second text the first cask is fine, yet
    // no data comes back.
    const char* bad[] = {
        R"({"other":[]})",
        R"({"casks":[{"token":"a"},{"name":"no token"}]})",
        R"({"casks":[{"token":"a","apps":"A.app"}]})",
        R"({"casks":[{"token":5}]})",
        R"({"casks":[{"token":"a","bundleIds":["x",3]}]})",
        R"({"casks":{}})",
        R"([])",
        "not json",
        "",
    };
    for (const char* text : bad) {
        auto data = CaskData::decode(text);
        ASSERT_FALSE(data) << text;
        EXPECT_EQ(data.error().kind, CaskLoadError::Kind::decodingFailed) << text;
    }
    // Having no path at all is reported in the same way as a path where no file exists.
    auto none = CaskData::load(std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind, CaskLoadError::Kind::noSuchFile);
    support::testing::TempFolder folder;
    auto missing = CaskData::load(std::filesystem::path(folder.file("casks.json")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, CaskLoadError::Kind::noSuchFile);
    // Written only after the failed load and to the same path, so the file's existence is all that
    // changes between the two loads.
    folder.write("casks.json", R"({"casks":[{"token":"a"}]})");
    auto loaded = CaskData::load(std::filesystem::path(folder.file("casks.json")));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->casks().size(), 1u);
}

TEST(CaskData, TheCatalogsCasksLoad) {
    auto data = CaskData::load(std::filesystem::path(PARDLE_CASKS_SOURCE));
    ASSERT_TRUE(data) << data.error().message;
    EXPECT_FALSE(data->casks().empty());
    // The identifier is asked for in capitals, so the lookup must ignore case, and exactly one
    // cask may answer.
    EXPECT_EQ(tokens(data->casksMatchingBundleID("COM.DOCKER.DOCKER")), (std::vector<std::string>{"docker"}));
}

TEST(CaskData, IndexesKeepEveryListingInFileOrder) {
    auto data = decode(R"({"casks":[
        {"token":"a","bundleIds":["com.Example.App","com.example.app"],"apps":["Sub/Foo.app"],"receipts":["com.example.pkg"]},
        {"token":"b","bundleIds":["COM.EXAMPLE.APP"],"apps":["foo.app"],"receipts":["COM.example.PKG"]},
        {"token":"c","bundleIds":[""]}]})");
    // The index keys are in lower case and the values are positions in casks(). Cask "a" lists the
    // identifier twice in different case, so position 0 appears twice, followed by 1 for "b".
    EXPECT_EQ(data.byBundleID().at("com.example.app"), (std::vector<std::size_t>{0, 0, 1}));
    EXPECT_EQ(data.byBundleID().at(""), (std::vector<std::size_t>{2}));
    // An app listed as "Sub/Foo.app" is indexed by its last path component only, which puts it
    // beside the plain "foo.app".
    EXPECT_EQ(data.byAppName().at("foo.app"), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(tokens(data.casksForReceipt("com.example.pkg")), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(data.casksForReceipt("unknown").empty());
    EXPECT_TRUE(CaskData().casksMatchingBundleID("com.example.app").empty());
}

TEST(CaskData, MatchingCasksOfAnApplication) {
    auto data = decode(R"({"casks":[
        {"token":"plain","bundleIds":["com.example.app"]},
        {"token":"foreign","bundleIds":["com.example.app","org.other.tool"]},
        {"token":"foreign-listing-file","bundleIds":["com.example.app","org.other.tool"],"apps":["Foo.app"]},
        {"token":"other-app","bundleIds":["com.example.app"],"apps":["Bar.app"]},
        {"token":"short","bundleIds":["example"]},
        {"token":"short-listing-file","bundleIds":["example"],"apps":["Short.app"]},
        {"token":"by-name","apps":["Lonely.app"]},
        {"token":"twin-1","apps":["Twin.app"]},
        {"token":"twin-2","apps":["Twin.app"]},
        {"token":"helper-cask","bundleIds":["com.example.helper"]}]})");
    // With "com.example.app" alone, casks that also list the unrelated "org.other.tool" drop out,
    // and "other-app" stays because no file name speaks against it. With "FOO.APP" the picture
    // turns: "other-app" drops out since it lists only Bar.app, and "foreign-listing-file" comes
    // in since it lists Foo.app. A match by file name alone needs a single candidate, so
    // "Lonely.app" finds its cask while the twins cancel out.
    const struct {
        const char* label;
        std::vector<std::string> identifiers;
        std::optional<std::string> fileName;
        std::vector<std::string> expected;
    } cases[] = {
        {"identifier alone", {"com.example.app"}, std::nullopt, {"plain", "other-app"}},
        {"with the file name", {"com.example.app"}, "FOO.APP", {"plain", "foreign-listing-file"}},
        {"helpers' casks, in file order",
         {"com.example.helper", "com.example.app"},
         std::nullopt,
         {"plain", "other-app", "helper-cask"}},
        {"short identifiers match only by file", {"example"}, std::nullopt, {}},
        {"short identifier and its file", {"example"}, "Short.app", {"short-listing-file"}},
        {"one cask without identifiers by name", {"x.y.z"}, "Lonely.app", {"by-name"}},
        {"two such casks add nothing", {"x.y.z"}, "Twin.app", {}},
        {"nothing known", {"org.nothing.here"}, "Nothing.app", {}},
        {"no identifiers", {}, std::nullopt, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(data.matchingCasks(c.identifiers, c.fileName)), c.expected) << c.label;

    AppIdentity app;
    app.path = "/Applications/Foo.app";
    app.bundleID = "com.example.app";
    app.helperBundleIDs = {"com.example.helper"};
    // The application supplies its file name and its helpers' identifiers itself, so the result
    // joins the file name case above with the helper's cask.
    EXPECT_EQ(tokens(matchingCasks(app, data)),
              (std::vector<std::string>{"plain", "foreign-listing-file", "helper-cask"}));
}

TEST(HomebrewCask, CoveringPatterns) {
    // The patterns sit in two different lists of the cask, and coveringPattern must search both.
    // It returns the pattern as written, although the match ignores case.
    HomebrewCask cask{
        "t", "t", {}, {}, {"~/Library/Caches/com.example.*", "~/Library/../*"}, {}, {}, {"/Applications/Ex?mple.app"}};
    const struct {
        const char* path;
        std::optional<std::string> pattern;
    } cases[] = {
        {"~/Library/Caches/com.example.app", "~/Library/Caches/com.example.*"},
        {"~/Library/Caches/COM.EXAMPLE.x", "~/Library/Caches/com.example.*"},
        {"~/Library/Caches/com.example.app/child", std::nullopt},
        {"/Applications/Example.app", "/Applications/Ex?mple.app"},
        {"~/Library/../secret", std::nullopt},  // a ".." piece never matches
        {"/Applications/Example.app/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cask.coveringPattern(c.path), c.pattern) << c.path;

    // A star stands for one path component: it does not reach a grandchild, and it does not match
    // names that begin with a dot.
    HomebrewCask star{"s", "s", {}, {}, {"~/Library/Caches/*"}, {}, {}, {}};
    EXPECT_TRUE(star.coveringPattern("~/Library/Caches/child"));
    EXPECT_FALSE(star.coveringPattern("~/Library/Caches/child/grandchild"));
    EXPECT_FALSE(star.coveringPattern("~/Library/Caches/.hidden"));
    EXPECT_FALSE(star.coveringPattern("~/Library/Caches/.."));
}

TEST(HomebrewCask, Listing) {
    HomebrewCask one{"one",
                     "One",
                     {"Foo.app"},
                     {"com.example.app"},
                     {"~/Library/Preferences/com.other.thing.plist", "~/Library/Caches/*", "~/.foo"},
                     {},
                     {},
                     {"/Applications/Foo.app"}};
    // The variants differ in how many applications the cask seems to cover: one app, two apps, or
    // no apps but two identifiers.
    HomebrewCask two = one;
    two.apps = {"Foo.app", "Bar.app"};
    HomebrewCask idsOnly = one;
    idsOnly.apps = {};
    idsOnly.bundleIds = {"com.example.app", "com.example.bar"};
    const std::vector<std::string> ids{"com.example.app", ""};
    // A path outside the patterns gives nothing. A wildcard match is loose unless the path's last
    // component carries one of the identifiers, as "com.example.app.plist" does. A literal entry
    // is exact, except that one named after a foreign identifier, here "com.other.thing", turns
    // loose when the cask covers more than one application; "~/.foo" names no identifier and stays
    // exact even for the two-app cask.
    const struct {
        const HomebrewCask* cask;
        const char* path;
        std::vector<std::string> identifiers;
        std::optional<Listing> expected;
    } cases[] = {
        {&one, "~/.FOO", ids, Listing::exact},
        {&one, "/Applications/Foo.app", ids, Listing::exact},
        {&one, "~/Library/Caches/whatever", ids, Listing::loose},
        {&one, "~/Library/Caches/com.example.app.plist", ids, Listing::exact},
        {&one, "~/Library/Caches/com.example.app", ids, Listing::exact},
        {&one, "~/Library/Logs/x", ids, std::nullopt},
        {&one, "~/Library/Preferences/com.other.thing.plist", ids, Listing::exact},
        {&two, "~/Library/Preferences/com.other.thing.plist", ids, Listing::loose},
        {&idsOnly, "~/Library/Preferences/com.other.thing.plist", ids, Listing::loose},
        {&two, "~/.foo", ids, Listing::exact},
        {&one, "~/Library/Caches/x", {""}, Listing::loose},  // an empty identifier never makes it exact
    };
    for (const auto& c : cases) EXPECT_EQ(c.cask->listing(c.path, c.identifiers), c.expected) << c.path;
}

}  // namespace
}  // namespace app_evidence
