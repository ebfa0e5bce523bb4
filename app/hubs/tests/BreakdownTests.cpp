// The breakdown tables of a document (groups, rules, at most 200 items and a "more" row, the
// unexplained and snapshots rows, shares and their order), and the pages' presenters: headers,
// size texts, the item menu and its guard, "Show in Map", the placeholder and when Apple Data
// is offered.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/OfferedPages.h"
#include "app/hubs/Breakdown.h"
#include "app/hubs/BreakdownPresenter.h"
#include "app/hubs/HubsFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/HubPageActions.h"
#include "app/testing/ModelFixture.h"
#include "support/Translation.h"
#include "support/testing/Catalogs.h"

namespace app {
namespace {

using namespace rules::testing;
using testing::documentOf;
using testing::SmallDocument;

using Key = BreakdownRowKey;

// With the default category and settings category a rule lands in the System Data table; the tests
// for the other pages pass their own.
rules::Rule ruleIn(std::string id, std::vector<std::string> paths, std::string group,
                   rules::Rule::Category category = rules::Rule::Category::other,
                   rules::Rule::SettingsCategory settings = rules::Rule::SettingsCategory::systemData) {
    auto rule = makeRule(std::move(id), std::move(paths));
    rule.group = std::move(group);
    rule.category = category;
    rule.settingsCategory = settings;
    return rule;
}

/// `count` files in folder "a" of bob's home, the first the largest.
std::vector<Entry> filesInA(int count) {
    // Sizes fall by 1,000 from file to file, so f000 has 1,000,000 bytes and f200 has 800,000.
    // That fixes the order by size, and the padded number keeps the order by name the same. The
    // count must stay at 1,000 or below, as the subtraction would go negative after that.
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "a/f%03d", i);
        entries.push_back(file(name, std::uint64_t(1'000'000 - i * 1000)));
    }
    return entries;
}

using support::testing::InstalledCatalog;

// Returns the single row of a list that must not be empty. The reference points into the list, so
// the table has to outlive it.
const BreakdownRow& only(const std::vector<BreakdownRow>& rows) {
    EXPECT_EQ(rows.size(), 1u);
    return rows.front();
}

// Flattens a tree of rows into one text per key, each parent before its children, so that two
// trees can be compared by their keys alone.
void collectKeys(const std::vector<BreakdownRow>& rows, std::vector<std::string>& into) {
    for (const auto& row : rows) {
        // The variant's index comes first because different kinds can carry the same id: a rule
        // "a" and its "more" row both hold "a".
        std::string text = std::to_string(row.id.value.index());
        std::visit(
            [&](const auto& k) {
                using K = std::decay_t<decltype(k)>;
                // Kinds without an id add nothing here, and the index alone tells them apart.
                if constexpr (requires { k.id; }) text += ":" + k.id;
                if constexpr (std::is_same_v<K, Key::Item>) text += ":" + std::to_string(k.node.value);
            },
            row.id.value);
        into.push_back(text);
        if (row.children) collectKeys(*row.children, into);
    }
}

// Up to 200 items each get a row. One more already brings the extra row, so 201 and 350 items both
// end with 201 children: 200 items and a row that stands for 1 or 150 of them. The rule's own
// detail still counts all the items.
TEST(BreakdownTables, AtMostTwoHundredItemRowsThenOneMoreRow) {
    struct Case {
        int items;
        std::size_t children;
        std::optional<std::string> more;
        std::string detail;
    };
    for (const Case& c : {Case{200, 200, std::nullopt, "200 items"}, Case{201, 201, "1 more item", "201 items"},
                          Case{350, 201, "150 more items", "350 items"}, Case{1, 1, std::nullopt, "1 item"}}) {
        // The pattern ends in a star, so each file in the folder becomes an item of its own
        // instead of the folder being one.
        const auto document = documentOf("/Users/bob", filesInA(c.items), {ruleIn("a", {"~/a/*"}, "g")});
        const auto table = Breakdown::systemDataTable(document, SizeMode::allocated, std::nullopt);
        // One group holds one rule, hence the two steps down to the row under test.
        const auto& rule = only(*only(table.rows).children);
        EXPECT_EQ(rule.detail, c.detail) << c.items;
        ASSERT_EQ(rule.children->size(), c.children) << c.items;
        const auto& first = rule.children->front();
        // The largest item leads. Its title is the path with the home folder shortened to "~", and
        // its detail is the title of the rule that matched it.
        EXPECT_EQ(first.title, "~/a/f000");
        EXPECT_EQ(first.detail, "a");
        EXPECT_EQ(first.bytes, 1'000'000u);
        if (!c.more) {
            EXPECT_FALSE(std::holds_alternative<Key::More>(rule.children->back().id.value));
            continue;
        }
        const auto& more = rule.children->back();
        // The key names the rule the rest belongs to, so the extra rows of two rules differ.
        EXPECT_EQ(more.id, Key{Key::More{"a"}});
        EXPECT_EQ(more.title, *c.more);
        EXPECT_FALSE(more.detail);
        EXPECT_FALSE(more.safety);
        EXPECT_FALSE(more.children);
        // Adds up the files that got no row. With 201 items that is f200 alone, 800,000 bytes;
        // with 350 it is f200 to f349, together 108,825,000.
        std::uint64_t rest = 0;
        for (int i = 200; i < c.items; ++i) rest += std::uint64_t(1'000'000 - i * 1000);
        EXPECT_EQ(more.bytes, rest);
    }
}

TEST(BreakdownTables, EqualSizesGoByIdentifierAndSharesOfAZeroTotalAreZero) {
    // The catalog lists the rules against the expected order, "logs" before "caches" and
    // "caches.b" before "caches.a", so keeping the catalog's order would fail.
    const auto document = documentOf("/Users/bob", {file("l/x", 500), file("c/x", 500), file("c/y", 500)},
                                     {ruleIn("logs.one", {"~/l"}, "logs"), ruleIn("caches.b", {"~/c/y"}, "caches"),
                                      ruleIn("caches.a", {"~/c/x"}, "caches")});
    const auto table = Breakdown::systemDataTable(document, SizeMode::allocated, std::nullopt);
    ASSERT_EQ(table.rows.size(), 2u);
    // The caches group is larger; inside it the two equal rules go by identifier.
    EXPECT_EQ(table.rows[0].id, Key{Key::Group{"caches"}});
    EXPECT_EQ(table.rows[0].title, "Group caches");
    EXPECT_EQ((*table.rows[0].children)[0].id, Key{Key::Rule{"caches.a"}});
    EXPECT_EQ((*table.rows[0].children)[1].id, Key{Key::Rule{"caches.b"}});
    // Two files of 500 under caches and one under logs make 1,500, of which the caches group has
    // 1,000, a share of two thirds.
    EXPECT_EQ(table.total, 1500u);
    EXPECT_DOUBLE_EQ(table.rows[0].share, 1000.0 / 1500.0);

    // Two groups of equal size: "caches" before "logs".
    const auto equal = documentOf("/Users/bob", {file("l/x", 500), file("c/x", 500)},
                                  {ruleIn("logs.one", {"~/l"}, "logs"), ruleIn("caches.a", {"~/c/x"}, "caches")});
    const auto equalTable = Breakdown::systemDataTable(equal, SizeMode::allocated, std::nullopt);
    EXPECT_EQ(equalTable.rows[0].id, Key{Key::Group{"caches"}});
    EXPECT_EQ(equalTable.rows[1].id, Key{Key::Group{"logs"}});

    // The freeable mode of a scan with nothing freeable: a zero reference total.
    const auto zero = Breakdown::systemDataTable(document, SizeMode::freeable, std::nullopt);
    // Walks the whole tree with a stack instead of recursion. The pointers stay valid because the
    // table isn't changed meanwhile.
    std::vector<const BreakdownRow*> pending;
    for (const auto& row : zero.rows) pending.push_back(&row);
    while (!pending.empty()) {
        const BreakdownRow* row = pending.back();
        pending.pop_back();
        // Dividing zero by a zero total would give NaN, which equals nothing, so this comparison
        // catches that as well as a wrong number.
        EXPECT_EQ(row->share, 0.0) << row->title;
        if (row->children)
            for (const auto& child : *row->children) pending.push_back(&child);
    }
}

TEST(BreakdownTables, UnexplainedAndSnapshotsRowsOnlyInSystemData) {
    // No rule explains the cache: only the unexplained row, with all of the share.
    const auto document = documentOf("/Users/bob", {file(".cache/app/blob", 5'000'000)});
    const auto system = Breakdown::systemDataTable(document, SizeMode::allocated, std::nullopt);
    const auto& row = only(system.rows);
    EXPECT_EQ(row.id, Key{Key::Unexplained{}});
    EXPECT_EQ(row.title, "Not explained yet");
    EXPECT_EQ(row.detail, "In ~/.cache, ~/.local/share, ~/.config, /var and /opt");
    EXPECT_EQ(row.bytes, 5'000'000u);
    // The total counts explained bytes and is 0 here, so the share can't be taken from it alone:
    // the unexplained bytes belong to the reference amount, and 5,000,000 of 5,000,000 is 1.
    EXPECT_EQ(row.share, 1.0);
    EXPECT_FALSE(row.safety);
    EXPECT_EQ(system.total, 0u);
    EXPECT_EQ(system.unexplained, 5'000'000u);

    // Snapshot counts: absent, 0 and negative add nothing; 1 gives the singular row, its safety
    // from the first rule (in catalog order) that measures local snapshots.
    auto review = ruleIn("snapshots.first", {"/nowhere/1"}, "g");
    review.measure = rules::Rule::Measure::localSnapshots;
    review.safety = rules::Rule::Safety::review;
    auto managed = ruleIn("snapshots.second", {"/nowhere/2"}, "g");
    managed.measure = rules::Rule::Measure::localSnapshots;
    managed.safety = rules::Rule::Safety::managed;
    const auto measured = documentOf("/Users/bob", {file("docs/x", 10)}, {review, managed});
    for (std::optional<std::int64_t> count :
         {std::optional<std::int64_t>(), std::optional<std::int64_t>(0), std::optional<std::int64_t>(-3)})
        EXPECT_TRUE(Breakdown::systemDataTable(measured, SizeMode::allocated, count).rows.empty());
    // Copied, not bound by reference: the table is a temporary that ends with this statement, and
    // the row would go with it.
    const auto one = only(Breakdown::systemDataTable(measured, SizeMode::allocated, 1).rows);
    EXPECT_EQ(one.id, Key{Key::Snapshots{}});
    EXPECT_EQ(one.detail, "1 snapshot. The system doesn't report their size.");
    // The size is unknown, not nil; the row carries 0 so that it adds nothing to sums and shares.
    EXPECT_EQ(one.bytes, 0u);
    EXPECT_EQ(one.share, 0.0);
    EXPECT_EQ(one.safety, rules::Rule::Safety::review);
    // Without a rule that measures snapshots the count alone still brings the row, after the
    // unexplained one, but there is no rule to take a safety from.
    const auto unmeasured = Breakdown::systemDataTable(document, SizeMode::allocated, 3);
    EXPECT_EQ(unmeasured.rows.size(), 2u);
    EXPECT_EQ(unmeasured.rows.back().detail, "3 snapshots. The system doesn't report their size.");
    EXPECT_FALSE(unmeasured.rows.back().safety);

    // The other two tables: neither row, nothing unexplained; all three stamped.
    auto tables = Breakdown::makeTables(document, SizeMode::allocated, 3);
    ASSERT_EQ(tables.size(), 3u);
    for (auto page : {SidebarItem::developerData, SidebarItem::appleData}) {
        EXPECT_TRUE(tables[page].rows.empty());
        EXPECT_EQ(tables[page].unexplained, 0u);
    }
    for (const auto& [page, table] : tables) EXPECT_EQ(table.revision, document.revision);
}

TEST(BreakdownTables, TablesByCategoryAndKeysThatSurviveASizeModeSwitch) {
    using Category = rules::Rule::Category;
    using Settings = rules::Rule::SettingsCategory;
    // Four rules, each with a file of its own. The developer and AI model categories both feed
    // Developer Data, Apple's apps feed Apple Data, and the rule with the defaults stays in System
    // Data.
    const auto document =
        documentOf("/Users/bob",
                   {file(".npm/x", 3000), file("models/m", 9000), file("Library/Mail/V10/box", 4000), file("c/x", 100)},
                   {ruleIn("dev.npm", {"~/.npm"}, "caches", Category::developer, Settings::developer),
                    ruleIn("ai.models", {"~/models"}, "models", Category::aiModels, Settings::developer),
                    ruleIn("apple.mail", {"~/Library/Mail/V*"}, "mail", Category::appleApps, Settings::mail),
                    ruleIn("sys.c", {"~/c"}, "sys")});
    auto tables = Breakdown::makeTables(document, SizeMode::allocated, std::nullopt);
    ASSERT_EQ(tables[SidebarItem::developerData].rows.size(), 2u);
    // Models lead with 9,000 bytes against 3,000 for the caches, and together they make the total
    // of 12,000.
    EXPECT_EQ(tables[SidebarItem::developerData].rows[0].id, Key{Key::Group{"models"}});
    EXPECT_EQ(tables[SidebarItem::developerData].total, 12'000u);
    EXPECT_EQ(only(tables[SidebarItem::appleData].rows).id, Key{Key::Group{"mail"}});
    EXPECT_EQ(only(tables[SidebarItem::systemData].rows).id, Key{Key::Group{"sys"}});

    for (auto page : {SidebarItem::systemData, SidebarItem::developerData, SidebarItem::appleData}) {
        std::vector<std::string> allocated, logical;
        collectKeys(tables[page].rows, allocated);
        collectKeys(Breakdown::makeTables(document, SizeMode::logical, std::nullopt)[page].rows, logical);
        // Sizes may differ between the modes and reorder the rows, so order is left out of the
        // comparison, while a lost or doubled key still shows. The pages remember their selection
        // by key, which is why a switch of mode must not change one.
        EXPECT_EQ(std::multiset(allocated.begin(), allocated.end()), std::multiset(logical.begin(), logical.end()));
    }
}

TEST(BreakdownTables, SizesSaturateInsteadOfWrapping) {
    // Half of the 64-bit range: two such files add up to 2^64, which plain unsigned addition would
    // wrap to 0.
    const std::uint64_t half = std::uint64_t(1) << 63;
    const auto document = documentOf("/Users/bob", {file("a/x", half), file("a/y", half), file("b/z", half)},
                                     {ruleIn("a", {"~/a/*"}, "g"), ruleIn("b", {"~/b/*"}, "g")});
    const auto table = Breakdown::systemDataTable(document, SizeMode::allocated, std::nullopt);
    const auto& group = only(table.rows);
    // Already the rule with two files reaches the limit, and adding the third file keeps the group
    // and the total there.
    EXPECT_EQ(group.bytes, UINT64_MAX);
    EXPECT_EQ(table.total, UINT64_MAX);
    // The capped group over the equally capped total is still exactly 1.
    EXPECT_EQ(group.share, 1.0);
    EXPECT_EQ((*group.children)[0].bytes, UINT64_MAX);
    // The second rule has 2^63 bytes of a total capped at 2^64 - 1, about one half. A total that
    // had wrapped would push this above 1.
    EXPECT_LE((*group.children)[1].share, 1.0);
}

// The catalog's titles and the counted texts come in the user's language, whole sentences with
// their counts; the item rows' paths stay as they are.
TEST(BreakdownTables, RowsReadInTheUsersLanguage) {
    // Installed before the table is built, because the rows hold finished texts and not keys to
    // translate later. Each entry is found by its context and its English source text.
    const InstalledCatalog french({
        {{"Rules", "Group g"}, "Groupe g"},
        {{"Rules", "a"}, "Règle a"},
        {{"Hubs", "{0, plural, one {# item} other {# items}}"}, "{0, plural, one {# élément} other {# éléments}}"},
        {{"Hubs", "{0, plural, one {# more item} other {# more items}}"},
         "{0, plural, one {# autre élément} other {# autres éléments}}"},
        {{"Hubs", "Not explained yet"}, "Pas encore expliqué"},
        {{"Hubs", "{0, plural, one {# snapshot} other {# snapshots}}. The system doesn't report their size."},
         "{0, plural, one {# instantané} other {# instantanés}}. Le système ne dit pas leur taille."},
    });
    // 201 files exceed the row limit by one, so the "more" row needs the singular form while the
    // rule's detail needs the plural.
    auto entries = filesInA(201);
    // Lies in a usual System Data folder that no rule covers, which brings the unexplained row
    // between the group and the snapshots.
    entries.push_back(file(".cache/app/blob", 2'000));
    const auto document = documentOf("/Users/bob", entries, {ruleIn("a", {"~/a/*"}, "g")});
    const auto table = Breakdown::systemDataTable(document, SizeMode::allocated, 3);
    ASSERT_EQ(table.rows.size(), 3u);
    const auto& group = table.rows[0];
    EXPECT_EQ(group.title, "Groupe g");
    const auto& rule = only(*group.children);
    EXPECT_EQ(rule.title, "Règle a");
    EXPECT_EQ(rule.detail, "201 éléments");
    // The path is data and stays untranslated, unlike the rule's title next to it.
    EXPECT_EQ(rule.children->front().title, "~/a/f000");
    EXPECT_EQ(rule.children->front().detail, "Règle a");
    EXPECT_EQ(rule.children->back().title, "1 autre élément");
    EXPECT_EQ(table.rows[1].title, "Pas encore expliqué");
    EXPECT_EQ(table.rows[1].detail, "In ~/.cache, ~/.local/share, ~/.config, /var and /opt") << "not in the catalog";
    EXPECT_EQ(table.rows[2].detail, "3 instantanés. Le système ne dit pas leur taille.");
}

// ---- the pages' presenters ----

TEST(BreakdownPresenter, HeadersPerSection) {
    // There is no rule, so the headline reports zero bytes as explained and the 2,000,000 bytes
    // turn up in the sentence about what is unexplained.
    const auto home = documentOf("/Users/bob", {file(".cache/app/blob", 2'000'000)});
    const auto homeTables = Breakdown::makeTables(home, SizeMode::allocated, std::nullopt);
    auto header = BreakdownPresenter::header(SidebarItem::systemData, homeTables.at(SidebarItem::systemData), home,
                                             FullDiskAccessStatus::granted, false);
    // The expected size comes from the same formatter as the header, so a change in how sizes are
    // written doesn't break this test.
    EXPECT_EQ(header.headline, formatBytes(0) + " of System Data explained");
    EXPECT_EQ(header.about,
              "What apps and the system keep for themselves, split into named buckets. It's approximate.");
    EXPECT_EQ(header.unexplained,
              formatBytes(2'000'000) + " in the usual System Data folders isn't explained by a rule yet.");
    // The scanned home folder is shown as "~".
    EXPECT_EQ(header.scanRoot, "This scan covers ~ only. Scan the system disk to include /var and /opt.");
    EXPECT_FALSE(header.accessNote);

    // The whole disk: no scan-root label; an external volume keeps its path; nothing unexplained.
    struct Case {
        std::string root;
        std::optional<std::string> label;
    };
    for (const Case& c : {Case{"/", std::nullopt}, Case{"/media/bob/Backup",
                                                        "This scan covers /media/bob/Backup only. Scan the system disk "
                                                        "to include /var and /opt."}}) {
        // The one file lies directly in the scan root, outside the folders counted as System Data,
        // so no unexplained bytes arise.
        const auto document = documentOf(c.root, {file("x", 10)});
        const auto table = Breakdown::systemDataTable(document, SizeMode::allocated, std::nullopt);
        const auto h =
            BreakdownPresenter::header(SidebarItem::systemData, table, document, FullDiskAccessStatus::granted, false);
        EXPECT_EQ(h.scanRoot, c.label) << c.root;
        EXPECT_FALSE(h.unexplained) << c.root;
    }

    header = BreakdownPresenter::header(SidebarItem::developerData, homeTables.at(SidebarItem::developerData), home,
                                        FullDiskAccessStatus::granted, false);
    EXPECT_EQ(header.headline, formatBytes(0) + " of Developer Data");
    EXPECT_EQ(header.about, "Package caches, build folders, containers and virtual machines, and local AI models.");
    // The note about the scan root belongs to System Data: the same home scan gives none on this
    // page.
    EXPECT_FALSE(header.scanRoot);

    // Apple Data: the lock note without access; "Allow Access…" only where settings can open.
    for (auto [access, settings, note, button] : {std::tuple{FullDiskAccessStatus::granted, true, false, false},
                                                  std::tuple{FullDiskAccessStatus::unknown, false, true, false},
                                                  std::tuple{FullDiskAccessStatus::denied, true, true, true}}) {
        // Unknown access is treated like denied access as far as the note goes. The button needs
        // more: in these rows it appears just where access is denied and settings can open.
        header = BreakdownPresenter::header(SidebarItem::appleData, homeTables.at(SidebarItem::appleData), home, access,
                                            settings);
        EXPECT_EQ(header.headline, formatBytes(0) + " of Your Files");
        EXPECT_EQ(header.accessNote.has_value(), note);
        EXPECT_EQ(header.offersAllowAccess, button);
        // The text must not speak of a Mac, as the data shown may be read on another system.
        EXPECT_EQ(header.about.find("Mac"), std::string::npos);
    }
}

TEST(BreakdownPresenter, SizeTextsAndTheWaitingPlaceholder) {
    // A snapshots row shows a dash because its 0 bytes mean "not reported". The empty group below
    // has a real size of zero and shows it.
    BreakdownRow snapshots{Key{Key::Snapshots{}}, "Snapshots", {}, 0, 0, {}, {}};
    EXPECT_EQ(BreakdownPresenter::sizeText(snapshots), "\u2014");
    BreakdownRow group{Key{Key::Group{"g"}}, "G", {}, 0, 0, {}, std::vector<BreakdownRow>{}};
    EXPECT_EQ(BreakdownPresenter::sizeText(group), formatBytes(0));

    testing::ModelFixture fixture;
    auto model = fixture.model();
    // Asks the model each time it is called, so one function serves all the states below.
    const std::function<std::string()> status = [&] { return model->statusText(); };
    // Idle without a document is the state that invites a scan.
    EXPECT_EQ(NoScanState::of(model->scan(), status), (NoScanState{true, {}}));
    model->scan().setActivity(Activity::loading);
    // Opening a saved scan is already activity, so the invitation gives way to the busy page with
    // the model's status text.
    EXPECT_EQ(NoScanState::of(model->scan(), status), (NoScanState{false, "Opening the last scan\u2026"}));
    model->scan().setActivity(Activity::idle);
    testing::ModelFixture::install(*model, testing::homeDocument(4));
    // With a document present and nothing running, the state neither invites nor has a label,
    // which leaves the busy page without text while rows are built.
    EXPECT_EQ(NoScanState::of(model->scan(), status), (NoScanState{false, {}}));
}

TEST(BreakdownPresenter, OnlyItemRowsHaveAMenuThatActsOnTheDocumentItWasMadeFor) {
    testing::ModelFixture fixture;
    auto model = fixture.model();
    auto document = testing::homeDocument(5);
    testing::ModelFixture::install(*model, document);
    const NodeID pip = testing::nodeAt(*document, "/home/bob/.cache/pip");
    // The node must be a cleanup item, because the "Move to Trash" row and the look-up of its
    // number below depend on that.
    ASSERT_TRUE(document->index.itemByNode.count(pip));

    // The five kinds of row that stand for no single file, and an item whose node isn't in the
    // document.
    for (const Key& key : {Key{Key::Group{"g"}}, Key{Key::Rule{"r"}}, Key{Key::More{"r"}}, Key{Key::Unexplained{}},
                           Key{Key::Snapshots{}}, Key{Key::Item{NodeID(999'999)}}}) {
        EXPECT_TRUE(BreakdownPresenter::menu(hubPageContext(*model), key).rows.empty());
        // Starts on System Data because a primary action that did work would switch to the map
        // page, which the next check would notice.
        model->setSection(SidebarItem::systemData);
        BreakdownPresenter::primaryAction(hubPageContext(*model), key);
        EXPECT_EQ(model->section(), SidebarItem::systemData);
    }

    auto menu = BreakdownPresenter::menu(hubPageContext(*model), Key{Key::Item{pip}});
    EXPECT_EQ(menu.titles(), (std::vector<std::string>{"Show in Map", "Show in Files", "Preview", "-", "Copy Path", "-",
                                                       "Move to Trash\u2026"}));
    // The last row is "Move to Trash". It leads to a review of the item rather than removing it at
    // once, and the fixture has to run the queued work before that review can be read.
    menu.rows.back().run();
    fixture.runAll();
    EXPECT_EQ(testing::reviewedItems(*model), std::vector<std::int64_t>{document->index.itemByNode.at(pip)});
    // Cleared so that the check near the end sees a review just if the outdated menu opens one.
    model->cleanup().setReview(std::nullopt);

    // Busy: no removable match, so no cleanup item.
    model->scan().setActivity(Activity::scanning);
    // The separator before the cleanup row goes with it, so the menu doesn't end in a line.
    EXPECT_EQ(BreakdownPresenter::menu(hubPageContext(*model), Key{Key::Item{pip}}).titles(),
              (std::vector<std::string>{"Show in Map", "Show in Files", "Preview", "-", "Copy Path"}));
    model->scan().setActivity(Activity::idle);

    // "Show in Map": the map page, the search cleared, the node selected.
    model->mapTools().setSearchText("pip");
    model->setSection(SidebarItem::systemData);
    // The menu from above still works here, since its document is the one installed.
    menu.rows.front().run();
    EXPECT_EQ(model->section(), SidebarItem::overview);
    EXPECT_EQ(model->mapTools().searchText(), "");
    EXPECT_EQ(model->mapTools().selection(), pip);

    // A menu made for an older document does nothing.
    model->setSection(SidebarItem::systemData);
    // Section and selection are put back first; otherwise the traces of the earlier run would look
    // like an effect of the outdated menu.
    model->mapTools().setSelection(std::nullopt);
    testing::ModelFixture::install(*model, testing::homeDocument(6));
    // Separators have nothing to run, hence the test before the call. The checks that follow cover
    // the rows' different effects: page, selection, review and clipboard.
    for (auto& row : menu.rows)
        if (row.run) row.run();
    EXPECT_EQ(model->section(), SidebarItem::systemData);
    EXPECT_FALSE(model->mapTools().selection());
    EXPECT_FALSE(model->cleanup().review());
    EXPECT_TRUE(fixture.copied.empty());
}

// Each page keeps a selection of its own: three different keys are set in turn and none replaces
// another. Two are read from the feature directly and one through the presenter, so both ways must
// agree on where it is stored.
TEST(BreakdownPresenter, SelectionsPerPage) {
    testing::ModelFixture fixture;
    auto model = fixture.model();
    BreakdownPresenter::setSelection(model->hubs(), SidebarItem::systemData, Key{Key::Group{"a"}});
    BreakdownPresenter::setSelection(model->hubs(), SidebarItem::developerData, Key{Key::Rule{"b"}});
    BreakdownPresenter::setSelection(model->hubs(), SidebarItem::appleData, Key{Key::Unexplained{}});
    EXPECT_EQ(model->hubs().systemDataSelection(), Key{Key::Group{"a"}});
    EXPECT_EQ(model->hubs().developerSelection(), Key{Key::Rule{"b"}});
    EXPECT_EQ(BreakdownPresenter::selection(model->hubs(), SidebarItem::appleData), Key{Key::Unexplained{}});
}

TEST(BreakdownPresenter, AppleDataIsOfferedOnAMacShapedHomeOnly) {
    // Claims a view for each page, so that whether a page is offered depends on the model's data
    // alone.
    setPageViewLookup([](SidebarItem) { return true; });
    testing::ModelFixture fixture;
    auto model = fixture.model();
    // No document is installed yet, so nothing speaks for Apple Data.
    EXPECT_FALSE(isPageOffered(*model, SidebarItem::appleData));
    testing::ModelFixture::install(*model, testing::homeDocument(7));
    // A document alone isn't enough: this home has no Apple folders, though the other two pages
    // are offered for it.
    EXPECT_FALSE(isPageOffered(*model, SidebarItem::appleData));
    EXPECT_TRUE(isPageOffered(*model, SidebarItem::systemData));
    EXPECT_TRUE(isPageOffered(*model, SidebarItem::developerData));
    // One mail file of 3,000,000 bytes in the Library folder gives the home the shape that makes
    // the page appear.
    testing::ModelFixture::install(
        *model,
        testing::homeDocument(8, {file("Library/Mail/V10/INBOX.mbox/1.emlx", 3'000'000, testing::fixtureTime)}));
    EXPECT_TRUE(isPageOffered(*model, SidebarItem::appleData));
    // The look-up outlives the fixture, so it is emptied again to keep it from affecting tests
    // that run later.
    setPageViewLookup({});
}

}  // namespace
}  // namespace app
