/*
 * Pins down the path rules for leftovers: which logical paths may be offered, how a real path is
 * cut back to the item directly inside a known folder, and how a pattern becomes a list of
 * existing items. The first two tests work from literal paths alone. The expansion tests build
 * folders under a TempFolder and hand them to a PathContext as root and home, so patterns starting
 * with "/" or "~" resolve there. A ListingCache passed to each expansion carries folder listings
 * from one pattern to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app-evidence/PropertyList.h"
#include "app-evidence/tests/Fixtures.h"
#include "support/testing/TempFolder.h"
#include "uninstaller/LeftoverPlaces.h"

namespace uninstaller {
namespace {

namespace P = LeftoverPlaces;

// Depth decides as much as location: ~/Library/Caches is refused while an item in it passes, and
// /var/lib is refused while /var/lib/example passes. A "." or ".." component is refused even where
// the path without it would pass, as ~/Library/Caches/./x shows.
TEST(LeftoverPlaces, Candidates) {
    const auto& denylist = rules::Denylist::builtIn();
    const struct {
        const char* path;
        bool candidate;
    } cases[] = {
        {"~/Library/Caches/com.example.app", true},
        {"~/Library/Caches", false},  // a known folder
        {"~/Library", false},         // holds known folders
        {"~/Library/Logs/DiagnosticReports", false},
        {"~/Documents/x", false},  // personal
        {"~/Library/..", false},   // the home folder itself, through ".."
        {"~/Library/Caches/../..", false},
        {"~/Library/Caches/./x", false},
        {"~", false},
        {"/", false},
        {"~/.config/example", true},
        {"~/.config/systemd", false},  // shared
        {"~/.var/app/org.example.Editor", true},
        {"/Library/Application Support/Example", true},
        {"~/.ssh", false},  // never touched, nor anything in it
        {"~/.ssh/config", false},
        {"~/.local/share/keyrings", false},
        {"~/Library/Mobile Documents/x", false},
        {"/var/lib", false},  // above the package databases
        {"/var", false},
        {"/var/lib/example", true},
    };
    // The path is streamed into the message because all rows share this one assertion, so a
    // failure would otherwise not say which row broke.
    for (const auto& c : cases) EXPECT_EQ(P::isCandidate(c.path, denylist), c.candidate) << c.path;
}

TEST(LeftoverPlaces, TopLevelItems) {
    // The root comes first and the home second. Only paths under /fixture can match the system
    // folders here.
    const rules::PathContext context("/fixture", "/home/u");
    EXPECT_EQ(P::topLevelItem("/fixture/Library/Caches/com.example/a/b", context),
              "/fixture/Library/Caches/com.example");
    // The tool already sits directly in a known folder, so nothing is cut off.
    EXPECT_EQ(P::topLevelItem("/fixture/usr/local/bin/tool", context), "/fixture/usr/local/bin/tool");
    // "/Library/Logs" comes before its crash reports folder in the list.
    EXPECT_EQ(P::topLevelItem("/fixture/Library/Logs/DiagnosticReports/x.crash", context),
              "/fixture/Library/Logs/DiagnosticReports");
    // A known folder is not an item of itself, so there is no result.
    EXPECT_FALSE(P::topLevelItem("/fixture/Library/Caches", context));
    // Applications is not among the folders searched for leftovers, so a path below it has no
    // top-level item.
    EXPECT_FALSE(P::topLevelItem("/fixture/Applications/Foo.app/x", context));
    // This would match if the root were "/", but it lies outside /fixture.
    EXPECT_FALSE(P::topLevelItem("/Library/Caches/x", context));
}

TEST(LeftoverPlaces, ExpandingPatternsListsEachFolderOnce) {
    support::testing::TempFolder folder;
    const std::string home = folder.file("home"), root = folder.file("root");
    for (const char* path :
         {"Library/Caches/com.example.app", "Library/Caches/com.example.helper", "Library/Caches/.hidden",
          "Library/Caches/Other", "Library/Application Support/Example/Data"})
        std::filesystem::create_directories(home + "/" + path);
    std::filesystem::create_directories(root + "/usr/local/bin");
    app_evidence::fixtures::writeFile(root + "/usr/local/bin/example", "");
    const rules::PathContext context(root, home);
    // One cache serves every row below, which is what lets the listing count at the end show
    // reuse.
    P::ListingCache cache;
    int listings = 0;
    cache.list = [&](const std::string& f) {
        ++listings;
        return app_evidence::sortedFolderEntries(f);
    };
    // Results are logical paths in the spelling found on disk, so "~/library/caches/OTHER" gives
    // "~/Library/Caches/Other". They come in byte order, which puts "Other" before
    // "com.example.app".
    const struct {
        const char* pattern;
        std::vector<std::string> expected;
    } cases[] = {
        {"~/Library/Caches/com.example.*", {"~/Library/Caches/com.example.app", "~/Library/Caches/com.example.helper"}},
        {"~/library/caches/OTHER", {"~/Library/Caches/Other"}},
        {"~/Library/Caches/*",
         {"~/Library/Caches/Other", "~/Library/Caches/com.example.app", "~/Library/Caches/com.example.helper"}},
        {"~/Library/Caches/.*", {"~/Library/Caches/.hidden"}},
        {"~/Library/Caches/COM.EXAMPLE.H*", {"~/Library/Caches/com.example.helper"}},
        {"~/Library/Caches/o*", {"~/Library/Caches/Other"}},
        {"~/Library/Caches/[cC]om.example.?pp", {"~/Library/Caches/com.example.app"}},
        {"~/Library/Caches/.h*", {"~/Library/Caches/.hidden"}},
        {"~/Library/Caches/h*", {}},  // a leading "." is matched only by a "."
        {"~/Library/Application Support/Example/*", {"~/Library/Application Support/Example/Data"}},
        {"/usr/local/bin/example", {"/usr/local/bin/example"}},
        {"~/Library/..", {}},
        {"~/Library/Caches/../*", {}},
        {"~/Library/Caches/./x", {}},
        {"~/Library/Missing/*", {}},
        {"relative/path", {}},
        {"/", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(P::expandPattern(c.pattern, context, cache), c.expected) << c.pattern;
    // Every folder the patterns passed through was listed once, however many patterns passed it.
    EXPECT_EQ(listings, static_cast<int>(cache.names.size()));
}

TEST(LeftoverPlaces, AnExpansionKeepsTheFirst200) {
    support::testing::TempFolder folder;
    // Starting at 1000 keeps every number at four digits, so name order equals numeric order and
    // the cut-off point is predictable.
    for (int i = 0; i < 250; ++i)
        std::filesystem::create_directories(folder.file("home/Library/Caches/c" + std::to_string(1000 + i)));
    const rules::PathContext context(folder.file("root"), folder.file("home"));
    P::ListingCache cache;
    const auto found = P::expandPattern("~/Library/Caches/c*", context, cache);
    // Stops here on a wrong size, since front() and back() must not be called on an empty vector.
    // The first 200 of c1000 to c1249 end at c1199.
    ASSERT_EQ(found.size(), 200u);
    EXPECT_EQ(found.front(), "~/Library/Caches/c1000");
    EXPECT_EQ(found.back(), "~/Library/Caches/c1199");
}

}  // namespace
}  // namespace uninstaller
