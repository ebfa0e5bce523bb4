// What the item sheet shows, as tables over a small built document, and the path list's steps with
// a fake volume look-up.

#include <gtest/gtest.h>

#include "app/core/Labels.h"
#include "app/item-sheet/ItemPathSteps.h"
#include "app/item-sheet/ItemSheetTexts.h"
#include "app/testing/TestKit.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/Catalogs.h"

namespace app {
namespace {

using Method = rules::RuleRemoval::Method;
using OfferKind = TrashOffer::Kind;

/// "/Users/bob": a command-removed cache, a Trash-removed cache, a managed item with instructions,
/// a loose file, a key folder, folders of one and of three children.
const ScanDocument& document() {
    // Built on the first call and kept for the whole run, so the tests share one tree. It is const
    // because a change made by one test would show in the others.
    static const ScanDocument made = [] {
        using namespace rules::testing;
        // The numbers are sizes in bytes and, where given, a modification time in seconds since
        // 1970. The sizes add up to 10,010,513 bytes, nearly all of it big.bin, which keeps
        // free.txt's share far below 1 % for the FileFacts test. A file added or resized here
        // shifts that share.
        node_model::DiskScan scan{
            buildTree("/Users/bob",
                      {file("cmd/x", 4000, 1'700'000'000), file("tr/y", 3000), file("man/z", 2000),
                       file("free.txt", 1000, 0), file(".ssh/config", 10), file("one/a/deep", 500), file("three/a", 1),
                       file("three/b", 1), file("three/c/d", 1), file("big.bin", 10'000'000, 1'700'000'000)}),
            {}};
        scan.info.rootPath = "/Users/bob";
        // The three rules differ in how their items are removed. Each has a file one level below
        // its folder, so a test can ask about the item itself (cmd) and about a part of it
        // (cmd/x).
        auto command = makeRule("cmd", {"~/cmd"}, rules::Rule::Safety::caveat, Method::command);
        command.removal.argv = std::vector<std::string>{"tool", "clean"};
        command.title = "Tool Cache";
        auto managed = makeRule("man", {"~/man"}, rules::Rule::Safety::review, Method::manual);
        managed.removal.instructions = "Remove it in the tool's settings.";
        // Relies on makeRule's defaults: the tests expect this rule to read "Safe" and to be
        // offered as a move to the Trash, so other defaults would break them.
        auto trash = makeRule("tr", {"~/tr"});
        // The two other rules get no short text, which the verdict box has to tell apart from
        // having no rule at all.
        trash.explanation.shortText = "Downloaded packages.";
        // 7 is the document's revision. PendingConfirmationOnlyForTheRevisionSeen asks with 7 and
        // with 6, so a change here has to be made there too.
        return ScanDocument::make(std::move(scan), makeMatcher({command, trash, managed}), 7, support::Date{});
    }();
    return made;
}

// An empty path means the scanned folder itself, which is why no slash is added then. A path that
// isn't in the tree records a failure with its name and yields the root, so the caller goes on
// with a usable id instead of reading an empty optional.
NodeID at(const std::string& relative) {
    auto node = document().scan.tree.nodeAtPath("/Users/bob" + (relative.empty() ? "" : "/" + relative));
    EXPECT_TRUE(node) << relative;
    return node.value_or(NodeID::root);
}

// Expected texts take their sizes from formatBytes in allocated mode, the mode the tests ask for.
// They check where a size stands in a sentence, not how bytes are written.
std::string sizeOf(const std::string& relative) {
    return formatBytes(document().scan.tree.size(at(relative), node_model::SizeMode::allocated));
}

// How the covering item is removed decides the verb, the button and the closing sentence: cmd
// reads "Clean up", "Clean Up" and can't be put back, where tr reads "Move", "Move to Trash" and
// can.
TEST(ItemSheetTexts, ConfirmationTexts) {
    // Spelled out, so that a change to the wording for safe items fails here. The sentence for cmd
    // is read from safetyExplanation instead and follows such a change.
    const std::string safe = "Safe: Its owner recreates it by itself when it needs it, and nothing you made is lost.";
    const std::string putBack = " You can put it back with Undo or from Cleanup History.";
    struct Case {
        const char* node;
        ConfirmationTexts expected;
    };
    const Case cases[] = {
        {"free.txt",
         {"Move \u201Cfree.txt\u201D to the Trash?",
          sizeOf("free.txt") + ". No rule explains it, so make sure you don't need it." + putBack, "Move to Trash"}},
        {"tr", {"Move \u201Ctr\u201D to the Trash?", sizeOf("tr") + ". " + safe + putBack, "Move to Trash"}},
        // A row's node: its own name and size, the covering item's safety.
        {"tr/y", {"Move \u201Cy\u201D to the Trash?", sizeOf("tr/y") + ". " + safe + putBack, "Move to Trash"}},
        {"cmd",
         {"Clean up \u201Ccmd\u201D?",
          sizeOf("cmd") + ". Usually safe: " + std::string(safetyExplanation(rules::Rule::Safety::caveat)) +
              " Its tool's own command removes it, and that can't be put back.",
          "Clean Up"}},
        {".ssh", {"Move \u201C.ssh\u201D to the Trash?", sizeOf(".ssh") + ". " + putBack, "Move to Trash"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(confirmationTexts(document(), at(c.node), node_model::SizeMode::allocated), c.expected) << c.node;
}

/// "/var/cache/apt/archives" of three downloaded packages, a lock file and a partial download;
/// "apt-get clean" removes the packages, all of them whichever one is chosen.
const ScanDocument& packagesDocument() {
    static const ScanDocument made = [] {
        using namespace rules::testing;
        // Sizes of different magnitude make a wrong total easy to tell: the three packages are
        // 321,000,000 bytes together, a.deb alone is 1,000,000. The lock and partial/x lie under
        // the same folder but don't end in .deb, so they must stay out of both count and total.
        node_model::DiskScan scan{
            buildTree("/var/cache/apt",
                      {file("archives/a.deb", 1'000'000), file("archives/b.deb", 20'000'000),
                       file("archives/c.deb", 300'000'000), file("archives/lock", 0), file("archives/partial/x", 7)}),
            {}};
        scan.info.rootPath = "/var/cache/apt";
        // The pattern matches files and not their folder, so each package is an item of its own
        // while one command removes them together. The sheet has to fold these items into a single
        // offer.
        auto apt = makeRule("apt", {"/var/cache/apt/archives/*.deb"}, rules::Rule::Safety::safe, Method::command);
        // The arguments are kept apart here and shown joined by a space, as "apt-get clean".
        apt.removal.argv = std::vector<std::string>{"apt-get", "clean"};
        apt.title = "Downloaded Debian packages";
        return ScanDocument::make(std::move(scan), makeMatcher({apt}), 1, support::Date{});
    }();
    return made;
}

TEST(ItemSheetTexts, ARootOnlyCommandIsOfferedOnceWithWhatItReallyFrees) {
    const auto& doc = packagesDocument();
    // Reads the optional without a check, so it fits only paths that packagesDocument holds.
    const auto node = [&](const std::string& relative) {
        return *doc.scan.tree.nodeAtPath("/var/cache/apt/" + relative);
    };
    const auto mode = node_model::SizeMode::allocated;
    // Summed from the three packages and not read from the folder, whose own size would also take
    // in the 7 bytes of partial/x.
    std::uint64_t all = 0;
    for (const char* name : {"a.deb", "b.deb", "c.deb"})
        all += doc.scan.tree.size(node(std::string("archives/") + name), mode);
    // Both answers of the check must give the same title, count and size. Only the part about the
    // administrator may differ: canRun false gives needsAdministrator true.
    for (const bool canRun : {false, true}) {
        // Ignores the step and gives a fixed answer, so the outcome doesn't depend on the rights
        // of the user who runs the tests.
        const CommandCheck check = [canRun](const cleanup::CleanupStep&) { return canRun; };
        const auto commands = sheetCommands(doc, node("archives"), mode, check);
        // One entry for three items is the point of the test. It is an ASSERT because reading
        // commands[0] from an empty vector would be undefined behaviour.
        ASSERT_EQ(commands.size(), 1u);
        const auto& command = commands[0];
        EXPECT_EQ(command.title, "Downloaded Debian packages");
        EXPECT_EQ(command.command, "apt-get clean");
        EXPECT_EQ(command.folder, "/var/cache/apt/archives");
        EXPECT_EQ(command.items, 3);
        EXPECT_EQ(command.bytes, all);
        EXPECT_EQ(command.needsAdministrator, !canRun);
        // Asked from one package's row: the same command and size, never the package's own.
        EXPECT_EQ(sheetCommand(doc, node("archives/a.deb"), mode, check), command);
        // With the offered command passed in, the title names the rule and the message counts 3
        // items, although the node is a single package.
        const auto texts = confirmationTexts(doc, node("archives/a.deb"), mode, command);
        EXPECT_EQ(texts.title, "Clean up \u201CDownloaded Debian packages\u201D?");
        EXPECT_EQ(texts.button, "Clean Up");
        // With a start position of 0, rfind can match only at the beginning, so a result of 0
        // means that the message starts with the total of all three packages.
        EXPECT_EQ(texts.message.rfind(formatBytes(all) + ". ", 0), 0u) << texts.message;
        EXPECT_NE(texts.message.find("\u201Capt-get clean\u201D removes all 3 of them in /var/cache/apt/archives, and "
                                     "that can't be put back."),
                  std::string::npos)
            << texts.message;
        // Both sides are booleans: with canRun true the word must be missing, with canRun false it
        // must be there.
        EXPECT_EQ(texts.message.find("administrator") != std::string::npos, !canRun) << texts.message;
        // The pending confirmation asks the same.
        EXPECT_EQ(pendingConfirmation(ItemSheetConfirming{node("archives/a.deb"), 1}, &doc, mode, check), texts);
    }
    // Nothing to offer where no command item lies.
    EXPECT_TRUE(sheetCommands(doc, node("archives/partial"), mode, {}).empty());
}

TEST(ItemSheetTexts, ACommandThatNeedsRightsSaysSo) {
    // The record of a finished move is filled in by hand, so no command runs. wasCommand makes the
    // sentence say "wasn't cleaned up", where a failed move to the Trash says "wasn't moved".
    ItemSheetMove move;
    move.name = "a.deb";
    move.wasCommand = true;
    move.problem = cleanup::CleanupProblem::commandFailed;
    // "Permission denied" in this output is what turns a plain commandFailed into the sentence
    // about an administrator's rights. The problem itself is the same in both halves of the test.
    move.commandOutput = "E: Could not open lock file /var/cache/apt/archives/lock - open (13: Permission denied)";
    const auto denied = moveResult(move);
    EXPECT_EQ(denied.label.title, "\u201Ca.deb\u201D wasn't cleaned up: it needs an administrator's rights.");
    EXPECT_NE(denied.help.find("administrator"), std::string::npos);
    // The same record with another output: with no phrase about rights in it, the line falls back
    // to the problem's general title.
    move.commandOutput = "E: Some other failure";
    EXPECT_EQ(moveResult(move).label.title, "\u201Ca.deb\u201D wasn't cleaned up: " +
                                                std::string(problemTitle(cleanup::CleanupProblem::commandFailed)) +
                                                ".");
    // Each phrase has to be enough by itself, whether it is the whole output or stands after a
    // prefix such as "E: ".
    for (const char* output : {"Permission denied", "E: are you root?", "must be root", "Operation not permitted"})
        EXPECT_TRUE(saysItNeedsRights(output)) << output;
    // The "E: " prefix alone must not count, as apt puts it before errors of other sorts too; the
    // user would be told to look for rights where a package is missing.
    EXPECT_FALSE(saysItNeedsRights("E: Unable to locate package"));
}

// A node id has a meaning only within its own tree, so an id kept from an older scan could name
// another item after a rescan. The revision stored with it must therefore equal the document's
// before any text is built: 7 passes, 6 gives nothing.
TEST(ItemSheetTexts, PendingConfirmationOnlyForTheRevisionSeen) {
    const auto mode = node_model::SizeMode::allocated;
    const auto node = at("free.txt");
    EXPECT_EQ(pendingConfirmation(ItemSheetConfirming{node, 7}, &document(), mode),
              confirmationTexts(document(), node, mode));
    EXPECT_FALSE(pendingConfirmation(ItemSheetConfirming{node, 6}, &document(), mode));
    // No document and no open question are ordinary states of the sheet, so both give an empty
    // result and not an error.
    EXPECT_FALSE(pendingConfirmation(ItemSheetConfirming{node, 7}, nullptr, mode));
    EXPECT_FALSE(pendingConfirmation(std::nullopt, &document(), mode));
    // The revision fits here, so only a check of the id's range can turn it down. The tree has far
    // fewer than 100,000 nodes, and reading past them has to be avoided.
    EXPECT_FALSE(pendingConfirmation(ItemSheetConfirming{NodeID(100'000), 7}, &document(), mode));
}

TEST(ItemSheetTexts, Subtitles) {
    // Only direct children count: "one" holds the folder a and nothing else, so it reads "1 item"
    // although deep lies further down. The two folders cover the singular and the plural.
    const std::pair<const char*, std::string> cases[] = {
        {"one/a/deep", sizeOf("one/a/deep") + " \u00B7 Document"},
        {"one", sizeOf("one") + " \u00B7 Folder \u00B7 1 item"},
        {"three", sizeOf("three") + " \u00B7 Folder \u00B7 3 items"},  // c/d is not counted
    };
    for (const auto& [node, expected] : cases)
        EXPECT_EQ(itemSheetSubtitle(document(), at(node), node_model::SizeMode::allocated), expected) << node;
}

TEST(ItemSheetTexts, ResultLine) {
    ItemSheetMove moved;
    // The byte E9 at the end of a string is not valid UTF-8. File names can hold such bytes, so
    // the shown text has to replace it: the expected lines have U+FFFD in its place.
    moved.name = "caf\xE9";
    moved.trashed = {cleanup::TrashedItem{}};
    moved.runID = "run";
    // Copies the moved record with its trashed item and run id, so isPutBack has to win over them.
    // Otherwise the line would say "Moved" once more and offer another put back.
    auto putBack = moved;
    putBack.isPutBack = true;
    // A command that ran leaves nothing in trashed. The result is a success, but with nothing to
    // put back.
    ItemSheetMove command;
    command.name = "cache";
    command.ranCommand = true;
    // A record with a name and no outcome must not read as a success. The three records copied
    // from it add one reason each, so each expected line shows that reason alone.
    ItemSheetMove nothing;
    nothing.name = "x";
    auto failed = nothing;
    failed.problem = cleanup::CleanupProblem::inUse;
    auto refused = nothing;
    refused.refusal = cleanup::CleanupPlan::Refusal::protected_;
    auto unlogged = nothing;
    unlogged.journalFailed = true;
    using K = MoveResult::Kind;
    // The last field is true for the plain move alone: that record has a trashed item and a run
    // id, and isn't itself a put back.
    const std::pair<ItemSheetMove, MoveResult> cases[] = {
        {putBack, {K::putBack, {"Put \u201Ccaf\uFFFD\u201D back.", "arrow.uturn.backward.circle"}, "", false}},
        {moved, {K::moved, {"Moved \u201Ccaf\uFFFD\u201D to the Trash.", "trash"}, "", true}},
        {command, {K::cleanedUp, {"Cleaned up \u201Ccache\u201D.", "trash"}, "", false}},
        {nothing,
         {K::notMoved,
          {"\u201Cx\u201D wasn't moved: nothing to move.", "exclamationmark.triangle", Tone::orange},
          "",
          false}},
        {failed,
         {K::notMoved,
          {"\u201Cx\u201D wasn't moved: " + std::string(problemTitle(cleanup::CleanupProblem::inUse)) + ".",
           "exclamationmark.triangle", Tone::orange},
          std::string(problemDetail(cleanup::CleanupProblem::inUse)),
          false}},
        {refused,
         {K::notMoved,
          {"\u201Cx\u201D wasn't moved: the app never removes it.", "exclamationmark.triangle", Tone::orange},
          std::string(refusalDetail(cleanup::CleanupPlan::Refusal::protected_)),
          false}},
        {unlogged,
         {K::notMoved,
          {"\u201Cx\u201D wasn't moved: its log couldn't be written.", "exclamationmark.triangle", Tone::orange},
          "Every move is logged so that it can be put back. The log couldn't be written, so nothing was moved.",
          false}},
    };
    for (const auto& [move, expected] : cases) EXPECT_EQ(moveResult(move), expected) << expected.label.title;
}

TEST(ItemSheetTexts, VerdictBoxByOffer) {
    struct Case {
        const char* node;
        OfferKind offer;
        std::string label;
        std::string detail;
        std::optional<std::string> explanation;
    };
    const std::string safe(safetyExplanation(rules::Rule::Safety::safe));
    // The explanation has two empty forms. It is nullopt where no rule's item covers the node, as
    // for free.txt, and an empty string where a rule covers it but has no short text, as for
    // cmd/x. The rows tr and tr/y share a rule, yet only the item's own node gets the rule offer;
    // the file inside it is a chosen one, and its detail names the item it lies in.
    const Case cases[] = {
        {"", OfferKind::protected_, "Protected", "It's the folder this scan shows.", std::nullopt},
        {".ssh", OfferKind::protected_, "Protected",
         "The system, your own folders, synced folders, keys and settings are never moved from here.", std::nullopt},
        {"free.txt", OfferKind::chosen, "Not explained",
         "No rule explains it. You can still move it to the Trash if you're sure you don't need it.", std::nullopt},
        {"tr", OfferKind::rule, "Safe", safe, "Downloaded packages."},
        {"tr/y", OfferKind::chosen, "Safe", "Inside ~/tr: " + safe, "Downloaded packages."},
        {"cmd/x", OfferKind::wholeItemOnly, "Usually safe",
         "It's part of Tool Cache, which its tool's own command removes as a whole.", ""},
        {"man/z", OfferKind::managed, "Review first", "Remove it in the tool's settings.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const auto offer = TrashOffer::of(at(c.node), document());
        // The box is built from this offer, so a wrong kind would make the mismatches after it
        // mere echoes. The ASSERT ends the whole test, which leaves the later rows unchecked.
        ASSERT_EQ(offer.kind, c.offer);
        const auto box = verdictBoxContent(document(), at(c.node), offer);
        EXPECT_EQ(verdictLabel(box.verdict).title, c.label);
        EXPECT_EQ(box.detail, c.detail);
        EXPECT_EQ(box.explanation, c.explanation);
    }
}

/// A disk laid out as this machine's, analysed with the shipped catalog: items of each kind of rule,
/// by safety and by whether its owner makes them again.
const ScanDocument& kindsDocument() {
    static const ScanDocument made = [] {
        using namespace rules::testing;
        // The paths have no leading slash because they are relative to the root "/". A file often
        // serves only to bring its folders into the tree: the wheel makes /home/u/.cache/pip
        // exist, and that folder is the item.
        node_model::DiskScan scan{buildTree("/", {file("var/cache/apt/archives/curl_8.5.0_amd64.deb", 400'000),
                                                  file("var/cache/apt/archives/partial/x", 7), file("swapfile", 2000),
                                                  file("home/u/.rustup/toolchains/stable-x86_64/lib/librustc.so", 7000),
                                                  file("home/u/.cache/pip/http-v2/a/wheel", 3000),
                                                  file("home/u/.cache/huggingface/hub/models--a--b/blobs/x", 9000),
                                                  file("home/u/Downloads/tool_1.0_amd64.deb", 5000),
                                                  file("home/u/Downloads/photos.zip", 6000),
                                                  file("home/u/.local/share/Trash/files/old.txt", 100)}),
                                  {}};
        scan.info.rootPath = "/";
        // The home given here has to be the /home/u of the tree above, since the catalog's rules
        // for a home folder are resolved against it. With another one the Downloads, cache and
        // Trash rows would lose their rules.
        rules::RuleMatcher matcher(testing::realCatalog(), rules::PathContext("/", "/home/u"),
                                   rules::Denylist::builtIn(), support::Date{});
        return ScanDocument::make(std::move(scan), matcher, 1, support::Date{});
    }();
    return made;
}

/// The verdict box and the confirmation say what the item's rule says of it: a package cache or a
/// toolchain to review is made again, not "your own data"; an installer in Downloads or the Trash,
/// usually safe, is not said to be recreated.
TEST(ItemSheetTexts, HeadingsFollowTheRuleAndItsSafety) {
    // Two facts choose among the five sentences: the safety, and whether the item is made again.
    // To review gives remade or ownData, usually safe gives download or seldomNeeded, and safe
    // gives recreated.
    const std::string remade =
        "It can be made or downloaded again, but what uses it needs it until then. Decide item by item.";
    const std::string seldomNeeded = "Nothing makes it again by itself, but it's seldom needed once it's done its job.";
    const std::string ownData = "It's your own data, or hard to recreate. Decide item by item.";
    const std::string recreated = "Its owner recreates it by itself when it needs it, and nothing you made is lost.";
    const std::string download = "It can be recreated, but it takes a download, a reinstall or the tool's own command.";
    // The closest item decides. The folder /var/cache/apt/archives lies in the item
    // /var/cache/apt, hence "Inside" and "Review first", while the .deb in that folder is an item
    // of the package rule and reads "Safe".
    const struct {
        const char* path;
        const char* rule;  ///< of the item that covers it
        const char* label;
        std::string detail;
    } cases[] = {
        {"/var/cache/apt/archives", "system-data.caches.linux-var-cache", "Review first",
         "Inside /var/cache/apt: " + remade},
        {"/var/cache/apt", "system-data.caches.linux-var-cache", "Review first", remade},
        {"/var/cache/apt/archives/curl_8.5.0_amd64.deb", "system-data.apt.package-archives", "Safe", recreated},
        {"/home/u/.cache/pip", "developer.pip.cache", "Safe", recreated},
        {"/home/u/.cache/huggingface/hub", "ai-models.huggingface.hub-cache", "Usually safe", download},
        {"/home/u/.rustup/toolchains/stable-x86_64", "developer.rustup.toolchains", "Review first", remade},
        {"/home/u/Downloads/tool_1.0_amd64.deb", "downloads.folder.installers", "Usually safe", seldomNeeded},
        {"/home/u/Downloads/photos.zip", "downloads.folder.archives", "Review first", ownData},
        // Removed by hand: the box says how; the confirmation still says what it is.
        {"/home/u/.local/share/Trash/files", "other.trash.home", "Usually safe", "Empty the Trash."},
        {"/swapfile", "system-data.swap", "Managed by the system",
         "The system or its owner manages it. It's never moved to the Trash."},
    };
    const auto& doc = kindsDocument();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto node = doc.scan.tree.nodeAtPath(c.path);
        ASSERT_TRUE(node);
        const auto covering = doc.itemContaining(*node);
        // The index is used as a subscript next, so a path that no item covers has to stop the
        // test here.
        ASSERT_TRUE(covering);
        const rules::Rule& rule = doc.analysis.items()[static_cast<std::size_t>(*covering)].rule;
        EXPECT_EQ(rule.id, c.rule);
        const auto box = verdictBoxContent(doc, *node, TrashOffer::of(*node, doc));
        EXPECT_EQ(verdictLabel(box.verdict).title, c.label);
        EXPECT_EQ(box.detail, c.detail);
        // What the rule says of its items holds in every sentence about them.
        const std::string sentence(safetyExplanation(rule));
        // Asked for every row, also for the swap file, which the box says is never moved:
        // confirmationTexts takes no offer, so its wording has to be right for whatever node it
        // gets.
        const std::string confirmation = confirmationTexts(doc, *node, node_model::SizeMode::allocated).message;
        for (const std::string& text : {sentence, confirmation}) {
            // An item that is made again may not be called the user's own data, and any other may
            // not be said to come back. For photos.zip each of the three claims is searched for in
            // both texts, and a single hit fails.
            if (rule.regenerable) {
                EXPECT_EQ(text.find("your own data"), std::string::npos) << text;
            } else {
                for (const char* claim : {"recreates it", "can be recreated", "made or downloaded again"})
                    EXPECT_EQ(text.find(claim), std::string::npos) << text;
            }
        }
        // The size comes first in the message, so the pair is searched for and not expected at the
        // start. For pip it begins "Safe: Its owner recreates it".
        EXPECT_NE(confirmation.find(std::string(safetyTitle(rule.safety)) + ": " + sentence), std::string::npos)
            << confirmation;
    }
}

TEST(ItemSheetTexts, ActionsRowAndRowCells) {
    using A = ItemAction::Kind;
    // Reduces the actions to kind and title, so that a whole row is compared at once, order
    // included. A disabled action is marked " (off)", which keeps it apart from one that is
    // missing.
    auto kinds = [](const std::vector<ItemAction>& actions) {
        std::vector<std::pair<A, std::string>> out;
        for (const auto& a : actions) out.emplace_back(a.kind, a.title + (a.enabled ? "" : " (off)"));
        return out;
    };
    using Row = std::vector<std::pair<A, std::string>>;
    struct Case {
        const char* node;
        bool busy;
        Row expected;
    };
    // Busy turns off only the action that asks: free.txt keeps its other two, and cmd/x, which has
    // none of its own to ask with, keeps all three. The scanned folder is protected, so its row
    // starts with "Show in Files".
    const Case cases[] = {
        {"", false, {{A::reveal, "Show in Files"}, {A::preview, "Preview"}}},
        {"free.txt", false, {{A::ask, "Move to Trash\u2026"}, {A::reveal, "Show in Files"}, {A::preview, "Preview"}}},
        {"free.txt",
         true,
         {{A::ask, "Move to Trash\u2026 (off)"}, {A::reveal, "Show in Files"}, {A::preview, "Preview"}}},
        {"cmd",
         false,
         {{A::ask, "Clean Up\u2026"},
          {A::reveal, "Show in Files"},
          {A::preview, "Preview"},
          {A::showInMap, "Show in Map"}}},
        {"cmd/x", true, {{A::showItem, "Show cmd"}, {A::reveal, "Show in Files"}, {A::preview, "Preview"}}},
        {"man", false, {{A::reveal, "Show in Files"}, {A::preview, "Preview"}, {A::showInMap, "Show in Map"}}},
    };
    for (const auto& c : cases) {
        const auto node = at(c.node);
        const auto offer = TrashOffer::of(node, document());
        const bool command = c.node == std::string("cmd");
        EXPECT_EQ(kinds(itemActions(document(), node, offer, c.busy, command)), c.expected) << c.node << c.busy;
    }
    // "Show <item>" goes to the item's own node.
    const auto show = itemActions(document(), at("cmd/x"), TrashOffer::of(at("cmd/x"), document()), false, false);
    // The action that leads to the item comes first for a part of one, as the cmd/x row above
    // shows, so front() is the one to look at.
    EXPECT_EQ(show.front().node, at("cmd"));

    struct CellCase {
        TrashOffer offer;
        bool busy;
        bool command;
        RowCell expected;
    };
    // The first flag of an expected cell is true where the row can be acted on, and the last turns
    // false when such a row is busy. The other rows keep it true even while busy, as wholeItemOnly
    // does. The index 0 isn't looked up anywhere, since rowCell gets no document.
    const CellCase cells[] = {
        {TrashOffer::chosen(), false, false, {true, "Move to Trash", "Moves it to the Trash, after asking", true}},
        {TrashOffer::rule(0), true, false, {true, "Move to Trash", "Moves it to the Trash, after asking", false}},
        {TrashOffer::rule(0), false, true, {true, "Clean Up", "Runs its tool's own command, after asking", true}},
        {TrashOffer::wholeItemOnly(0),
         true,
         false,
         {false, "By its tool", "Its tool's own command removes the whole item it's part of", true}},
        {TrashOffer::managed(), false, false, {false, "Managed", "Its owner or the system manages it", true}},
        {TrashOffer::protectedPlace(), true, false, {false, "Protected", "Never moved from here", true}},
    };
    for (const auto& c : cells) EXPECT_EQ(rowCell(c.offer, c.busy, c.command), c.expected) << c.expected.title;
    // A row whose command removes its neighbours too only says so: the command is offered once.
    EXPECT_EQ(rowCell(TrashOffer::rule(0), false, true, true),
              (RowCell{false, "By its command", "One command removes all of these together: see above", true}));

    // Nothing left out gives an empty text and not "0 smaller items". One and two cover the
    // singular and the plural.
    EXPECT_EQ(notShownText(0), "");
    EXPECT_EQ(notShownText(1), "1 smaller item not shown");
    EXPECT_EQ(notShownText(2), "2 smaller items not shown");
}

TEST(ItemSheetTexts, FileFacts) {
    auto titles = [](const std::vector<FactRow>& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(row.title);
        return out;
    };
    // Equal sizes: no "File size"; time 0: no "Modified".
    const auto loose = fileFacts(document(), at("free.txt"));
    EXPECT_EQ(titles(loose), (std::vector<std::string>{"On disk", "Share of the scan"}));
    EXPECT_EQ(loose[0].value, sizeOf("free.txt"));
    // A share below 1 % reads with one fraction digit, and carries the bar's value.
    const double share =
        1000.0 / static_cast<double>(document().scan.tree.size(NodeID::root, node_model::SizeMode::allocated));
    // The share is 1000 / 10,010,513, about 0.0001 or 0.01 %. This ASSERT guards the premise: if
    // the tree shrank until the share reached 1 %, looking for a decimal point below would no
    // longer prove anything.
    ASSERT_LT(share, 0.01);
    EXPECT_EQ(loose[1].value, formatShare(share));
    EXPECT_NE(loose[1].value.find('.'), std::string::npos);
    EXPECT_DOUBLE_EQ(*loose[1].share, share);
    const auto big = fileFacts(document(), at("big.bin"));
    EXPECT_EQ(titles(big), (std::vector<std::string>{"On disk", "Share of the scan", "Modified"}));
    // 1,700,000,000 seconds after 1970 fall in November 2023, far from either end of the year, so
    // the year holds in every time zone. The rest of the text depends on the date format and isn't
    // checked.
    EXPECT_NE(big[2].value.find("2023"), std::string::npos) << big[2].value;
}

// ---- path steps ----

/// A tree at `root` holding "a/b/file".
ScanDocument treeAt(const std::string& root, const std::string& relative = "a/b/file") {
    using namespace rules::testing;
    node_model::DiskScan scan{buildTree(root, {file(relative, 100)}), {}};
    scan.info.rootPath = root;
    // The rule points outside the tree, so no item covers a node here and the steps depend on the
    // paths and the volume look-up alone.
    return ScanDocument::make(std::move(scan), makeMatcher({makeRule("unused", {"/nowhere"})}), 1, support::Date{});
}

VolumeLookup fakeVolumes(std::optional<std::string> mount, std::string label = "Data") {
    // The first function gives the same mount point for whatever path it is asked about, the
    // second gives that point's label. For another point the label is empty, so a step reads
    // "Data" only if the right mount point was looked up.
    return {[mount](const std::string&) { return mount; },
            [mount, label](const std::string& point) { return mount && point == *mount ? label : std::string(); }};
}

// A step cut down to what the tables compare. The node becomes a yes or no, since ids would tie
// the tables to the tree's numbering; size and folder flag have a test of their own.
struct StepRow {
    std::string id;
    std::string name;
    std::int64_t depth;
    bool inScan;
    friend bool operator==(const StepRow&, const StepRow&) = default;
};
// GoogleTest prints the rows through this operator, which it finds because it stands in StepRow's
// namespace. Without it a mismatch would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const StepRow& r) {
    return out << r.id << "|" << r.name << "|" << r.depth << "|" << r.inScan;
}

std::vector<StepRow> rowsOf(const ScanDocument& doc, const std::string& path, const VolumeLookup& volumes) {
    const auto node = doc.scan.tree.nodeAtPath(path);
    EXPECT_TRUE(node) << path;
    std::vector<StepRow> rows;
    for (const auto& step : itemPathSteps(node.value_or(NodeID::root), doc, node_model::SizeMode::allocated, volumes))
        rows.push_back({step.id, step.name, step.depth, step.node.has_value()});
    return rows;
}

// The sheet's texts come from the catalog in the item sheet's context, a rule's title, explanation
// and removal instructions in the rules catalog's context, and names as they are.
TEST(ItemSheetTexts, EachShownTextComesFromTheCatalogInItsContext) {
    // Has to stay in scope until the last text is built. Meanwhile a text from the catalog comes
    // back with its context in brackets, so one that went round the catalog stands out by having
    // none.
    const support::testing::TaggingCatalog tagged;
    const auto box = [](const char* node) {
        return verdictBoxContent(document(), at(node), TrashOffer::of(at(node), document()));
    };
    ItemSheetMove nothing;
    nothing.name = "x";
    const auto& packages = packagesDocument();
    const auto commands = sheetCommands(packages, *packages.scan.tree.nodeAtPath("/var/cache/apt/archives"),
                                        node_model::SizeMode::allocated, {});
    ASSERT_EQ(commands.size(), 1u);
    const auto confirmation = confirmationTexts(document(), at("free.txt"), node_model::SizeMode::allocated);
    const auto actions = itemActions(document(), at("cmd/x"), TrashOffer::of(at("cmd/x"), document()), false, false);

    // Two marks in one text mean two look-ups: for cmd/x the rule's title is looked up under Rules
    // and then put into the sheet's sentence. In "Show cmd" the name cmd has no mark of its own,
    // as a file name must not be translated.
    const struct {
        const char* name;
        std::string shown;
        std::string expected;
    } cases[] = {
        {"confirmation", confirmation.title, "[ItemSheet] Move \u201Cfree.txt\u201D to the Trash?"},
        {"confirmation button", confirmation.button, "[ItemSheet] Move to Trash"},
        {"subtitle", itemSheetSubtitle(document(), at("one"), node_model::SizeMode::allocated),
         "[ItemSheet] " + sizeOf("one") + " \u00B7 [ItemSheet] Folder \u00B7 1 item"},
        {"rule explanation", box("tr").explanation.value_or(""), "[Rules] Downloaded packages."},
        {"part of an item", box("cmd/x").detail,
         "[ItemSheet] It's part of [Rules] Tool Cache, which its tool's own command removes as a whole."},
        {"removal instructions", box("man/z").detail, "[Rules] Remove it in the tool's settings."},
        {"verdict", verdictLabel(box("free.txt").verdict).title, "[ItemSheet] Not explained"},
        {"show the item", actions.front().title, "[ItemSheet] Show cmd"},
        {"row cell", rowCell(TrashOffer::managed(), false, false).title, "[ItemSheet] Managed"},
        {"not shown", notShownText(2), "[ItemSheet] 2 smaller items not shown"},
        {"fact", fileFacts(document(), at("free.txt")).front().title, "[ItemSheet] On disk"},
        {"result line", moveResult(nothing).label.title, "[ItemSheet] \u201Cx\u201D wasn't moved: nothing to move."},
        {"command title", commands[0].title, "[Rules] Downloaded Debian packages"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected) << c.name;
}

TEST(ItemPathSteps, FromTheVolumeDownToTheItem) {
    struct Case {
        const char* name;
        std::string root;
        std::string item;
        std::optional<std::string> mount;
        std::vector<StepRow> expected;
    };
    // The steps start at the mount point above the scanned root, and the depth counts from there.
    // For /home/example on "/", the steps "/" and "/home" have depths 0 and 1 and no node; the
    // scanned root follows at depth 2 with the first node. If the root is itself the mount point,
    // as in the first case, its step takes the volume's label and is in the scan.
    const Case cases[] = {
        {"a scan of /",
         "/",
         "/a/b/file",
         "/",
         {{"/", "Data", 0, true}, {"/a", "a", 1, true}, {"/a/b", "b", 2, true}, {"/a/b/file", "file", 3, true}}},
        {"the home example",
         "/home/example",
         "/home/example/a/b/file",
         "/",
         {{"/", "Data", 0, false},
          {"/home", "home", 1, false},
          {"/home/example", "example", 2, true},
          {"/home/example/a", "a", 3, true},
          {"/home/example/a/b", "b", 4, true},
          {"/home/example/a/b/file", "file", 5, true}}},
        {"a root on another volume",
         "/media/usb/photos",
         "/media/usb/photos/a/b/file",
         "/media/usb",
         {{"/media/usb", "Data", 0, false},
          {"/media/usb/photos", "photos", 1, true},
          {"/media/usb/photos/a", "a", 2, true},
          {"/media/usb/photos/a/b", "b", 3, true},
          {"/media/usb/photos/a/b/file", "file", 4, true}}},
        {"an unknown volume",
         "/srv/x",
         "/srv/x/a/b/file",
         std::nullopt,
         {{"/", "/", 0, false},
          {"/srv", "srv", 1, false},
          {"/srv/x", "x", 2, true},
          {"/srv/x/a", "a", 3, true},
          {"/srv/x/a/b", "b", 4, true},
          {"/srv/x/a/b/file", "file", 5, true}}},
        {"a relative root ends",
         "work/x",
         "work/x/a/b/file",
         std::nullopt,
         {{"work", "work", 0, false},
          {"work/x", "x", 1, true},
          {"work/x/a", "a", 2, true},
          {"work/x/a/b", "b", 3, true},
          {"work/x/a/b/file", "file", 4, true}}},
        {"a mount point that is not among the parents ends at /",
         "/data/x",
         "/data/x/a/b/file",
         "/elsewhere",
         {{"/", "/", 0, false},
          {"/data", "data", 1, false},
          {"/data/x", "x", 2, true},
          {"/data/x/a", "a", 3, true},
          {"/data/x/a/b", "b", 4, true},
          {"/data/x/a/b/file", "file", 5, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = treeAt(c.root);
        // Without a usable mount point the steps must still end somewhere. An absolute root ends
        // at "/", which is then its own name, and the relative "work/x" ends at "work", above
        // which there is no parent. In the last case "/elsewhere" does have a label, but it must
        // not show.
        EXPECT_EQ(rowsOf(doc, c.item, fakeVolumes(c.mount)), c.expected);
    }
}

TEST(ItemPathSteps, EmptyRootPathsEndAndSizesAndKindsAreTheNodes) {
    // An empty root path has no parent to walk to.
    const auto empty = treeAt("", "f");
    const auto steps = itemPathSteps(NodeID::root, empty, node_model::SizeMode::allocated, fakeVolumes(std::nullopt));
    // Even without a path the scanned root has to give a step of its own, and back() below needs
    // one to read.
    ASSERT_FALSE(steps.empty());
    EXPECT_TRUE(steps.back().node);

    const auto doc = treeAt("/home/example");
    const auto file = *doc.scan.tree.nodeAtPath("/home/example/a/b/file");
    const auto rows = itemPathSteps(file, doc, node_model::SizeMode::allocated, fakeVolumes("/"));
    // This is "/home", above the scanned folder. The scan saw only a part of it, so it can't give
    // a size, yet a parent of a folder is known to be a folder.
    EXPECT_FALSE(rows[1].size);
    EXPECT_TRUE(rows[1].isFolder);
    EXPECT_EQ(rows.back().size, 100u);
    EXPECT_FALSE(rows.back().isFolder);
    EXPECT_EQ(rows.back().node, file);
}

TEST(ItemPathSteps, DeepPathsKeepTheIndentOfLevelSixteen) {
    std::string relative;
    // Makes "d0/d1/" and so on to "d19/", with a slash at the end, so the file name can be
    // appended as it is.
    for (int i = 0; i < 20; ++i) relative += "d" + std::to_string(i) + "/";
    const auto doc = treeAt("/r", relative + "file");
    const auto file = *doc.scan.tree.nodeAtPath("/r/" + relative + "file");
    const auto rows = itemPathSteps(file, doc, node_model::SizeMode::allocated, fakeVolumes("/"));
    // "/", "/r", twenty folders and the file make 23 steps, which puts the file at depth 22.
    ASSERT_EQ(rows.size(), 23u);
    EXPECT_EQ(rows.back().depth, 22);
    // A level takes 14 until 16 * 14 = 224. Depth 17 would need 238 and depth 22 would need 308,
    // but both stay at 224, so deep rows keep room for their names. A depth of -1 gives 0 and not
    // a negative indent.
    const std::pair<std::int64_t, int> indents[] = {{0, 0}, {1, 14}, {16, 224}, {17, 224}, {22, 224}, {-1, 0}};
    for (const auto& [depth, indent] : indents) EXPECT_EQ(pathStepIndent(depth), indent) << depth;
}

}  // namespace
}  // namespace app
