// The hub pages' row builder over a small catalog made in code (naming, fields, item selection,
// removal texts, combined safety, group rows), and the assembly of the eleven pages.

#include <gtest/gtest.h>

#include "app/hubs/HubBuilder.h"
#include "rules/tests/TestSupport.h"
#include "support/Executor.h"

namespace app::hub_builder_tests {
namespace {

using namespace rules::testing;
using Safety = rules::Rule::Safety;
using Method = rules::RuleRemoval::Method;

// Checks the rows and pages HubBuilder derives from one analysed scan. The document function makes
// a tree, a catalog and a matcher in code and freezes the result as a shared ScanDocument, which
// Builder pairs with a HubBuilder. The row tests look items up by path, since rows and selections
// are addressed by an item's position in the analysis, and compare them with values that follow
// from the sizes and rules in document; a changed entry there moves several expectations. The page
// tests go through buildPages, once for the set of pages and once for a build run later on copied
// inputs.
rules::Rule rule(std::string id, std::string group, std::vector<std::string> paths, Safety safety = Safety::safe,
                 Method method = Method::trash) {
    auto r = makeRule(std::move(id), std::move(paths), safety, method);
    r.group = std::move(group);
    return r;
}

/// Rules of three groups over a home "/Users/bob".
std::shared_ptr<const ScanDocument> document(std::int64_t revision = 1) {
    // The closing "*" makes each folder directly under Caches an item of its own, so this one rule
    // yields two items. The naming, sorting and group tests depend on that.
    auto pattern = rule("caches.apps", "caches", {"~/Library/Caches/*"});
    pattern.title = "App Caches";
    auto partial = rule("dev.tool", "dev", {"~/.cache/tool"}, Safety::caveat, Method::command);
    partial.title = "Tool Store";
    partial.removal.argv = std::vector<std::string>{"tool", "gc", "--all"};
    partial.removal.partial = true;
    // No argv is set on this command rule. Its item therefore gets no removal text, unlike
    // dev.tool, whose text reads "Runs tool gc --all".
    auto noArguments = rule("dev.noargv", "dev", {"~/.cache/noargv"}, Safety::review, Method::command);
    auto manual = rule("dev.manual", "dev", {"~/managed"}, Safety::managed, Method::manual);
    auto stray = rule("odd.thing", "odd", {"~/odd"});
    // The two caches tie at 4000 bytes to exercise the tie rule, while the three dev items differ
    // (9000, 2000 and 1000) so that their order is fixed by size alone.
    std::vector<Entry> entries = {
        file("Library/Caches/com.example.a/blob", 4000, 100),  // item 0..1 by tree order
        file("Library/Caches/com.example.b/blob", 4000, 200),
        file(".cache/tool/store", 9000, 300),
        file(".cache/noargv/x", 1000, 0),
        file("managed/x", 2000, 400),
        file("odd/x", 500, 500),
    };
    // Addressed by position: an entry inserted before the first would move this value to another
    // file. In the freeable mode it makes com.example.a the one cache that is listed.
    entries[0].freeable = 4000;  // freeable only in the first cache
    node_model::DiskScan scan{buildTree("/Users/bob", entries), {}};
    scan.info.rootPath = "/Users/bob";
    // No clock is read here: both dates are default-constructed, so each run gets the same inputs.
    rules::RuleMatcher matcher(
        makeCatalog({pattern, partial, noArguments, manual, stray},
                    {rules::RuleGroup{"caches", "Caches", rules::Rule::Category::other},
                     rules::RuleGroup{"dev", "Developer Tools", rules::Rule::Category::developer},
                     rules::RuleGroup{"odd", "Odd", rules::Rule::Category::other}}),
        bob, rules::Denylist::builtIn(), support::Date{});
    return std::make_shared<const ScanDocument>(
        ScanDocument::make(std::move(scan), matcher, revision, support::Date{}));
}

// The order of the members matters: they are initialised as declared, and builder is made from
// doc.
struct Builder {
    std::shared_ptr<const ScanDocument> doc = document();
    HubBuilder builder{doc, bob, SizeMode::allocated};

    /// The index of the item at a path below the home.
    std::int64_t index(const std::string& relative) const {
        // A linear search by full path. A missing item is recorded as a failure without ending the
        // test, and the -1 returned then is an index for which itemRow gives no row.
        const auto& items = doc->analysis.items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].path == "/Users/bob/" + relative) return static_cast<std::int64_t>(i);
        ADD_FAILURE() << "no item at " << relative;
        return -1;
    }
};

// Keeps the order of the rows, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::string> ids(const std::vector<HubRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

TEST(HubRowBuilder, TitlesAndDetailsByNamingPattern) {
    Builder b;
    const auto cache = b.index("Library/Caches/com.example.a");
    const auto tool = b.index(".cache/tool");
    // An empty title or detail means that the caller gave none and the builder must choose the
    // text itself.
    struct Case {
        std::int64_t index;
        bool byPattern;
        std::optional<std::string> title, detail;
        std::string wantTitle;
        std::string wantDetail;
    };
    const Case cases[] = {
        // A pattern ending in "*": the item's own name and the rule's title.
        {cache, true, {}, {}, "com.example.a", "App Caches"},
        // Without naming by pattern: the rule's title and the short path.
        {cache, false, {}, {}, "App Caches", "~/Library/Caches/com.example.a"},
        // The caller's title without a detail: the rule's title as detail.
        {cache, true, "Mine", {}, "Mine", "App Caches"},
        {cache, false, {}, "given", "App Caches", "given"},
        // A rule without a "*" in its last name is never named by pattern.
        {tool, true, {}, {}, "Tool Store", "~/.cache/tool"},
    };
    for (const auto& c : cases) {
        const auto row = b.builder.itemRow(c.index, c.byPattern, c.title, c.detail);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title, c.wantTitle) << c.index << c.byPattern;
        EXPECT_EQ(row->detail, c.wantDetail) << c.index << c.byPattern;
        // The identifier is built from the item's index, not its path: index 1 gives "item:1". It
        // is thus tied to one analysis.
        EXPECT_EQ(row->id, "item:" + std::to_string(c.index));
    }
}

TEST(HubRowBuilder, ItemRowFields) {
    Builder b;
    const auto cache = b.builder.itemRow(b.index("Library/Caches/com.example.b"));
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->bytes, 4000u);
    EXPECT_EQ(cache->safety, Safety::safe);
    // An item's removal holds its index in the analysis, the same number that selected the row.
    EXPECT_EQ(cache->removal, (HubRemoval{HubRemoval::Items{{b.index("Library/Caches/com.example.b")}}}));
    EXPECT_FALSE(cache->usesCommand);
    EXPECT_FALSE(cache->note);
    EXPECT_FALSE(cache->children);
    EXPECT_FALSE(cache->dateIsUse);
    EXPECT_EQ(cache->ruleID, "caches.apps");
    EXPECT_EQ(cache->node, b.doc->scan.tree.nodeAtPath("/Users/bob/Library/Caches/com.example.b"));
    // The date is the folder's modification date from the tree, which is why dateIsUse is false
    // above.
    EXPECT_EQ(cache->date, b.doc->scan.tree.modifiedDate(*cache->node));

    // A command that cleans only part of its item: the note, and a command removal.
    const auto tool = b.builder.itemRow(b.index(".cache/tool"));
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->note, "The tool removes only what nothing uses: up to this size.");
    EXPECT_TRUE(tool->usesCommand);
    EXPECT_TRUE(tool->removal);

    // Not removable (a manual removal): no removal, no command.
    const auto manual = b.builder.itemRow(b.index("managed"));
    ASSERT_TRUE(manual);
    EXPECT_FALSE(manual->removal);
    EXPECT_FALSE(manual->usesCommand);

    // An index outside the analysis: no row.
    EXPECT_FALSE(b.builder.itemRow(-1));
    // The size of the list is the first index past its end, so together with -1 both bounds are
    // covered.
    EXPECT_FALSE(b.builder.itemRow(static_cast<std::int64_t>(b.doc->analysis.items().size())));
    // Index 0 exists in the document used above; here the builder holds no document and must
    // answer with no row instead of reading through the null pointer.
    EXPECT_FALSE((HubBuilder{nullptr, bob, SizeMode::allocated}.itemRow(0)));
}

TEST(HubRowBuilder, ItemIndicesSelectSortAndLeaveOut) {
    Builder b;
    const auto a = b.index("Library/Caches/com.example.a");
    const auto c = b.index("Library/Caches/com.example.b");
    const auto tool = b.index(".cache/tool");
    const auto noArgv = b.index(".cache/noargv");
    const auto manual = b.index("managed");
    using V = std::vector<std::int64_t>;
    // No group selects nothing, rather than standing for all groups.
    EXPECT_TRUE(b.builder.itemIndices({}).empty());
    EXPECT_TRUE(b.builder.itemIndices({"none"}).empty());
    // Largest first; equal sizes keep the analysis order.
    EXPECT_EQ(b.builder.itemIndices({"caches", "dev"}), (V{tool, std::min(a, c), std::max(a, c), manual, noArgv}));
    // The second argument leaves rules out by identifier. Without dev.tool the group keeps the
    // items of 2000 and 1000 bytes, in that order.
    EXPECT_EQ(b.builder.itemIndices({"dev"}, {"dev.tool"}), (V{manual, noArgv}));
    // The third argument is a test on the rule, and dev.noargv is the only rule in the group with
    // the safety it asks for.
    EXPECT_EQ(b.builder.itemIndices({"dev"}, {}, [](const rules::Rule& r) { return r.safety == Safety::review; }),
              V{noArgv});
    // Size 0 in the mode leaves an item out that another mode keeps.
    const HubBuilder freeable{b.doc, bob, SizeMode::freeable};
    EXPECT_EQ(freeable.itemIndices({"caches"}), V{a});
}

TEST(HubRowBuilder, ItemIndicesOrderManySizesLikeAComparisonSort) {
    // Sizes spread over five bytes, with many equal ones, in an order unlike the analysis order.
    std::vector<Entry> entries;
    // A fixed seed gives the same sizes on each run. The unsigned multiplication wraps around at
    // 64 bits, which the language defines.
    std::uint64_t seed = 11;
    for (int i = 0; i < 600; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Each seventh entry, 86 of the 600, gets 8192 bytes and so ties with the others of its
        // kind. The rest keep the upper 34 bits of the seed, more than four bytes can hold. Adding
        // 1 avoids a size of 0, which would drop the item from the selection.
        const std::uint64_t size = (i % 7 == 0) ? 8192 : ((seed >> 30) % (1ull << 36)) + 1;
        entries.push_back(file("Library/Caches/com.example." + std::to_string(i) + "/blob", size));
    }
    node_model::DiskScan scan{buildTree("/Users/bob", entries), {}};
    scan.info.rootPath = "/Users/bob";
    rules::RuleMatcher matcher(makeCatalog({rule("caches.apps", "caches", {"~/Library/Caches/*"})},
                                           {rules::RuleGroup{"caches", "Caches", rules::Rule::Category::other}}),
                               bob, rules::Denylist::builtIn(), support::Date{});
    const auto doc =
        std::make_shared<const ScanDocument>(ScanDocument::make(std::move(scan), matcher, 1, support::Date{}));
    const HubBuilder builder{doc, bob, SizeMode::allocated};
    std::vector<std::pair<std::uint64_t, std::int64_t>> expected;
    for (std::size_t i = 0; i < doc->analysis.items().size(); ++i) {
        const auto row = builder.itemRow(static_cast<std::int64_t>(i));
        ASSERT_TRUE(row);
        expected.emplace_back(row->bytes, static_cast<std::int64_t>(i));
    }
    // One item for each entry: were folders merged or left out, the comparison below would no
    // longer cover the ties it is meant to cover.
    ASSERT_EQ(expected.size(), 600u);
    // Larger sizes come first, and equal sizes fall back to the lower index. This makes the order
    // total, so std::sort, which isn't stable, still has one possible result.
    std::sort(expected.begin(), expected.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
    std::vector<std::int64_t> order;
    for (const auto& entry : expected) order.push_back(entry.second);
    EXPECT_EQ(builder.itemIndices({"caches"}), order);
}

TEST(HubRowBuilder, RemovalTextsAndCombinedSafety) {
    Builder b;
    EXPECT_EQ(b.builder.removalText(b.index("Library/Caches/com.example.a")), "Moves to the Trash");
    EXPECT_EQ(b.builder.removalText(b.index(".cache/tool")), "Runs tool gc --all");
    EXPECT_EQ(b.builder.removalText(b.index(".cache/noargv")), std::nullopt);
    EXPECT_EQ(b.builder.removalText(b.index("managed")), std::nullopt);
    EXPECT_EQ(b.builder.removalText(-5), std::nullopt);

    const auto safe = b.index("Library/Caches/com.example.a");
    const auto caveat = b.index(".cache/tool");
    const auto review = b.index(".cache/noargv");
    const auto managed = b.index("managed");
    struct Case {
        std::vector<std::int64_t> items;
        std::optional<Safety> want;
    };
    // The cases fix the ranking from mildest to strictest: safe, managed, caveat, review. The
    // strictest item decides, whatever its place in the list, and an empty list has no safety at
    // all.
    const Case cases[] = {
        {{}, std::nullopt},
        {{safe}, Safety::safe},
        {{safe, managed}, Safety::managed},
        {{managed, caveat}, Safety::caveat},
        {{caveat, review}, Safety::review},
        {{safe, managed, caveat, review}, Safety::review},
    };
    for (const auto& c : cases) EXPECT_EQ(b.builder.combinedSafety(c.items), c.want) << c.items.size();
}

TEST(HubRowBuilder, GroupRows) {
    Builder b;
    const auto a = b.index("Library/Caches/com.example.a");
    const auto c = b.index("Library/Caches/com.example.b");
    // The callback supplies a detail for each index. Only a gets one here, so the row of c shows
    // what is used when the callback returns nothing.
    const auto group = b.builder.groupRow("caches", {c, a}, [&](std::int64_t index) -> std::optional<std::string> {
        if (index == a) return std::string("first");
        return std::nullopt;
    });
    EXPECT_EQ(group.id, "group:caches");
    EXPECT_EQ(group.title, "Caches");
    EXPECT_EQ(group.detail, "2 items");
    // The sum of both children, 4000 + 4000. The group itself can't be removed and carries no
    // safety; those stay with its children.
    EXPECT_EQ(group.bytes, 8000u);
    EXPECT_FALSE(group.removal);
    EXPECT_FALSE(group.safety);
    ASSERT_TRUE(group.children);
    // The children keep the order of the indices passed in, c before a. Sorting is left to whoever
    // selects them.
    EXPECT_EQ(ids(*group.children),
              (std::vector<std::string>{"item:" + std::to_string(c), "item:" + std::to_string(a)}));
    EXPECT_EQ((*group.children)[0].detail, "~/Library/Caches/com.example.b");  // none falls back to the path
    EXPECT_EQ((*group.children)[1].detail, "first");
    EXPECT_EQ((*group.children)[1].title, "App Caches");  // never named by pattern

    // A group the catalog doesn't know, of no indices.
    const auto unknown = b.builder.groupRow("mystery", {});
    EXPECT_EQ(unknown.title, "mystery");
    EXPECT_EQ(unknown.detail, "0 items");
    EXPECT_EQ(unknown.bytes, 0u);
    ASSERT_TRUE(unknown.children);
    EXPECT_TRUE(unknown.children->empty());
    // Indices outside the analysis are skipped.
    EXPECT_EQ(b.builder.groupRow("odd", {a, 999}).children->size(), 1u);
}

TEST(HubPageAssembly, ElevenPagesEachStampedWithTheRevision) {
    const auto doc = document(42);
    HubLive live;
    const auto pages = HubBuilder::buildPages(doc, live, AppleDataInputs{}, bob, SizeMode::allocated);
    std::vector<SidebarItem> sections;
    // Iterating over the pages must give the sidebar's order, because sections is compared below
    // with the hubs as allSidebarItems lists them.
    for (const auto& [section, page] : pages) {
        sections.push_back(section);
        EXPECT_EQ(page.revision, 42) << rawValue(section);
    }
    std::vector<SidebarItem> hubs;
    for (auto item : allSidebarItems)
        if (isHub(item)) hubs.push_back(item);
    EXPECT_EQ(sections, hubs);
    EXPECT_EQ(sections.size(), 11u);
}

TEST(HubPageAssembly, ALiveChangeDuringABuildStaysOutOfIt) {
    const auto doc = document(3);
    HubLive live;
    dev_data::SimulatorDevice device;
    device.udid = "11111111-2222-3333-4444-555555555555";
    device.name = "Before";
    live.simulators.value = dev_data::Simulators{{device}, {}};
    support::ManualExecutor background;
    std::optional<HubBuilder::Pages> built;
    // The model hands the build copies of its inputs, then the live data changes before it runs.
    background.post([&built, doc, live] {
        // Both doc and live are captured by value when the job is posted, and only built by
        // reference. With live captured by reference, the build would read the name "After".
        built = HubBuilder::buildPages(doc, live, AppleDataInputs{}, bob, SizeMode::allocated);
    });
    live.simulators.value->devices[0].name = "After";
    ++live.revision;
    // The executor holds the job until this call, which places the change above between handing
    // over the inputs and building from them.
    background.runAll();
    ASSERT_TRUE(built);
    const auto& rows = built->at(SidebarItem::xcode).rows;
    ASSERT_FALSE(rows.empty());
    ASSERT_TRUE(rows[0].children);
    EXPECT_EQ((*rows[0].children)[0].title, "Before");
}

}  // namespace
}  // namespace app::hub_builder_tests
