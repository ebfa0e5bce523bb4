/*
 * Pins down the decisions behind the item sheet: whether a node may be moved and in what way,
 * which verdict it carries, how a folder's children are listed and cut off, how a kind is worded,
 * and which paths yield a bundle identifier. Tests that need a tree build a document from a root,
 * entries and rules, then look nodes up by absolute path. The offer is worked out first and handed
 * to the verdict, so a protected place can outweigh its rule. Tables pair near misses with
 * matches, and their loops print the input so that a failing row can be found.
 */
#include <gtest/gtest.h>

#include <QMimeDatabase>

#include "app/item-sheet/ItemSheetModel.h"
#include "app/testing/TestKit.h"
#include "rules/tests/TestSupport.h"

namespace app {
namespace {

using node_model::NodeKind;
using rules::Rule;
using rules::RuleRemoval;
using rules::testing::dir;
using rules::testing::Entry;
using rules::testing::file;
using rules::testing::makeRule;
using Method = RuleRemoval::Method;
using testing::documentOf;
using testing::nodeAt;

// Gives the index of the first item with exactly this absolute path. TrashOffer::rule and
// TrashOffer::wholeItemOnly carry such an index, so expectations are built from it.
std::int64_t itemOf(const ScanDocument& document, const std::string& path) {
    for (std::size_t i = 0; i < document.analysis.items().size(); ++i)
        if (document.analysis.items()[i].path == path) return static_cast<std::int64_t>(i);
    // This records a failure without stopping the test; the -1 that follows then goes into the
    // expected offers, so look at this message before any mismatch further down.
    ADD_FAILURE() << "no item at " << path;
    return -1;
}

TEST(ItemSheetModel, PlacesNeverOffered) {
    struct Case {
        const char* path;
        const char* homes;
        bool expected;
    };
    // Protection covers a place and what lies below it, and matches whole path components:
    // "~/.ssh/config" falls under "~/.ssh", while "~/.sshx" does not. The second column is the
    // folder that holds users' homes. "/home/other" is protected when that is "/home" but not when
    // it is empty, and "/" must not turn the whole volume, such as "/etc/passwd", into homes.
    const Case cases[] = {
        {"~/.ssh", "", true},
        {"~/.ssh/config", "", true},
        {"~/.sshx", "", false},
        {"~/.gnupg/pubring.kbx", "", true},
        {"~/Library/Preferences", "", true},
        {"/Library/Preferences/x.plist", "", true},
        {"/Library/PreferencesPanes", "", false},
        {"/Users", "", true},
        {"/Users/Shared/Archive", "", true},
        {"/UsersX", "", false},
        {"~/Documents/a", "", false},
        {"~/library/preferences", "", false},  // exact, case-sensitive
        // Other users' homes beside the user's own.
        {"/home/other", "/home", true},
        {"/home", "/home", true},
        {"/homework", "/home", false},
        {"/home/other", "", false},
        {"/etc/passwd", "/", false},
    };
    // The homes folder belongs in the message because "/home/other" is listed twice with opposite
    // results.
    for (const auto& c : cases)
        EXPECT_EQ(TrashOffer::isAlwaysProtected(c.path, c.homes), c.expected) << c.path << " with " << c.homes;
}

TEST(ItemSheetModel, OffersAndVerdictsOfAHomeScan) {
    // A rule with no removal method makes its item and the nodes below it managed, unless a nearer
    // item such as Managed/Removable takes over.
    auto managed = makeRule("managed", {"~/Managed"}, Rule::Safety::review, Method::none);
    // Removal by command acts on the item as a whole, so nodes inside it are expected to point
    // back to the item instead of being offered on their own.
    auto tool = makeRule("tool", {"~/Tool"}, Rule::Safety::caveat, Method::command);
    tool.removal.argv = std::vector<std::string>{"/bin/true"};
    // Rules made here without a safety or method are expected to give safe verdicts and a rule
    // offer below, so the table also depends on the defaults of makeRule.
    const auto document = documentOf(
        "/Users/bob",
        {file(".ssh/config", 1), file(".sshx/a", 1), file("Library/Caches/com.x.y/data", 5),
         file("Library/Keychains/login.db", 3), file("Managed/inner/f", 2), file("Managed/Removable/g", 2),
         file("Tool/cache/x", 4), file("Tool/Nested/y", 4), file("Plain/notes", 1)},
        {makeRule("caches", {"~/Library/Caches/com.x.y"}), makeRule("keys", {"~/Library/Keychains"}), managed, tool,
         makeRule("nested", {"~/Tool/Nested"}), makeRule("removable", {"~/Managed/Removable"})});
    // Looking the indexes up keeps the expectations independent of the order in which the analysis
    // lists its items. It has to happen before the table, whose offers embed them.
    const auto caches = itemOf(document, "/Users/bob/Library/Caches/com.x.y");
    const auto toolItem = itemOf(document, "/Users/bob/Tool");
    const auto nested = itemOf(document, "/Users/bob/Tool/Nested");
    struct Case {
        std::string path;
        TrashOffer offer;
        ItemVerdict verdict;
    };
    // The nearest enclosing item decides. Tool/cache/x finds Tool and gets wholeItemOnly with a
    // caveat verdict; Tool/Nested/y finds Nested first, so it is chosen and safe although Tool
    // lies further up. An item's own node gets the rule offer, a node below it the chosen one, and
    // a node under no item is chosen but unexplained.
    const Case cases[] = {
        {"/Users/bob", TrashOffer::protectedPlace(), ItemVerdict::protectedPlace()},
        {"/Users/bob/.ssh", TrashOffer::protectedPlace(), ItemVerdict::protectedPlace()},
        {"/Users/bob/.ssh/config", TrashOffer::protectedPlace(), ItemVerdict::protectedPlace()},
        {"/Users/bob/.sshx", TrashOffer::chosen(), ItemVerdict::unexplained()},
        {"/Users/bob/Library/Caches/com.x.y", TrashOffer::rule(caches), ItemVerdict::rule(Rule::Safety::safe)},
        {"/Users/bob/Library/Caches/com.x.y/data", TrashOffer::chosen(), ItemVerdict::rule(Rule::Safety::safe)},
        // A denylisted rule item: protected, whatever its rule says.
        {"/Users/bob/Library/Keychains", TrashOffer::protectedPlace(), ItemVerdict::protectedPlace()},
        {"/Users/bob/Managed", TrashOffer::managed(), ItemVerdict::rule(Rule::Safety::review)},
        {"/Users/bob/Managed/inner", TrashOffer::managed(), ItemVerdict::rule(Rule::Safety::review)},
        // Only the nearest item counts.
        {"/Users/bob/Managed/Removable/g", TrashOffer::chosen(), ItemVerdict::rule(Rule::Safety::safe)},
        {"/Users/bob/Tool", TrashOffer::rule(toolItem), ItemVerdict::rule(Rule::Safety::caveat)},
        {"/Users/bob/Tool/cache/x", TrashOffer::wholeItemOnly(toolItem), ItemVerdict::rule(Rule::Safety::caveat)},
        {"/Users/bob/Tool/Nested", TrashOffer::rule(nested), ItemVerdict::rule(Rule::Safety::safe)},
        {"/Users/bob/Tool/Nested/y", TrashOffer::chosen(), ItemVerdict::rule(Rule::Safety::safe)},
        {"/Users/bob/Plain/notes", TrashOffer::chosen(), ItemVerdict::unexplained()},
    };
    for (const auto& c : cases) {
        const NodeID node = nodeAt(document, c.path);
        // The verdict takes this offer as input. For Library/Keychains the offer is protected,
        // which is why its verdict is protected too and not the safety of its rule.
        const auto offer = TrashOffer::of(node, document);
        EXPECT_EQ(offer, c.offer) << c.path;
        EXPECT_EQ(ItemVerdict::of(node, offer, document), c.verdict) << c.path;
    }
}

TEST(ItemSheetModel, OffersOfAVolumeScanGuardOtherHomes) {
    // With the home at /home/bob, its parent /home is the folder of homes. Both /home/other and
    // /home/bob lie in it, so the case table checks that the user's own files stay on offer while
    // the neighbour's are protected.
    const auto document =
        documentOf("/",
                   {file("Library/PreferencesPanes/p", 1), file("Library/Preferences/x.plist", 1),
                    file("Users/Shared/Archive/a", 1), file("home/other/f", 1), file("home/bob/f", 1)},
                   {}, {.context = rules::PathContext("/", "/home/bob")});
    struct Case {
        std::string path;
        TrashOffer::Kind kind;
    };
    const Case cases[] = {
        {"/", TrashOffer::Kind::protected_},
        {"/Library/PreferencesPanes", TrashOffer::Kind::chosen},
        {"/Library/Preferences/x.plist", TrashOffer::Kind::protected_},
        {"/Users/Shared/Archive", TrashOffer::Kind::protected_},
        {"/home/other", TrashOffer::Kind::protected_},
        {"/home/other/f", TrashOffer::Kind::protected_},
        {"/home/bob/f", TrashOffer::Kind::chosen},
    };
    for (const auto& c : cases) EXPECT_EQ(TrashOffer::of(nodeAt(document, c.path), document).kind, c.kind) << c.path;
}

// Here the item is the scan root itself, so a child finds its item only if the search upwards
// includes the root. The root stays protected under both methods, even though a rule matches it.
TEST(ItemSheetModel, AScanWhoseRootIsAnItemCoversItsChildren) {
    for (const auto method : {Method::trash, Method::command}) {
        auto rule = makeRule("cache", {"~/Projects/cache"}, Rule::Safety::caveat, method);
        if (method == Method::command) rule.removal.argv = std::vector<std::string>{"/bin/true"};
        const auto document = documentOf("/Users/bob/Projects/cache", {file("x", 3)}, {rule});
        // The expected offer below names index 0, which holds only while this rule yields the
        // single item; stopping here avoids a misleading mismatch.
        ASSERT_EQ(document.analysis.items().size(), 1u);
        const NodeID child = nodeAt(document, "/Users/bob/Projects/cache/x");
        const auto offer = TrashOffer::of(child, document);
        EXPECT_EQ(offer, method == Method::trash ? TrashOffer::chosen() : TrashOffer::wholeItemOnly(0));
        EXPECT_EQ(ItemVerdict::of(child, offer, document), ItemVerdict::rule(Rule::Safety::caveat));
        const auto rootOffer = TrashOffer::of(NodeID::root, document);
        EXPECT_EQ(rootOffer, TrashOffer::protectedPlace());
        EXPECT_EQ(ItemVerdict::of(NodeID::root, rootOffer, document), ItemVerdict::protectedPlace());
    }
}

TEST(ItemSheetModel, ContentsRows) {
    std::vector<Entry> entries;
    // Distinct sizes from 1000 to 3499 fix the order completely: f2499 is the largest and f0 the
    // smallest.
    for (int i = 0; i < 2500; ++i) entries.push_back(file("Big/f" + std::to_string(i), 1000 + i));
    entries.push_back(dir("Small/build"));
    entries.push_back(file("Small/build/o", 7));
    entries.push_back(file("Small/report.pdf", 7));
    entries.push_back(file("Small/Cache/c", 9));
    const auto document = documentOf("/Users/bob", entries, {makeRule("cache", {"~/Small/Cache"})});
    const NodeID big = nodeAt(document, "/Users/bob/Big");

    struct Case {
        std::int64_t limit;
        std::size_t rows;
        std::int64_t notShown;
    };
    // Shown and hidden rows add up to 2500 in each case. A limit of 2000 leaves 500 hidden, a
    // limit above the count hides none, and a negative limit acts like zero.
    for (const Case c : {Case{2000, 2000, 500}, Case{0, 0, 2500}, Case{3000, 2500, 0}, Case{-1, 0, 2500}}) {
        const auto list = ItemRow::rows(big, SizeMode::allocated, c.limit, document);
        EXPECT_EQ(list.rows.size(), c.rows) << c.limit;
        EXPECT_EQ(list.notShown, c.notShown) << c.limit;
        // Taking the front or back of an empty vector is undefined, and limits 0 and -1 give no
        // rows.
        if (!list.rows.empty()) {
            EXPECT_EQ(list.rows.front().name, "f2499");
            EXPECT_EQ(list.rows.front().size, 3499u);
            // Rows run downwards from f2499, so n rows end at f(2500 - n): f500 for 2000 rows, f0
            // for 2500.
            EXPECT_EQ(list.rows.back().name, "f" + std::to_string(2500 - c.rows));
        }
    }
    // Equal sizes by name as Unicode text, whether all children are shown or only the first ones.
    const auto ties = documentOf("/t", {file("b", 5), file("e\xcc\x81", 5), file("a", 5), file("c", 5), file("d", 9)});
    // With limit 3 the result must be d, a, b: the ties at size 5 have to be ordered by name
    // before the cut, or a different set of names would survive.
    for (const std::int64_t limit : {5, 3}) {
        std::vector<std::string> names;
        for (const auto& row : ItemRow::rows(NodeID::root, SizeMode::allocated, limit, ties).rows)
            names.push_back(row.name);
        const std::vector<std::string> all = {"d", "a", "b", "c", "e\xcc\x81"};
        EXPECT_EQ(names, std::vector<std::string>(all.begin(), all.begin() + limit)) << limit;
    }

    // A node that is not a folder gives no rows and nothing hidden. This local also hides the
    // file() entry helper for the rest of the test, so documents that use it must be built above.
    const auto file = ItemRow::rows(nodeAt(document, "/Users/bob/Big/f1"), SizeMode::allocated, 2000, document);
    EXPECT_TRUE(file.rows.empty());
    EXPECT_EQ(file.notShown, 0);

    // Ties by name; every field of a row.
    const auto small = ItemRow::rows(nodeAt(document, "/Users/bob/Small"), SizeMode::logical, 2000, document);
    // The rows are indexed directly from here on, so a wrong count must end the test.
    ASSERT_EQ(small.rows.size(), 3u);
    // The folder's size of 9 comes from the one file in it, which puts it ahead of build and
    // report.pdf, tied at 7. Rule index 0 is the document's only item.
    const ItemRow cache{nodeAt(document, "/Users/bob/Small/Cache"),
                        "Cache",
                        true,
                        9,
                        "Folder",
                        ItemVerdict::rule(Rule::Safety::safe),
                        TrashOffer::rule(0)};
    EXPECT_EQ(small.rows[0], cache);
    EXPECT_EQ(small.rows[1].name, "build");
    EXPECT_EQ(small.rows[1].kindText, "Folder");
    EXPECT_EQ(small.rows[1].verdict, ItemVerdict::unexplained());
    EXPECT_EQ(small.rows[1].offer, TrashOffer::chosen());
    EXPECT_EQ(small.rows[2].name, "report.pdf");
    EXPECT_FALSE(small.rows[2].isFolder);
}

TEST(ItemSheetModel, KindTexts) {
    const QMimeDatabase database;
    // The expected wording is read from the MIME database at run time, since these descriptions
    // vary with the installed database and the language.
    const auto pdf = database.mimeTypeForName("application/pdf").comment().toStdString();
    const auto zip = database.mimeTypeForName("application/zip").comment().toStdString();
    // An empty description would leave the PDF rows with nothing meaningful to compare.
    ASSERT_FALSE(pdf.empty());
    struct Case {
        const char* name;
        NodeKind kind;
        std::string expected;
    };
    // The node kind comes before the name: a symlink is an alias whatever its suffix, and a folder
    // called report.pdf stays a folder. A leading dot starts no suffix, so ".pdf" is a plain
    // document, as is a name with an unknown suffix.
    const Case cases[] = {
        {"Example.app", NodeKind::directory, "Application"},
        {"Example.APP", NodeKind::directory, "Folder"},  // not the "app" test; no package type by that name
        {"build", NodeKind::directory, "Folder"},
        {"report.pdf", NodeKind::directory, "Folder"},  // a folder is described only as a package
        {"report.pdf", NodeKind::file, pdf},
        {"report.pdf", NodeKind::symlink, "Alias"},
        {"Example.app", NodeKind::symlink, "Alias"},
        {"notes", NodeKind::file, "Document"},
        {".pdf", NodeKind::file, "Document"},
        {"a.zip", NodeKind::other, zip},
        {"a.no-such-type-here", NodeKind::file, "Document"},
        {"\xff\xfe.pdf", NodeKind::file, pdf},  // name bytes that are not UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(itemKindText(c.name, c.kind), c.expected) << c.name << " " << static_cast<int>(c.kind);
}

TEST(ItemSheetModel, LibraryBundleIdentifier) {
    struct Case {
        const char* path;
        std::optional<std::string> expected;
    };
    // The identifier is the component right below certain folders of a path starting with "~", and
    // needs at least three non-empty parts between dots: "a.b.c" passes, "a.b" and "a..b.c" fail.
    // Under Library one ".savedState" ending is dropped first, so "a.savedState" leaves just "a"
    // and fails, and a doubled ending loses one. Under .var/app the ending is kept. Repeated and
    // trailing slashes make no difference, but letter case does.
    const Case cases[] = {
        {"~/Library/Caches/a.b.c/x", "a.b.c"},
        {"~/Library/Saved Application State/a.b.c.savedState", "a.b.c"},
        {"~/Library/Preferences/a.b.c.plist", std::nullopt},
        {"~/Library/Application Support/a b.c.d", std::nullopt},
        {"~/Library/Logs/a", std::nullopt},
        {"/Users/a/Library/Caches/a.b.c", std::nullopt},
        {"~/Library/Caches", std::nullopt},
        {"~/Library/Containers/a.b.c", "a.b.c"},
        {"~/Library/Containers/a.b", std::nullopt},
        {"~/Library/Caches/.a.b.c", std::nullopt},
        {"~/Library/Caches/a..b.c", std::nullopt},
        {"~/Library/Caches/a.b.c.", std::nullopt},
        {"~/Library/Saved Application State/a.savedState", std::nullopt},
        {"~//Library///Caches/a.b.c/", "a.b.c"},
        {"~/Library/caches/a.b.c", std::nullopt},
        {"~/Library/HTTPStorages/org.example.App.savedState.savedState", "org.example.App.savedState"},
        {"~/.var/app/org.example.App", "org.example.App"},
        {"~/.var/app/org.mozilla.firefox/cache/mozilla", "org.mozilla.firefox"},
        {"~/.var/app/org.example.App.savedState", "org.example.App.savedState"},
        {"~/.var/app", std::nullopt},
        {"~/.var/app/org.example", std::nullopt},
        {"~/.var/data/org.example.App", std::nullopt},
        {"/home/bob/.var/app/org.example.App", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(libraryBundleIdentifier(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace app
