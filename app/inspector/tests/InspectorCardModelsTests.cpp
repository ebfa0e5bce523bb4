/*
 * Builds small scan documents, turns them into inspector cards and compares sections, row texts
 * and button actions with what a user should see. Most tests start from a Fixture, whose context
 * answers the cards' questions with fixed values and whose callbacks write a line into `calls`, so
 * a test presses a row and then reads the log. A card reads the context while it is built: after
 * changing a context field, a test builds a new card to see the effect. Rows are mostly compared
 * through their one-line text form. The later tests also switch process-wide translations and
 * locales, which have to be put back before the next test runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <QLocale>
#include <map>

#include "app/inspector/InspectorCardModels.h"
#include "app/testing/TestKit.h"
#include "rules/tests/TestSupport.h"
#include "support/Translation.h"

namespace app {
namespace {

using node_model::NodeFlags;
using rules::Rule;
using rules::testing::buildTree;
using rules::testing::Entry;
using rules::testing::file;
using rules::testing::makeRule;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using RowKind = CardRow::Kind;
using testing::documentOf;
using testing::nodeAt;

/// The home scan the cards are tested on: a package cache with an owner and sources, seven build
/// folders of one rule, a folder of Application Support named like an application, a plain file.
struct Fixture {
    ScanDocument document;
    // Holds one line per callback, in the order of the calls: a name, then the path, page or
    // address. It is not cleared between steps, so an expectation on it covers all presses since
    // the fixture was made.
    std::vector<std::string> calls;
    // Its callbacks capture `this`, so a Fixture has to stay where it was constructed. A copy's
    // callbacks would still write into the first object's `calls` and read its document.
    InspectorContext context;

    // Static, because it runs in the constructor's initializer list and because ContentForSubjects
    // needs the document without a context.
    static ScanDocument make() {
        auto pkg = makeRule("pkg", {"~/Library/Caches/com.example.App"});
        pkg.title = "Example cache";
        pkg.group = "package-caches";
        pkg.owner = rules::RuleOwner{"Example", "com.example.App"};
        pkg.explanation = {"Downloaded packages.", "Kept to install faster."};
        pkg.sideEffects = "They download again.";
        // One web address with a host, then five strings that each miss something: another scheme,
        // no URL at all, or no host. SourcesLinkOnlyWebAddresses expects a link for the first and
        // plain text for the rest.
        pkg.sources = {"https://example.com/docs%20page",
                       "file:///etc/passwd",
                       "not a url",
                       "javascript:alert(1)",
                       "http:///nohost",
                       "ftp://example.org/x"};
        std::vector<std::string> buildPaths;
        std::vector<Entry> entries = {file("Library/Caches/com.example.App/data", 300),
                                      file("Library/Application Support/org.other.Tool/x", 50), file("notes.txt", 10)};
        // The sizes differ so that sorting has one right answer: 100, 200 and so on up to 700,
        // together 2800. Seven folders are also more than the five that an "Explained inside"
        // section lists.
        for (int i = 1; i <= 7; ++i) {
            buildPaths.push_back("~/Projects/b" + std::to_string(i));
            entries.push_back(file("Projects/b" + std::to_string(i) + "/o", 100 * i));
        }
        auto builds = makeRule("builds", buildPaths, Rule::Safety::caveat);
        builds.title = "Build output";
        // The revision is fixed at 7 because node card ids and best guess places carry it, and the
        // tests compare those whole.
        return documentOf("/Users/bob", entries, {pkg, builds}, {.revision = 7});
    }

    Fixture() : document(make()) {
        context.section = SidebarItem::overview;
        context.isInTray = [](NodeID) { return false; };
        // Makes a callback that logs its name with the node's path. The path is looked up in this
        // fixture's document at the time of the call, so a card made from another document must
        // not have such actions pressed: its node ids belong to a different tree.
        auto record = [this](std::string name) {
            return [this, name](NodeID node) { calls.push_back(name + " " + document.scan.tree.path(node)); };
        };
        context.toggleTrayItem = record("tray");
        context.showInOverview = record("overview");
        context.revealInFileManager = record("reveal");
        context.quickLook = record("preview");
        context.copyPath = record("copy");
        context.rescanFolder = record("rescan");
        context.beginCleanupReview = record("review");
        context.canRescanFolder = [](NodeID) { return true; };
        context.setSection = [this](SidebarItem page) { calls.push_back("page " + std::string(rawValue(page))); };
        context.isPageOffered = [](SidebarItem) { return true; };
        context.highlightSafeToRemove = [this] { calls.push_back("highlight"); };
        // Gives a title just for nodes that are themselves items of a rule. For a file inside an
        // item, such as `data` in the package cache, it returns nothing, and the card then has no
        // "Move to Trash…" button.
        context.removableMatchTitle = [this](NodeID node) -> std::optional<std::string> {
            if (!document.index.itemByNode.count(node)) return std::nullopt;
            return "Move to Trash…";
        };
        // One bundle id counts as installed. Other ids, such as org.other.Tool, get no name, which
        // the cards show as not installed.
        context.installedApplication = [](const std::string& id) -> std::optional<std::string> {
            if (id == "com.example.App") return "Example App";
            return std::nullopt;
        };
        context.openURL = [this](const std::string& url) { calls.push_back("open " + url); };
    }

    // The path starts with a slash, as it is appended to the home folder: "/notes.txt" becomes
    // "/Users/bob/notes.txt".
    NodeID node(const std::string& path) const { return nodeAt(document, "/Users/bob" + path); }
    // An empty path means the scan's root. Leaving out the evidence gives the card as it looks
    // before evidence is loaded, without the "Explained inside" section and with a progress mark
    // in place of the modification date.
    CardModel card(const std::string& path, const std::optional<NodeEvidence>& evidence = std::nullopt) const {
        return nodeCard(context, document, path.empty() ? NodeID::root : node(path), evidence);
    }
};

// Untitled sections appear as empty strings, so the result also pins down where they stand.
std::vector<std::string> sectionHeaders(const CardModel& card) {
    std::vector<std::string> headers;
    for (const auto& section : card.sections) headers.push_back(section.header);
    return headers;
}

// Finds a row by kind and title and runs its action, without looking at whether the row is
// enabled. A failed ASSERT leaves this helper but not the calling test, so callers also compare
// `calls` afterwards to see that the action ran.
void press(const CardModel& card, RowKind kind, std::string_view title) {
    const auto* row = card.find(kind, title);
    ASSERT_NE(row, nullptr) << title;
    ASSERT_TRUE(row->action) << title;
    row->action();
}

// The defaults match a content that carries nothing but its kind, so an expected value names just
// the fields that matter: content(C::summary, {}, {}, 3) is a summary of 3 rows.
InspectorContent content(InspectorContent::Kind kind, NodeCardID card = {}, std::string id = {}, std::int64_t count = 0,
                         std::uint64_t bytes = 0) {
    return InspectorContent{kind, card, std::move(id), count, bytes};
}
CardSubject subject(CardSubject::Kind kind, NodeID node = {}, std::string id = {}) {
    return CardSubject{kind, node, std::move(id)};
}

TEST(InspectorCardModels, ContentForSubjects) {
    const auto document = Fixture::make();
    using C = InspectorContent::Kind;
    using S = CardSubject::Kind;
    const auto node = nodeAt(document, "/Users/bob/notes.txt");
    struct Case {
        std::optional<CardSubject> subject;
        bool withDocument;
        std::optional<SidebarItem> page;
        std::int64_t selected;
        InspectorContent expected;
    };
    // A subject that can be shown wins over the selection: rule "pkg" with 3 selected rows gives
    // the rule card, not a summary. An unknown rule gives a blank content that keeps its id, while
    // an unknown group still gets a group card. The 50 bytes unexplained equal the Application
    // Support file alone; the 10 of notes.txt are not in the sum.
    const Case cases[] = {
        {subject(S::node, node), true, SidebarItem::overview, 0, content(C::node, {7, node})},
        {subject(S::node, NodeID(100000)), true, SidebarItem::overview, 0, content(C::empty)},  // outside the table
        {subject(S::rule, {}, "pkg"), true, SidebarItem::caches, 3, content(C::rule, {}, "pkg")},
        {subject(S::rule, {}, "gone"), true, SidebarItem::caches, 3, content(C::blank, {}, "gone")},
        {subject(S::group, {}, "nope"), true, std::nullopt, 0, content(C::group, {}, "nope")},
        {subject(S::snapshots), true, std::nullopt, 0, content(C::snapshots)},
        {subject(S::unexplained), true, std::nullopt, 0, content(C::unexplained, {}, {}, 0, 50)},
        {subject(S::app, {}, "/Applications/X.app"), true, SidebarItem::applications, 0,
         content(C::app, {}, "/Applications/X.app")},
        {subject(S::removedApp, {}, "x"), false, SidebarItem::applications, 0, content(C::removedApp, {}, "x")},
        // Without a document or a subject: the summary of a hub page's selection, else the empty state.
        {std::nullopt, false, SidebarItem::caches, 3, content(C::summary, {}, {}, 3)},
        {subject(S::rule, {}, "pkg"), false, SidebarItem::caches, 2, content(C::summary, {}, {}, 2)},
        {std::nullopt, false, SidebarItem::caches, 1, content(C::empty)},
        {std::nullopt, true, SidebarItem::systemData, 5, content(C::empty)},  // not a hub page
    };
    // The null document stands for the time before a scan. The rule subject then falls back to the
    // summary of 2 selected rows, while the removed app still gets its card.
    for (const auto& c : cases) {
        EXPECT_EQ(inspectorContent(c.subject, c.withDocument ? &document : nullptr, c.page, c.selected, std::nullopt,
                                   SizeMode::allocated),
                  c.expected);
    }
    // The snapshot count comes from its own argument, here 4, and not from the number of selected
    // rows, which is 0. In the table above that argument is empty and the count is 0.
    EXPECT_EQ(inspectorContent(subject(S::snapshots), &document, {}, 0, 4, SizeMode::allocated).count, 4);
    EXPECT_EQ(summaryCard(3).lines()[0], "[checklist] 3 Rows Selected (headline)");
    EXPECT_EQ(emptyCard().lines()[0], "[info.circle] No Selection (headline)");
}

TEST(InspectorCardModels, NodeCardTitles) {
    // Two scan roots that differ in kind. The meter's name "Disk" replaces the title "/" of a
    // whole volume, but a scanned folder keeps its own name, "Projects".
    const auto volume = documentOf("/", {file("a", 1)});
    const auto folder = documentOf("/Users/bob/Projects", {file("a", 1)});
    const Fixture f;
    struct Case {
        // Points at a document owned by the test, so the three documents have to outlive the
        // table.
        const ScanDocument* document;
        NodeID node;
        std::optional<std::string> meter;
        std::string expected;
    };
    const Case cases[] = {
        {&volume, NodeID::root, std::nullopt, "/"},
        {&volume, NodeID::root, "Disk", "Disk"},
        {&folder, NodeID::root, "Disk", "Projects"},
        {&f.document, f.node("/Library/Caches/com.example.App"), std::nullopt, "Example cache"},
        {&f.document, f.node("/Library/Caches/com.example.App/data"), std::nullopt, "data"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nodeCardTitle(NodeDetails(*c.document, c.node), *c.document, c.meter), c.expected);
}

TEST(InspectorCardModels, RootCard) {
    Fixture f;
    // Evidence is loaded here because the root's "Explained inside" section depends on it.
    const auto evidence = NodeEvidence::load(f.document, NodeID::root);
    const auto card = f.card("", evidence);
    EXPECT_THAT(sectionHeaders(card), ElementsAre("", "This scan", "Explained inside", "Evidence", ""));
    const auto& top = card.sections[0].rows;
    // Stops the test before the indexed reads below if a row is missing.
    ASSERT_EQ(top.size(), 2u);  // no verdict, no share, no cleanup buttons
    // In the text form "#" marks the header row, with the title first and the shortened path after
    // the bar. The scanned home folder itself shortens to "~".
    EXPECT_EQ(top[0].describe(), "# bob | ~");
    EXPECT_EQ(top[1].title, "On disk");
    const auto summary = card.sections[1];
    ASSERT_EQ(summary.rows.size(), 6u);
    // The seven build folders are explained too, but their rule has the caveat safety, so their
    // 2800 bytes stay out of this figure.
    EXPECT_EQ(summary.rows[1].value, formatBytes(300));  // the safe cache only
    press(card, RowKind::navigation, "Show what's safe on the map");
    press(card, RowKind::navigation, "Developer Data");
    EXPECT_THAT(f.calls, ElementsAre("highlight", "page developerData"));

    // Nothing scanned: a share of 0.
    const auto empty = documentOf("/Users/bob", {file("x", 0)});
    // The file has size 0, so the whole scan does too. The share has to come out as 0 and not as
    // the result of dividing by zero.
    EXPECT_EQ(nodeCard(f.context, empty, NodeID::root, std::nullopt).sections[1].rows[0].value,
              formatBytes(0) + " (" + formatShare(0) + ")");
}

TEST(InspectorCardModels, ItemAndInsideCards) {
    Fixture f;
    const auto item = f.card("/Library/Caches/com.example.App");
    EXPECT_THAT(sectionHeaders(item), ElementsAre("", "What it is", "If it's removed", "How it's removed", "Its Page",
                                                  "Evidence", "", "Sources"));
    // Text forms used here: "<<…>>" is a prominent button, "<…>" a plain one, "?" starts the help
    // text, ">" ends a navigation row, and "[…]" names the section, left out when it has no
    // header. A superset match ignores order and further lines, so new rows elsewhere don't break
    // this test.
    EXPECT_THAT(item.lines(), ::testing::IsSupersetOf(std::vector<std::string>{
                                  "[checkmark.circle.fill] Safe (headline)",
                                  "<<Move to Trash…>> ? Review what happens before anything moves",
                                  "<Add to Cleanup Tray> ? The tray above the map collects items to review together",
                                  "[Its Page] " + std::string(title(SidebarItem::caches)) + " >",
                                  "[Evidence] Owner: Example | Installed",
                              }));
    press(item, RowKind::prominentButton, "Move to Trash…");
    press(item, RowKind::button, "Add to Cleanup Tray");
    press(item, RowKind::navigation, std::string(title(SidebarItem::caches)));
    // Moving to the Trash from the card starts the cleanup review with this node; the press itself
    // removes nothing.
    EXPECT_THAT(f.calls, ElementsAre("review /Users/bob/Library/Caches/com.example.App",
                                     "tray /Users/bob/Library/Caches/com.example.App", "page caches"));
    // The answer is read when a card is built, so the button's new title shows on a new card and
    // not on `item`.
    f.context.isInTray = [](NodeID) { return true; };
    EXPECT_NE(f.card("/Library/Caches/com.example.App").find(RowKind::button, "Remove from Cleanup Tray"), nullptr);

    // Inside the item: its own name, the item's path, no cleanup buttons, no explained-inside.
    const auto inside = f.card("/Library/Caches/com.example.App/data");
    EXPECT_EQ(inside.sections[0].rows[0].title, "data");
    EXPECT_NE(inside.find(RowKind::text, "Inside ~/Library/Caches/com.example.App, which this rule explains."),
              nullptr);
    EXPECT_EQ(inside.find(RowKind::prominentButton, "Move to Trash…"), nullptr);
    EXPECT_EQ(inside.find(RowKind::button, "Add to Cleanup Tray"), nullptr);
    EXPECT_EQ(sectionHeaders(inside).back(), "Sources");

    // On the item's own hub page: no "Its Page"; the page's command instead of the node's buttons.
    f.context.section = SidebarItem::caches;
    f.context.canPerformCleanupCommand = [] { return true; };
    f.context.cleanupCommandTitle = [] { return std::string("Review 3 Caches…"); };
    const auto hub = f.card("/Library/Caches/com.example.App");
    EXPECT_THAT(sectionHeaders(hub), ::testing::Not(::testing::Contains("Its Page")));
    EXPECT_NE(hub.find(RowKind::button, "Review 3 Caches…"), nullptr);
    EXPECT_EQ(hub.find(RowKind::prominentButton, "Move to Trash…"), nullptr);
    // The page's command has a title but cannot run now, so its button is left out instead of
    // being shown disabled.
    f.context.canPerformCleanupCommand = [] { return false; };
    EXPECT_EQ(f.card("/Library/Caches/com.example.App").find(RowKind::button, "Review 3 Caches…"), nullptr);
}

TEST(InspectorCardModels, UnexplainedNodeAndSevenItemsInside) {
    Fixture f;
    // Built without evidence, so the modification date is still loading. The items inside are
    // missing too, although the document already has them.
    const auto before = f.card("/Projects");
    EXPECT_THAT(sectionHeaders(before), ElementsAre("", "Best guess", "Evidence", ""));
    EXPECT_EQ(before.sections[2].rows[0].describe(), "Modified: …progress");
    EXPECT_NE(before.find(RowKind::symbolText, "Not explained yet"), nullptr);
    EXPECT_NE(before.find(RowKind::text,
                          "No rule explains this folder as a whole, so no cleanup offers it. Show Details… "
                          "can still move it to the Trash."),
              nullptr);

    auto evidence = NodeEvidence::load(f.document, f.node("/Projects"));
    // Set by hand because the built tree has no such date. The test looks just for the row, not
    // for how the date is written.
    evidence.lastOpened = support::Date{86400.0 * 365};
    const auto after = f.card("/Projects", evidence);
    EXPECT_THAT(sectionHeaders(after), ElementsAre("", "Explained inside", "Best guess", "Evidence", ""));
    const auto& inside = after.sections[1].rows;
    ASSERT_EQ(inside.size(), 6u);  // the line and the five largest
    EXPECT_EQ(inside[0].title, formatBytes(2800) + " of this is explained by 7 rule items.");
    // Largest first: b7 with 700, then b6, b5, b4 and b3 in row 5. b2 and b1 are counted in the
    // total of 7 items and 2800 bytes but get no rows.
    EXPECT_EQ(inside[1].describe(), "Build output / ~/Projects/b7 = " + formatBytes(700) + " >");
    EXPECT_EQ(inside[5].detail, "~/Projects/b3");
    // All five rows share this title, so the lookup takes the first, which is the largest folder.
    // A change in sorting would show up here as another path in the log.
    press(after, RowKind::navigation, "Build output");
    EXPECT_THAT(f.calls, ElementsAre(::testing::StartsWith("overview /Users/bob/Projects/b7")));
    EXPECT_NE(after.find(RowKind::labeled, "Last opened"), nullptr);
    EXPECT_EQ(after.sections[3].rows[0].value, "Unknown");  // buildTree leaves no modification dates

    // A file that no rule covers; a folder of Application Support named like an application.
    EXPECT_NE(f.card("/notes.txt")
                  .find(RowKind::text,
                        "No rule explains this file, so no cleanup offers it. Show "
                        "Details… can still move it to the Trash."),
              nullptr);
    // No rule covers this folder, so the owner is taken from its name, read as a bundle id. The
    // context knows no application for it, and the id itself is shown.
    EXPECT_THAT(f.card("/Library/Application Support/org.other.Tool").lines(),
                ::testing::Contains("[Evidence] Owner: org.other.Tool | Not installed on this computer"));
}

TEST(InspectorCardModels, ProtectedVerdictAndStricterItemsNote) {
    // Stricter through its safety: the folder around it is safe, this one asks for a review.
    auto kept = makeRule("kept", {"~/Projects/big/kept"}, Rule::Safety::review);
    auto listed = makeRule("listed", {"~/Projects/plain/listed"});
    // Stricter through its removal method alone. Its safety is the same as that of `plain` around
    // it, so a note that compared safety levels only would miss this case.
    listed.removal.method = rules::RuleRemoval::Method::none;
    // `same` holds `inner`, whose rule has equal safety and removal. That is the counterexample:
    // an item inside is not enough for the note, it has to be stricter.
    const auto document =
        documentOf("/Users/bob",
                   {file(".ssh/known_hosts", 1), file("Projects/big/kept/a", 1), file("Projects/big/b", 1),
                    file("Projects/plain/listed/a", 1), file("Projects/same/inner/a", 1), file("Projects/loose/a", 1)},
                   {makeRule("big", {"~/Projects/big"}), kept, makeRule("plain", {"~/Projects/plain"}), listed,
                    makeRule("same", {"~/Projects/same"}), makeRule("inner", {"~/Projects/same/inner"})});
    // The other callbacks stay unset, so the cards have to be built without them. The top section
    // then holds no tray or Trash buttons that would mix with the verdict lines.
    InspectorContext context;
    context.openItemSheet = [](NodeID) {};
    const std::string safe = "[checkmark.circle.fill] Safe (headline)";
    const std::string safeText = std::string(safetyExplanation(Rule::Safety::safe)) + " (secondary)";
    const std::string note =
        "[square.stack.3d.up] Some items inside have stricter rules. Cleanup goes around them. (secondary)";
    struct Case {
        std::string path;
        std::vector<std::string> verdict;  ///< the top section's lines between the header and the sizes
    };
    const Case cases[] = {
        // A protected place no rule explains: its verdict, and no item sheet to move it with.
        {"/.ssh",
         {"[lock.fill] Protected (headline)", "Never removed: it's on the list of protected places. (secondary)"}},
        {"/Projects/loose",
         {"[questionmark.circle] Not explained yet (headline)",
          "No rule explains this folder as a whole, so no cleanup offers it. Show Details\u2026 can still move it "
          "to the Trash. (secondary)",
          "<Show Details\u2026> ? What it holds, and Move to Trash for it"}},
        // An item holding a stricter one, or one that is never removed: the note.
        {"/Projects/big", {safe, safeText, "Pre-selected in the Cleanup checklist.", note}},
        {"/Projects/plain", {safe, safeText, "Pre-selected in the Cleanup checklist.", note}},
        // The stricter item itself, and an item holding one of the same rules: no note.
        {"/Projects/big/kept",
         {"[hand.raised.fill] Review first (headline)",
          // Its rule's owner makes it again: not said to be the user's own data.
          "It can be made or downloaded again, but what uses it needs it until then. Decide item by item. "
          "(secondary)",
          "Never pre-selected: it needs your choice."}},
        {"/Projects/same", {safe, safeText, "Pre-selected in the Cleanup checklist."}},
    };
    for (const auto& c : cases) {
        const auto card = nodeCard(context, document, nodeAt(document, "/Users/bob" + c.path), std::nullopt);
        std::vector<std::string> verdict;
        const auto& top = card.sections.at(0).rows;
        // Skips the header in row 0 and collects up to the sizes. If the "On disk" row were
        // missing, the loop would run to the end and the extra lines would fail the comparison.
        for (std::size_t i = 1; i < top.size() && top[i].title != "On disk"; ++i) verdict.push_back(top[i].describe());
        EXPECT_EQ(verdict, c.verdict) << c.path;
    }
}

TEST(InspectorCardModels, BestGuessPlaceAndShowDetails) {
    Fixture f;
    // The fixture does not set this callback itself. The lambda holds a reference to `f`, so it
    // writes into the same log as the others.
    f.context.openItemSheet = [&f](NodeID node) { f.calls.push_back("sheet " + f.document.scan.tree.path(node)); };
    // Nodes no item covers have a Best guess section of their own, made for the node of this
    // revision under its path key; covered nodes and the root have none.
    struct Case {
        std::string path;
        // Filled with the node, whether it is a folder, its path key and the scan's revision, so a
        // guess made for another revision does not compare equal.
        std::optional<BestGuessPlace> place;
    };
    const Case cases[] = {
        {"/Projects", BestGuessPlace{f.node("/Projects"), true, "~/Projects", 7}},
        {"/notes.txt", BestGuessPlace{f.node("/notes.txt"), false, "~/notes.txt", 7}},
        {"/Library/Caches/com.example.App", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto card = f.card(c.path);
        EXPECT_EQ(card.bestGuess, c.place) << c.path;
        if (card.bestGuess) {
            // The index refers to `sections` and depends on what comes before it: 1 for
            // "/Projects" without evidence, 2 once "Explained inside" is put in front. Code that
            // inserts a section earlier has to move the index along. The section itself has a
            // header and no rows.
            EXPECT_EQ(card.sections.at(card.bestGuessSection).header, "Best guess");
            EXPECT_TRUE(card.sections.at(card.bestGuessSection).rows.empty());
        }
    }
    // Its place: after what is explained inside, before the evidence.
    const auto card = f.card("/Projects", NodeEvidence::load(f.document, f.node("/Projects")));
    EXPECT_THAT(sectionHeaders(card), ElementsAre("", "Explained inside", "Best guess", "Evidence", ""));

    // The verdict of an unexplained node offers the item sheet it speaks of; explained, protected
    // and root nodes have no such button.
    press(f.card("/notes.txt"), RowKind::button, "Show Details…");
    EXPECT_EQ(f.card("/Library/Caches/com.example.App").find(RowKind::button, "Show Details…"), nullptr);
    EXPECT_EQ(f.card("").find(RowKind::button, "Show Details…"), nullptr);
    EXPECT_THAT(f.calls, ElementsAre("sheet /Users/bob/notes.txt"));
}

TEST(InspectorCardModels, NotesInOrder) {
    const Fixture f;
    // The details come from an ordinary file, and flags and issue are then overwritten, since no
    // real file needs to have them all together.
    NodeDetails details(f.document, f.node("/notes.txt"));
    EXPECT_TRUE(nodeNotes(details, FullDiskAccessStatus::granted).empty());
    // Six flags and one issue give six notes, not seven: the note about shared blocks gives way to
    // the stronger one about a clone. The notes also have an order of their own, as purgeable is
    // listed first here but comes last below.
    details.flags =
        NodeFlags{NodeFlags::purgeable,         NodeFlags::sparse,  NodeFlags::sharesBlocks, NodeFlags::cloneDuplicate,
                  NodeFlags::hardLinkDuplicate, NodeFlags::dataless};
    details.issue = node_model::ScanIssue{details.node, node_model::ScanIssue::Reason::permissionDenied, std::nullopt};
    const std::vector<std::string> all = {
        "Needs Full Disk Access",
        "A sparse file: it uses less space than its length suggests.",
        "A clone of a file counted elsewhere, so it adds nothing here.",
        "Another name for a file counted elsewhere (a hard link), so it adds nothing here.",
        "Stored in the cloud and not downloaded, so it takes almost no space here.",
        "The system marked it purgeable: it removes it by itself when space runs low.",
    };
    EXPECT_THAT(nodeNotes(details, FullDiskAccessStatus::denied), ElementsAreArray(all));
    // The same issue reads differently by access: without Full Disk Access the note says what is
    // needed, with it the plain reason remains.
    EXPECT_EQ(nodeNotes(details, FullDiskAccessStatus::granted).front(), "Permission denied");
    // Without the clone flag the shared blocks get their own note. The issue is cleared as well,
    // or its note would stand first.
    details.flags = NodeFlags{NodeFlags::sharesBlocks};
    details.issue.reset();
    EXPECT_THAT(nodeNotes(details, FullDiskAccessStatus::granted),
                ElementsAre("Shares some space with a clone, so removing it may free less."));
}

TEST(InspectorCardModels, OwnerForms) {
    const Fixture f;
    struct Case {
        std::optional<rules::RuleOwner> owner;
        std::optional<std::string> bundle;
        std::string expected;
    };
    // A rule's owner name is shown before the application's name, and the id is the last resort.
    // Without a bundle id there is no installed status, as in the first case. With no rule owner,
    // the node's own bundle id is looked up instead. An owner with neither name nor id gives an
    // empty value.
    const Case cases[] = {
        {rules::RuleOwner{"Example", std::nullopt}, std::nullopt, "Owner: Example"},
        {rules::RuleOwner{"Example", "com.example.App"}, std::nullopt, "Owner: Example | Installed"},
        {rules::RuleOwner{std::nullopt, "com.example.App"}, std::nullopt, "Owner: Example App | Installed"},
        {rules::RuleOwner{std::nullopt, "org.gone.App"}, std::nullopt,
         "Owner: org.gone.App | Not installed on this computer"},
        {std::nullopt, "com.example.App", "Owner: Example App | Installed"},
        {rules::RuleOwner{std::nullopt, std::nullopt}, std::nullopt, "Owner: "},
    };
    for (const auto& c : cases) EXPECT_EQ(ownerRow(f.context, c.owner, c.bundle).describe(), c.expected);
}

TEST(InspectorCardModels, SourcesLinkOnlyWebAddresses) {
    Fixture f;
    const auto card = f.card("/Library/Caches/com.example.App");
    const auto& sources = card.sections.back();
    std::vector<std::string> lines;
    for (const auto& row : sources.rows) lines.push_back(row.describe());
    EXPECT_THAT(lines, ElementsAre("@example.com -> https://example.com/docs%20page", "file:///etc/passwd", "not a url",
                                   "javascript:alert(1)", "http:///nohost", "ftp://example.org/x",
                                   "Last checked 2026-01-01. Rule pkg. (caption)"));
    sources.rows[0].action();
    EXPECT_THAT(f.calls, ElementsAre("open https://example.com/docs%20page"));
    // No paths and no sources: the section still has one row, the caption with the check date and
    // the rule's id.
    rules::Rule bare = makeRule("bare", {});
    CardModel ruleOnly = ruleCard(f.context, f.document, bare);
    EXPECT_EQ(ruleOnly.sections.back().rows.size(), 1u);
    EXPECT_EQ(ruleOnly.sections[0].rows[0].describe(), "# bare");  // no path line
}

TEST(InspectorCardModels, RuleGroupSnapshotsAndUnexplainedCards) {
    Fixture f;
    const auto& catalog = f.document.analysis.catalog();
    auto rule = *catalog.rule("builds");
    auto card = ruleCard(f.context, f.document, rule);
    EXPECT_THAT(sectionHeaders(card),
                ElementsAre("", "Safety", "What it is", "If it's removed", "How it's removed", "Sources"));
    // The seven build folders added up, 100 + 200 + … + 700. The next row counts them.
    EXPECT_EQ(card.sections[0].rows[1].value, formatBytes(2800));
    EXPECT_EQ(card.sections[0].rows[2].value, "7");
    EXPECT_EQ(card.sections[1].rows.size(), 2u);
    EXPECT_EQ(ruleCard(f.context, f.document, *catalog.rule("pkg")).sections[0].rows.back().title, "Owner");

    // Size modes: freeable counts nothing in this scan.
    f.context.sizeMode = SizeMode::freeable;
    EXPECT_EQ(ruleCard(f.context, f.document, rule).sections[0].rows[1].value, formatBytes(0));

    // A group: equal sizes by rule id, a switch of mode re-sorts.
    auto a = makeRule("a-rule", {"~/A"});
    auto b = makeRule("b-rule", {"~/B"}, Rule::Safety::review);
    // Both take 10 on disk but free 1 and 5. That is a tie in one mode and a clear order in the
    // other.
    Entry bigA = file("A/x", 10);
    bigA.freeable = 1;
    Entry bigB = file("B/x", 10);
    bigB.freeable = 5;
    // Files and rules are passed in with b before a, so a card that just kept the incoming order
    // would fail the first expectation below.
    const auto group = documentOf("/Users/bob", {bigB, bigA}, {b, a});
    f.context.sizeMode = SizeMode::allocated;
    EXPECT_THAT(groupCard(f.context, group, "g").lines(),
                ElementsAre("# Group g", "Found: " + formatBytes(20), "[Rules] a-rule: " + formatBytes(10) + " | Safe",
                            "[Rules] b-rule: " + formatBytes(10) + " | Review first"));
    // Now 5 against 1, so b-rule moves to the front.
    f.context.sizeMode = SizeMode::freeable;
    EXPECT_EQ(groupCard(f.context, group, "g").sections[1].rows[0].title, "b-rule");
    // A group that no rule names still gets a card: its id serves as the title and the total is 0.
    EXPECT_THAT(groupCard(f.context, group, "unknown").lines(), ElementsAre("# unknown", "Found: " + formatBytes(0)));

    // Snapshots without a snapshots rule, on and off its page.
    auto snapshots = snapshotsCard(f.context, f.document, 0);
    // No rule of this document measures local snapshots, so there is nothing to explain and the
    // card is its top section alone.
    EXPECT_EQ(snapshots.sections.size(), 1u);
    EXPECT_EQ(snapshots.sections[0].rows[1].value, "0");
    press(snapshots, RowKind::button, "Show Local Snapshots");
    EXPECT_THAT(f.calls, ElementsAre("page snapshots"));
    f.context.section = SidebarItem::snapshots;
    // The button leads to the snapshots page, so it is left out when that page is already open.
    EXPECT_EQ(snapshotsCard(f.context, f.document, 2).find(RowKind::button, "Show Local Snapshots"), nullptr);
    auto measured = makeRule("snaps", {});
    // The card finds its rule by this measure, not by the id or the paths, of which this rule has
    // none.
    measured.measure = Rule::Measure::localSnapshots;
    measured.title = "Local snapshots of the disk";
    const auto withRule = documentOf("/Users/bob", {file("x", 1)}, {measured});
    EXPECT_THAT(sectionHeaders(snapshotsCard(f.context, withRule, 1)),
                ElementsAre("", "Safety", "What it is", "If it's removed", "How it's removed", "Sources"));

    EXPECT_EQ(unexplainedCard(0).sections[0].rows[1].value, formatBytes(0));
}

/// A catalog in a table ("context|English") and ICU's locale, while a test runs; English after it.
class ScopedCatalog {
public:
    ScopedCatalog(std::map<std::string, std::string> texts, const char* locale) {
        // The table moves into the installed function, which therefore owns its texts. A text that
        // is not in the table gives nullopt, and the cards then show the English one, so a test
        // can translate just a part.
        support::installTranslations(
            [texts = std::move(texts)](const char* context, const char* english) -> std::optional<std::string> {
                const auto found = texts.find(std::string(context) + "|" + english);
                if (found == texts.end()) return std::nullopt;
                return found->second;
            });
        UErrorCode status = U_ZERO_ERROR;
        // ICU's default locale is process-wide and decides which plural form is chosen. Translated
        // patterns alone would still be read with the plural rules of the earlier locale.
        icu::Locale::setDefault(icu::Locale(locale), status);
    }
    // Puts the saved locale back but installs an empty translation function instead of the
    // previous one. Scopes must therefore not be nested: leaving the inner one would also end the
    // outer one's translations.
    ~ScopedCatalog() {
        support::installTranslations({});
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }
    // A second copy would undo the translations at its own end, while the first is still in use.
    ScopedCatalog(const ScopedCatalog&) = delete;
    ScopedCatalog& operator=(const ScopedCatalog&) = delete;

private:
    // Initialized before the constructor's body runs, so it holds the locale from before the
    // change.
    icu::Locale saved_ = icu::Locale::getDefault();
};

TEST(InspectorCardModels, TheCardsReadTheRulesAndTheirOwnWordsInTheUsersLanguage) {
    Fixture f;
    auto manual = makeRule("manual", {"~/Manual"}, Rule::Safety::review, rules::RuleRemoval::Method::manual);
    manual.title = "Old exports";
    manual.removal.instructions = "Delete them in the app's Exports window.";
    const auto withManual = documentOf("/Users/bob", {file("Manual/x", 10)}, {manual});
    // Declared after the documents, which were thus built with English texts. The cards look up
    // the translation when they are made, so a language change needs no new scan.
    const ScopedCatalog polish(
        {
            {"Rules|Example cache", "Pamięć podręczna Example"},
            {"Rules|Downloaded packages.", "Pobrane pakiety."},
            {"Rules|Kept to install faster.", "Trzymane, by szybciej instalować."},
            {"Rules|They download again.", "Pobiorą się ponownie."},
            {"Rules|Delete them in the app's Exports window.", "Usuń je w oknie eksportów aplikacji."},
            {"Rules|Group g", "Grupa g"},
            {"Rules|Old exports", "Stare eksporty"},
            {"Inspector|What it is", "Co to jest"},
            {"Inspector|How it's removed", "Jak się usuwa"},
            {"Inspector|Last checked {0}. Rule {1}.", "Reguła {1}, sprawdzona {0}."},
            {"Inspector|{0, plural, one {# Row Selected} other {# Rows Selected}}",
             "{0, plural, one {# zaznaczony wiersz} few {# zaznaczone wiersze} many {# zaznaczonych wierszy} "
             "other {# zaznaczonego wiersza}}"},
        },
        "pl_PL");
    const auto item = f.card("/Library/Caches/com.example.App");
    EXPECT_EQ(item.sections[0].rows[0].title, "Pamięć podręczna Example");
    // The header "If it's removed" has no entry in the table and stays English above a translated
    // text, which shows that each text falls back by itself. The caption swaps {0} and {1}: values
    // are placed by number, so a language can order the sentence its own way.
    EXPECT_THAT(item.lines(), ::testing::IsSupersetOf(std::vector<std::string>{
                                  "[Co to jest] Pobrane pakiety. (medium)",
                                  "[Co to jest] Trzymane, by szybciej instalować. (secondary)",
                                  "[If it's removed] Pobiorą się ponownie.",
                                  "[Sources] Reguła pkg, sprawdzona 2026-01-01. (caption)",
                              }));
    const auto rule = ruleCard(f.context, withManual, *withManual.analysis.catalog().rule("manual"));
    EXPECT_EQ(rule.sections[0].rows[0].title, "Stare eksporty");
    EXPECT_THAT(rule.lines(), ::testing::Contains("[Jak się usuwa] Usuń je w oknie eksportów aplikacji."));
    EXPECT_THAT(groupCard(f.context, withManual, "g").lines(),
                ::testing::IsSupersetOf(
                    std::vector<std::string>{"# Grupa g", "[Rules] Stare eksporty: " + formatBytes(10) + " | " +
                                                              std::string(safetyTitle(Rule::Safety::review))}));
    // Every plural form of the language, whole.
    const struct {
        std::int64_t count;
        const char* title;
    } counts[] = {{1, "1 zaznaczony wiersz"}, {3, "3 zaznaczone wiersze"}, {5, "5 zaznaczonych wierszy"}};
    for (const auto& c : counts) EXPECT_EQ(summaryCard(c.count).sections[0].rows[0].title, c.title) << c.count;
}

TEST(InspectorCardModels, ItemActions) {
    Fixture f;
    // Nodes no rule covers: the actions are the last section.
    auto actions = [&](const std::string& path) { return f.card(path).sections.back(); };
    auto titles = [](const CardSection& section) {
        std::vector<std::string> out;
        for (const auto& row : section.rows) out.push_back(row.describe());
        return out;
    };
    EXPECT_THAT(titles(actions("/Projects")),
                ElementsAre("<Show in Files>", "<Preview> ? Preview it", "<Copy Path>",
                            "<Rescan This Folder> ? Scan this folder again, for changes since the scan. Only reads."));
    // Leaving the overview page adds "Show in Map", which would lead nowhere new while that page
    // is open.
    f.context.section = SidebarItem::caches;
    // Together with the refused rescan below, this gives a disabled row titled "Scanning…". The
    // row is kept, unlike for a file, which has no rescan row at all.
    f.context.isUpdatingScan = true;
    f.context.canRescanFolder = [](NodeID) { return false; };
    EXPECT_THAT(titles(actions("/Projects")),
                ElementsAre("<Show in Files>", "<Preview> ? Preview it", "<Copy Path>", "<Show in Map>",
                            "<Scanning…> disabled ? Scan this folder again, for changes since the scan. Only reads."));
    EXPECT_EQ(titles(actions("/notes.txt")).size(), 4u);  // no rescan for a file

    // A dataless file cannot be previewed.
    const auto dataless = [] {
        Entry entry = file("cloud.pdf", 1);
        // Marks the file as stored in the cloud, with no content on this disk.
        entry.flags = NodeFlags::dataless;
        return documentOf("/Users/bob", {entry});
    }();
    // Kept in a variable because `find` returns a pointer into the card, and `preview` is read
    // several times below.
    const auto card = nodeCard(f.context, dataless, nodeAt(dataless, "/Users/bob/cloud.pdf"), std::nullopt);
    const auto* preview = card.find(RowKind::button, "Preview");
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->enabled);
    EXPECT_EQ(preview->help, "Preview would download this file from the cloud.");
    EXPECT_TRUE(card.find(RowKind::button, "Show in Files")->enabled);
    const auto section = actions("/notes.txt");
    // Still on the Caches page, so the four rows include "Show in Map", logged as "overview". The
    // rows outlive their card here, so their actions must not refer back to it.
    for (const auto& row : section.rows) row.action();
    EXPECT_THAT(f.calls, ElementsAre("reveal /Users/bob/notes.txt", "preview /Users/bob/notes.txt",
                                     "copy /Users/bob/notes.txt", "overview /Users/bob/notes.txt"));
}

TEST(InspectorCardModels, EvidenceDates) {
    // A default-made QLocale takes the current default, which is put back at the end, since the
    // setting holds for the whole process.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Mid-afternoon UTC keeps the month and year the same in any time zone, though the day can
    // become January 2 far to the east. The checks below therefore leave the day alone.
    const auto date = support::Date::fromUnix(1767225600 + 15 * 3600);  // 2026-01-01 15:00 UTC
    const auto withTime = evidenceDate(date, true);
    EXPECT_NE(withTime.find("Jan"), std::string::npos) << withTime;
    EXPECT_NE(withTime.find("2026"), std::string::npos) << withTime;
    EXPECT_EQ(withTime.find("January"), std::string::npos) << withTime;
    // Cuts the time off at the first comma after the year. With a text such as "Jan 1, 2026, 3:00
    // PM", a search from the start would stop at the comma after the day and leave "Jan 1".
    EXPECT_EQ(evidenceDate(date, false), withTime.substr(0, withTime.find(',', withTime.find("2026"))));
    QLocale::setDefault(saved);
}

}  // namespace
}  // namespace app
