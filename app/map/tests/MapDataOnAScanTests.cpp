// The map's data on a real scan: a small folder laid out like a user's home, scanned with the
// scanner and analysed with the catalog the program ships, then painted, highlighted, searched and
// explained as the Map page and the inspector do.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/core/HighlightOptions.h"
#include "app/core/MapColors.h"
#include "app/core/NameSearch.h"
#include "app/core/NodeDetails.h"
#include "app/core/NodePaint.h"
#include "rules/RuleCatalog.h"
#include "rules/RuleMatcher.h"
#include "scanner/DiskScanner.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using support::testing::TempFolder;

// Creates the missing parent folders first, because opening a stream for writing does not. The
// stream is a temporary that closes at the end of its statement, so the bytes are in the file
// before the scan begins.
void writeBytes(const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

/// Sets the modification time of everything under `folder` (the folder too) `days` days back.
void ageTree(const fs::path& folder, int days) {
    const auto then = fs::file_time_type::clock::now() - std::chrono::hours(24 * days);
    // The recursive iterator visits what is inside the folder but not the folder itself, which is
    // why the folder gets its time in a separate step.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) fs::last_write_time(entry.path(), then);
    fs::last_write_time(folder, then);
}

// Shares one scanned and analysed document between the tests, as scanning and loading the catalog
// for each would be repeated work. The tests only read it; one that changed it would affect those
// that run after it.
class MapDataOnAScan : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home = new TempFolder("pardle-mapdata-home");
        const fs::path h = home->path();
        // Each path is laid out to meet a particular rule of the catalog or, like the report and
        // the film, none. The sizes matter too: DerivedData with 500,000 bytes is the largest
        // explained item, ahead of Safari's cache with 300,000.
        writeBytes(h / "Library/Caches/com.apple.Safari/Cache.db", 300'000);
        writeBytes(h / "Library/Caches/com.example.Notes/blob", 100'000);
        writeBytes(h / "Library/Logs/DiagnosticReports/Notes-2026.ips", 20'000);
        writeBytes(h / "Library/Developer/Xcode/DerivedData/MyApp-abc/Build/main.o", 500'000);
        writeBytes(h / "Projects/site/package.json", 1'000);
        writeBytes(h / "Projects/site/node_modules/left-pad/index.js", 40'000);
        // Must come after the files of the project are written, as writing gives them the present
        // time. Only Projects is aged, so just one build folder can count as old.
        ageTree(h / "Projects", 200);
        writeBytes(h / "Documents/Report.pdf", 10'000);
        // The film outweighs the other files together, 2,000,000 bytes against 1,031,000, which
        // makes video the kind of the whole home.
        writeBytes(h / "Movies/Holiday.mov", 2'000'000);
        writeBytes(h / "Pictures/Photos Library.photoslibrary/database/Photos.sqlite", 60'000);

        auto scanned = scanner::DiskScanner::scan(home->path(), scanner::ScanOptions{});
        ASSERT_TRUE(scanned) << scanned.error().message();
        auto catalog = rules::RuleCatalog::loadBundled();
        ASSERT_TRUE(catalog) << catalog.error().description();
        // The temporary folder is passed as the home, so catalog paths that start with "~" match
        // inside it and not in the home of whoever runs the tests.
        rules::RuleMatcher matcher(std::move(catalog).value(), rules::PathContext("/", home->path()),
                                   rules::Denylist::builtIn(), support::Date::fromUnix(nowSeconds()));
        // Takes over the scan by move, so scanned must not be read afterwards. Passing
        // makeNodePaint is what fills the kind and safety keys that the tests look up in paint.
        document = new ScanDocument(ScanDocument::make(std::move(scanned).value(), matcher, 1,
                                                       support::Date::fromUnix(nowSeconds()), makeNodePaint));
    }
    // Deleting a null pointer does nothing, so this also works when the setup stopped before the
    // document was made.
    static void TearDownTestSuite() {
        delete document;
        delete home;
    }

    // Seconds since the epoch with their fraction, from the system clock: the files carry real
    // times, so a fixed instant would not fit them.
    static double nowSeconds() {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
    // Looks a path up relative to the home. A missing path is reported as a failure and answered
    // with the root, so the caller can go on and show its other mismatches.
    static NodeID node(const std::string& relative) {
        auto found = document->scan.tree.nodeAtPath(home->path() + "/" + relative);
        EXPECT_TRUE(found) << relative;
        return found.value_or(NodeID::root);
    }
    // Gives the rule of the item that covers the node, whether the node is the item itself or lies
    // inside it: Cache.db answers with the rule of its cache folder. An empty text means no item
    // covers it.
    static std::string ruleOf(const std::string& relative) {
        auto item = document->itemContaining(node(relative));
        if (!item) return "";
        return document->analysis.items()[static_cast<std::size_t>(*item)].rule->id;
    }

    static TempFolder* home;
    static ScanDocument* document;
};

// Static members of a test class need a definition outside it. Both stay null until SetUpTestSuite
// runs.
TempFolder* MapDataOnAScan::home = nullptr;
ScanDocument* MapDataOnAScan::document = nullptr;

TEST_F(MapDataOnAScan, ItemsKindsAndSafetyKeys) {
    struct Case {
        std::string path;
        std::string rule;
        FileKind kind;
        SafetyKey safety;
    };
    // Two caches side by side get different rules: Safari's has one of its own and is safe, while
    // the other falls to the general rule for app caches with a caveat. Files without a rule are
    // unexplained for safety but still get a kind from the file.
    const std::vector<Case> cases = {
        {"Library/Caches/com.apple.Safari/Cache.db", "browsers.safari.cache", FileKind::other, SafetyKey::safe},
        {"Library/Caches/com.example.Notes", "system-data.caches.user-apps", FileKind::other, SafetyKey::caveat},
        {"Library/Developer/Xcode/DerivedData/MyApp-abc/Build/main.o", "developer.xcode.derived-data",
         FileKind::developer, SafetyKey::safe},
        {"Projects/site/node_modules/left-pad/index.js", "developer.node.node-modules", FileKind::developer,
         SafetyKey::safe},
        {"Movies/Holiday.mov", "", FileKind::video, SafetyKey::unexplained},
        {"Documents/Report.pdf", "", FileKind::document, SafetyKey::unexplained},
        {"Pictures/Photos Library.photoslibrary/database/Photos.sqlite", "apple-apps.photos.library", FileKind::image,
         SafetyKey::managed},
    };
    for (const auto& c : cases) {
        const auto id = node(c.path);
        EXPECT_EQ(ruleOf(c.path), c.rule) << c.path;
        EXPECT_EQ(document->paint.kinds.key(id), static_cast<std::uint8_t>(c.kind)) << c.path;
        EXPECT_EQ(document->paint.safety.key(id), static_cast<std::uint8_t>(c.safety)) << c.path;
    }
    // The largest child decides a plain folder's kind: Movies is video, and so is the home.
    EXPECT_EQ(document->paint.kinds.key(node("Movies")), static_cast<std::uint8_t>(FileKind::video));
    EXPECT_EQ(document->paint.kinds.key(NodeID::root), static_cast<std::uint8_t>(FileKind::video));
}

TEST_F(MapDataOnAScan, HighlightOptionsAndMarks) {
    const auto options = makeOptions(*document, support::Date::fromUnix(nowSeconds()));
    // Needed before titles[0], titles[1] and options[1] are read below.
    ASSERT_GE(options.size(), 3u);
    std::vector<std::string> titles;
    for (const auto& o : options) titles.push_back(o.title);
    // Only the first two places are fixed whatever the sizes. The groups after them are merely
    // looked up, because their order follows the space the file system really allocates.
    EXPECT_EQ(titles[0], "Safe to Remove");
    EXPECT_EQ(titles[1], "Old Projects' Build Files");
    for (const char* group : {"Xcode", "Browser Caches", "System and App Caches", "Project Dependencies"})
        EXPECT_NE(std::find(titles.begin(), titles.end(), group), titles.end()) << group;

    // The old project's node_modules is its only build-file item.
    ASSERT_EQ(options[1].items.size(), 1u);
    // An index into analysis.items(), not a node; highlightMarks takes the same kind of index.
    const auto stale = options[1].items[0];
    EXPECT_EQ(document->analysis.items()[static_cast<std::size_t>(stale)].rule->id, "developer.node.node-modules");

    // Marks: the item and what is inside it lit, the folders above it marked as ancestors.
    const auto marks = document->highlightMarks({stale}, 7);
    EXPECT_EQ(marks.revision, 7);
    EXPECT_TRUE(marks.isEmphasized(node("Projects/site/node_modules/left-pad/index.js")));
    EXPECT_EQ(marks.keys[node("Projects/site").value], 1);
    EXPECT_EQ(marks.keys[NodeID::root.value], 1);
    EXPECT_EQ(marks.keys[node("Movies").value], 0);
}

TEST_F(MapDataOnAScan, SearchFindsNamesAndRuleTitles) {
    auto names = [](const std::vector<SearchResult>& results) {
        std::vector<std::string> list;
        for (const auto& r : results) list.push_back(r.name);
        return list;
    };
    // The lower-case text finds "Holiday.mov", so the search ignores case.
    EXPECT_EQ(names(document->searchNames("holiday", SizeMode::allocated, 500)),
              (std::vector<std::string>{"Holiday.mov"}));
    // "derived data" is only a rule title: it finds the item, not the folders above it.
    const auto derived = document->searchNames("derived data", SizeMode::allocated, 500);
    // The folder DerivedData has no space in its name and is not a hit by name. The single result
    // is the item below it, found through its rule.
    ASSERT_EQ(derived.size(), 1u);
    EXPECT_EQ(derived[0].name, "MyApp-abc");
    // Folders inside the home read from "~", as the results table shows them.
    EXPECT_EQ(derived[0].folder, "~/Library/Developer/Xcode/DerivedData");
}

TEST_F(MapDataOnAScan, EvidenceAndDetailsOfTheHome) {
    const auto evidence = NodeEvidence::load(*document, NodeID::root);
    // Everything explained lies below the root, so its count equals the number of items, while the
    // list itself is cut to five entries with the largest first.
    EXPECT_EQ(evidence.explainedInsideCount, static_cast<std::int64_t>(document->analysis.items().size()));
    const auto& inside = evidence.explainedInside.at(SizeMode::allocated);
    ASSERT_FALSE(inside.empty());
    EXPECT_LE(inside.size(), 5u);
    EXPECT_EQ(document->analysis.items()[static_cast<std::size_t>(inside[0])].rule->id, "developer.xcode.derived-data");
    ASSERT_TRUE(evidence.newestModification);

    const NodeDetails details(*document, node("Projects/site/node_modules"));
    EXPECT_TRUE(details.isItem);
    EXPECT_EQ(details.name, "node_modules");
    // The folder's 40,000 bytes sit beside a 1,000-byte package.json and far larger files
    // elsewhere, so its share can be neither nothing nor the whole.
    EXPECT_GT(details.share, 0.0);
    EXPECT_LT(details.share, 1.0);
}

}  // namespace
}  // namespace app
