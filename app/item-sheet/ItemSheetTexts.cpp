/*
 * Works out the words and choices of the item sheet as plain values, without widgets: labels,
 * confirmation questions, buttons, row cells, facts and the result of a move. Most functions read
 * a scan document and a node, and the TrashOffer for that node decides which branch they take. For
 * items that a tool's command removes, a SheetCommand is first measured by planning the cleanup of
 * that one item, and the confirmation is then worded from it. The offer's index and the node ids
 * are valid only for the document they came from. Nothing here changes the document or runs a
 * command.
 */
#include "app/item-sheet/ItemSheetTexts.h"

#include <algorithm>
#include <cctype>

#include "app/core/EvidenceDate.h"
#include "app/core/Labels.h"
#include "app/core/NodeDetails.h"
#include "cleanup/CleanupPlanner.h"
#include "cleanup/Preflight.h"
#include "cleanup/values/StoredText.h"
#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {

using support::trFormat;
using support::trText;

namespace {

// Takes the bare index and answers false for one out of range, so a caller may ask before it knows
// whether the index names an item. The sign is tested before the cast to an unsigned size.
bool removesByCommand(const ScanDocument& document, std::int64_t index) {
    const auto& items = document.analysis.items();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return false;
    return items[static_cast<std::size_t>(index)].rule->removal.method == rules::RuleRemoval::Method::command;
}

std::string safetySentence(const rules::Rule& rule) {
    return trFormat("ItemSheet", "{0}: {1}")(safetyTitle(rule.safety), safetyExplanation(rule));
}

// Joins the arguments with single spaces, {"apt-get", "clean"} becoming "apt-get clean". The
// result is text for the reader; comparisons use the argument list itself.
std::string joinedArguments(const std::vector<std::string>& argv) {
    std::string joined;
    for (const auto& argument : argv) joined += (joined.empty() ? "" : " ") + argument;
    return joined;
}

/// The command of one removable command item, measured as the cleanup plan runs it.
std::optional<SheetCommand> commandOfItem(const ScanDocument& document, std::int64_t index, SizeMode mode,
                                          const CommandCheck& canRun) {
    const auto& items = document.analysis.items();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return std::nullopt;
    const auto& item = items[static_cast<std::size_t>(index)];
    const rules::Rule& rule = item.rule.get();
    // All three must hold: the item may be removed, its rule does so by a command, and the rule
    // says which. The argv is dereferenced further down on the strength of this test.
    if (!item.isRemovable || rule.removal.method != rules::RuleRemoval::Method::command || !rule.removal.argv)
        return std::nullopt;
    // A plan for just this item, with nothing else chosen, so that the folder, the sizes and the
    // rights shown come from the same planner as the real cleanup. An empty plan, or one that
    // starts with something other than a command, means there is no command to offer.
    const std::int64_t chosen[] = {index};
    auto plan = cleanup::CleanupPlanner::plan(chosen, {}, {}, document.analysis, document.scan.tree, document.matcher);
    if (plan.steps.empty() || !plan.steps.front().isCommand()) return std::nullopt;
    const auto& step = plan.steps.front();
    SheetCommand command;
    command.node = item.node;
    command.index = index;
    command.title = support::translated("Rules", rule.title);
    command.command = joinedArguments(*rule.removal.argv);
    // The folder the command empties may be wider than the item itself; without a separate measure
    // path it is the item's own path.
    command.folder = document.matcher.context().abbreviate(step.measurePath.value_or(step.path));
    // The size of what the step removes, which may be more than the size of the item the sheet
    // shows.
    command.bytes = step.sizes.value(mode);
    // The items it removes: those of its rule and command in the folder it empties.
    if (step.measurePath && *step.measurePath != step.path) {
        // The closing slash keeps a sibling such as "archives-old" from matching "archives". The
        // search for a further slash lets in direct children only: "archives/a.deb" counts,
        // "archives/partial/b.deb" doesn't.
        const std::string prefix = *step.measurePath + "/";
        for (const auto& other : items)
            if (&other.rule.get() == &rule ||
                (other.rule->id == rule.id && other.rule->removal.argv == rule.removal.argv))
                if (other.path.starts_with(prefix) && other.path.find('/', prefix.size()) == std::string::npos)
                    ++command.items;
    }
    // Without a wider folder nothing was counted, and the command still removes the item itself.
    command.items = std::max<std::int64_t>(command.items, 1);
    // A caller may pass its own check; an empty function falls back to asking the preflight about
    // the current user.
    const bool canRunAlone = canRun ? canRun(step) : cleanup::Preflight::userCanRunCommand(step);
    command.needsAdministrator = !canRunAlone;
    return command;
}

}  // namespace

// File names are bytes that needn't be valid UTF-8. They are repaired only for showing; paths used
// to find a file must keep their original bytes.
std::string shownName(const std::string& bytes) {
    return support::repairedUTF8(bytes);
}

// The command that would remove this very node, or nothing when its offer isn't a rule's or the
// rule doesn't work by a command.
std::optional<SheetCommand> sheetCommand(const ScanDocument& document, NodeID node, SizeMode mode,
                                         const CommandCheck& canRun) {
    const auto offer = TrashOffer::of(node, document);
    if (offer.kind != TrashOffer::Kind::rule) return std::nullopt;
    return commandOfItem(document, offer.index, mode, canRun);
}

// A node with a command of its own gives just that one. Otherwise a folder gives the commands of
// its direct children, each rule once; deeper levels aren't searched, and a file gives an empty
// list.
std::vector<SheetCommand> sheetCommands(const ScanDocument& document, NodeID node, SizeMode mode,
                                        const CommandCheck& canRun) {
    std::vector<SheetCommand> commands;
    if (auto own = sheetCommand(document, node, mode, canRun)) {
        commands.push_back(std::move(*own));
        return commands;
    }
    const auto& tree = document.scan.tree;
    if (tree.kind(node) != node_model::NodeKind::directory) return commands;
    const auto& items = document.analysis.items();
    // One command per rule and command: the first item of each stands for all of them.
    std::vector<const rules::Rule*> seen;
    for (const NodeID child : tree.children(node)) {
        // Children that no rule matched have no entry and are passed over.
        const auto found = document.index.itemByNode.find(child);
        if (found == document.index.itemByNode.end()) continue;
        const auto& item = items[static_cast<std::size_t>(found->second)];
        const rules::Rule* rule = &item.rule.get();
        if (rule->removal.method != rules::RuleRemoval::Method::command) continue;
        if (std::find(seen.begin(), seen.end(), rule) != seen.end()) continue;
        // An item can match a rule and still not be offered for removal, for instance when it is
        // protected; its command mustn't be offered either.
        if (TrashOffer::of(child, document).kind != TrashOffer::Kind::rule) continue;
        seen.push_back(rule);
        if (auto command = commandOfItem(document, found->second, mode, canRun))
            commands.push_back(std::move(*command));
    }
    return commands;
}

// Words the question asked before a removal. There are three forms: a command whose details are
// known, a command without them, and a move to the Trash. Only the last promises that the item can
// be put back, so the order of the tests matters.
ConfirmationTexts confirmationTexts(const ScanDocument& document, NodeID node, SizeMode mode,
                                    const std::optional<SheetCommand>& command) {
    const auto& tree = document.scan.tree;
    const std::string name = tree.name(node);
    // For a command the question names all that it frees, which can be more than the node's own
    // size.
    const std::string size = formatBytes(command ? command->bytes : tree.size(node, mode));
    const auto offer = TrashOffer::of(node, document);

    std::string detail;
    if (offer.kind != TrashOffer::Kind::protected_) {
        // The nearest explanation may belong to an item around the node, not to the node itself,
        // so the covering item is looked up here.
        if (auto covering = document.itemContaining(node))
            detail = safetySentence(document.analysis.items()[static_cast<std::size_t>(*covering)].rule);
        else
            detail = trText("ItemSheet", "No rule explains it, so make sure you don't need it.");
    }
    if (offer.kind == TrashOffer::Kind::rule && removesByCommand(document, offer.index)) {
        // No command was measured for this item: the text still warns that it can't be undone, but
        // names neither the command nor the folder.
        if (!command)
            return {trFormat("ItemSheet", "Clean up \u201C{0}\u201D?")(shownName(name)),
                    trFormat("ItemSheet", "{0}. {1} Its tool's own command removes it, and that can't be put back.")(
                        size, detail),
                    trText("ItemSheet", "Clean Up")};
        // The command as it runs: all it removes, and who may run it. Each sentence is whole.
        std::string message = trFormat("ItemSheet", "{0}. {1}")(size, detail);
        // A command that takes more than the item asked about must say so. With 12 items the
        // sentence reads "removes all 12 of them in" and the folder; with one it just says that
        // the command removes it.
        if (command->items > 1)
            message += " " + trFormat("ItemSheet",
                                      "\u201C{0}\u201D removes all {1, plural, one {# of them} other {# of them}} in "
                                      "{2}, and that can't be put back.")(command->command, command->items,
                                                                          shownName(command->folder));
        else
            message += " " + trFormat("ItemSheet",
                                      "\u201C{0}\u201D removes it, and that can't be put back.")(command->command);
        if (command->needsAdministrator)
            message += " " + trText("ItemSheet",
                                    "It needs an administrator: you'll be asked for an administrator's password.");
        // With several items the question carries the rule's title, since the name of one file
        // would understate what goes.
        return {
            trFormat("ItemSheet", "Clean up \u201C{0}\u201D?")(shownName(command->items > 1 ? command->title : name)),
            message, trText("ItemSheet", "Clean Up")};
    }
    return {trFormat("ItemSheet", "Move \u201C{0}\u201D to the Trash?")(shownName(name)),
            trFormat("ItemSheet", "{0}. {1} You can put it back with Undo or from Cleanup History.")(size, detail),
            trText("ItemSheet", "Move to Trash")};
}

std::optional<ConfirmationTexts> pendingConfirmation(const std::optional<ItemSheetConfirming>& confirming,
                                                     const ScanDocument* document, SizeMode mode,
                                                     const CommandCheck& canRun) {
    // Node ids count only within one revision: after a new scan the same number may mean another
    // item, so a question left over from the old one is dropped. The bound on the id comes before
    // any lookup in the tree.
    if (!confirming || !document || confirming->revision != document->revision ||
        confirming->node.value >= document->scan.tree.count())
        return std::nullopt;
    // The command is measured again on each call, so the question follows the current size mode.
    return confirmationTexts(*document, confirming->node, mode,
                             sheetCommand(*document, confirming->node, mode, canRun));
}

std::string itemSheetSubtitle(const ScanDocument& document, NodeID node, SizeMode mode) {
    const auto& tree = document.scan.tree;
    const auto kind = tree.kind(node);
    const std::string size = formatBytes(tree.size(node, mode));
    // Counts the direct children only: a folder with three subfolders reads "3 items", whatever
    // lies inside them. Other kinds have no count.
    if (kind == node_model::NodeKind::directory)
        return trFormat("ItemSheet", "{0} \u00B7 {1} \u00B7 {2, plural, one {# item} other {# items}}")(
            size, itemKindText(tree.name(node), kind), static_cast<std::int64_t>(tree.children(node).size()));
    return trFormat("ItemSheet", "{0} \u00B7 {1}")(size, itemKindText(tree.name(node), kind));
}

// Gives each verdict its title, symbol and tone. The contents table and the verdict box both use
// it, so the same verdict looks the same in both places. Only a rule's verdict has a safety level
// to tell apart.
SymbolLabel verdictLabel(const ItemVerdict& verdict) {
    using Safety = rules::Rule::Safety;
    switch (verdict.kind) {
        case ItemVerdict::Kind::rule: {
            const std::string title(safetyTitle(verdict.safety));
            switch (verdict.safety) {
                case Safety::safe:
                    return {title, "checkmark.circle.fill", Tone::green};
                case Safety::caveat:
                    return {title, "info.circle.fill", Tone::blue};
                case Safety::review:
                    return {title, "hand.raised.fill", Tone::orange};
                case Safety::managed:
                    return {title, "gearshape.fill", Tone::secondary};
            }
            // For a safety value outside the enum the title is kept, without a symbol.
            return {title, "", Tone::secondary};
        }
        case ItemVerdict::Kind::unexplained:
            return {trText("ItemSheet", "Not explained"), "questionmark.circle", Tone::secondary};
        case ItemVerdict::Kind::protected_:
            return {trText("ItemSheet", "Protected"), "lock.fill", Tone::secondary};
    }
    return {};
}

// Puts together three parts: the verdict, a detail that depends on what is offered, and the rule's
// explanation if an item covers the node. The offer is passed in and must belong to this node and
// document, since its index is used without a check.
VerdictBoxContent verdictBoxContent(const ScanDocument& document, NodeID node, const TrashOffer& offer) {
    const NodeDetails details(document, node);
    VerdictBoxContent content;
    content.verdict = ItemVerdict::of(node, offer, document);
    if (details.item) {
        const auto& shortText = details.item->rule->explanation.shortText;
        // An empty text stays as it is instead of being looked up, and the box then hides its
        // line.
        content.explanation = shortText.empty() ? shortText : support::translated("Rules", shortText);
    }
    switch (offer.kind) {
        case TrashOffer::Kind::rule:
        case TrashOffer::Kind::chosen:
            // Three cases: no rule covers the node, the node is itself the rule's item, or it lies
            // inside one. In the last, the item's path comes first, so that the safety text isn't
            // taken for a statement about this file alone.
            if (!details.item)
                content.detail =
                    trText("ItemSheet",
                           "No rule explains it. You can still move it to the Trash if you're sure you don't need it.");
            else if (details.isItem)
                content.detail = safetyExplanation(details.item->rule);
            else
                content.detail = trFormat("ItemSheet", "Inside {0}: {1}")(shownName(details.item->logicalPath),
                                                                          safetyExplanation(details.item->rule));
            break;
        case TrashOffer::Kind::wholeItemOnly: {
            const auto& item = document.analysis.items()[static_cast<std::size_t>(offer.index)];
            content.detail =
                trFormat("ItemSheet", "It's part of {0}, which its tool's own command removes as a whole.")(
                    support::translated("Rules", item.rule->title));
            break;
        }
        case TrashOffer::Kind::managed:
            // The rule's own instructions tell more than the general sentence, so that one is used
            // only when there are none.
            if (details.item && details.item->rule->removal.instructions)
                content.detail = support::translated("Rules", *details.item->rule->removal.instructions);
            else
                content.detail =
                    trText("ItemSheet", "The system or its owner manages it. It's never moved to the Trash.");
            break;
        case TrashOffer::Kind::protected_:
            // The root is the scanned folder itself and gets a reason of its own; the long list of
            // protected places would mislead there.
            content.detail = node == NodeID::root ? trText("ItemSheet", "It's the folder this scan shows.")
                                                  : trText("ItemSheet",
                                                           "The system, your own folders, synced folders, keys and "
                                                           "settings are never moved from here.");
            break;
    }
    return content;
}

// Lists the buttons in the order they are shown, with the removal first if there is one. Busy
// switches off only that button: looking at the item in other ways stays possible during a scan or
// a move.
std::vector<ItemAction> itemActions(const ScanDocument& document, NodeID node, const TrashOffer& offer, bool busy,
                                    bool runsCommand) {
    using Kind = ItemAction::Kind;
    const auto& tree = document.scan.tree;
    std::vector<ItemAction> actions;
    switch (offer.kind) {
        case TrashOffer::Kind::rule:
        case TrashOffer::Kind::chosen:
            actions.push_back(
                {Kind::ask,
                 runsCommand ? trText("ItemSheet", "Clean Up\u2026") : trText("ItemSheet", "Move to Trash\u2026"),
                 trText("ItemSheet", "Asks before anything moves"), !busy, node});
            break;
        case TrashOffer::Kind::wholeItemOnly: {
            // The button leads to the whole item, so the action carries that item's node and not
            // the one on show.
            const NodeID itemNode = document.analysis.items()[static_cast<std::size_t>(offer.index)].node;
            actions.push_back({Kind::showItem, trFormat("ItemSheet", "Show {0}")(shownName(tree.name(itemNode))),
                               trText("ItemSheet", "Its tool's own command removes it as a whole, from there"), true,
                               itemNode});
            break;
        }
        case TrashOffer::Kind::managed:
        case TrashOffer::Kind::protected_:
            break;
    }
    actions.push_back({Kind::reveal, trText("ItemSheet", "Show in Files"), "", true, node});
    actions.push_back({Kind::preview, trText("ItemSheet", "Preview"), "", true, node});
    // Left out for files, which aren't folders to focus, and for the root.
    if (tree.kind(node) == node_model::NodeKind::directory && node != NodeID::root)
        actions.push_back({Kind::showInMap, trText("ItemSheet", "Show in Map"), "", true, node});
    return actions;
}

// The action cell of one table row: a button where the row can be removed by itself, otherwise a
// short text with the reason as its tooltip. The first value of each result says whether it is a
// button, the last whether it is enabled.
RowCell rowCell(const TrashOffer& offer, bool busy, bool runsCommand, bool sharedCommand) {
    switch (offer.kind) {
        case TrashOffer::Kind::rule:
            // Several rows share one command here, so a button in each would seem to remove just
            // that row. A rule offer without this goes on to the same buttons as a chosen item.
            if (runsCommand && sharedCommand)
                return {false, trText("ItemSheet", "By its command"),
                        trText("ItemSheet", "One command removes all of these together: see above"), true};
            [[fallthrough]];
        case TrashOffer::Kind::chosen:
            return runsCommand ? RowCell{true, trText("ItemSheet", "Clean Up"),
                                         trText("ItemSheet", "Runs its tool's own command, after asking"), !busy}
                               : RowCell{true, trText("ItemSheet", "Move to Trash"),
                                         trText("ItemSheet", "Moves it to the Trash, after asking"), !busy};
        case TrashOffer::Kind::wholeItemOnly:
            return {false, trText("ItemSheet", "By its tool"),
                    trText("ItemSheet", "Its tool's own command removes the whole item it's part of"), true};
        case TrashOffer::Kind::managed:
            return {false, trText("ItemSheet", "Managed"), trText("ItemSheet", "Its owner or the system manages it"),
                    true};
        case TrashOffer::Kind::protected_:
            return {false, trText("ItemSheet", "Protected"), trText("ItemSheet", "Never moved from here"), true};
    }
    return {};
}

// Empty for zero or less, which makes the table hide its footer. One gives "1 smaller item not
// shown", more take the plural form.
std::string notShownText(std::int64_t count) {
    if (count <= 0) return {};
    return trFormat("ItemSheet",
                    "{0, plural, one {# smaller item not shown} other {# smaller items not shown}}")(count);
}

std::vector<FactRow> fileFacts(const ScanDocument& document, NodeID node) {
    const NodeDetails details(document, node);
    std::vector<FactRow> rows;
    rows.push_back({trText("ItemSheet", "On disk"), formatBytes(details.sizes.allocated), std::nullopt});
    // Shown only when it tells something new: a file of 10 bytes that takes 4096 on disk gets both
    // rows, one of exactly 4096 only the first.
    if (details.sizes.logical != details.sizes.allocated)
        rows.push_back({trText("ItemSheet", "File size"), formatBytes(details.sizes.logical), std::nullopt});
    // The only row that passes its share on as a number, which is what gives it a bar in the form.
    rows.push_back({trText("ItemSheet", "Share of the scan"), formatShare(details.share), details.share});
    // Without a known date the row is left out instead of showing an empty value.
    if (auto modified = document.scan.tree.modifiedDate(node)) {
        // In the user's locale, as the inspector writes it.
        rows.push_back({trText("ItemSheet", "Modified"), evidenceDate(*modified, true), std::nullopt});
    }
    return rows;
}

// Turns the outcome of a move into one sentence with an optional help text. The order of the tests
// sets which outcome wins: put back, moved, cleaned up, and only then the reasons for a failure. A
// move that was trashed and later put back therefore reads as put back.
MoveResult moveResult(const ItemSheetMove& move) {
    const std::string name = shownName(move.name);
    if (move.isPutBack)
        return {MoveResult::Kind::putBack,
                {trFormat("ItemSheet", "Put \u201C{0}\u201D back.")(name), "arrow.uturn.backward.circle"},
                "",
                false};
    // Of the three successes only this one passes true as its last value; a command's work can't
    // be put back, and a move already put back has nothing left to undo.
    if (!move.trashed.empty())
        return {MoveResult::Kind::moved,
                {trFormat("ItemSheet", "Moved \u201C{0}\u201D to the Trash.")(name), "trash"},
                "",
                true};
    if (move.ranCommand)
        return {MoveResult::Kind::cleanedUp,
                {trFormat("ItemSheet", "Cleaned up \u201C{0}\u201D.")(name), "trash"},
                "",
                false};
    // Why it wasn't moved (or cleaned up), as one sentence.
    std::string title = move.wasCommand
                            ? trFormat("ItemSheet", "\u201C{0}\u201D wasn't cleaned up: nothing to move.")(name)
                            : trFormat("ItemSheet", "\u201C{0}\u201D wasn't moved: nothing to move.")(name);
    std::string help;
    // A problem's or a refusal's label given as the reason.
    const auto becauseOf = [&](std::string_view reason) {
        return move.wasCommand ? trFormat("ItemSheet", "\u201C{0}\u201D wasn't cleaned up: {1}.")(name, reason)
                               : trFormat("ItemSheet", "\u201C{0}\u201D wasn't moved: {1}.")(name, reason);
    };
    // Missing rights show in two ways: the problem says so directly, or the command ran, failed,
    // and complained about them in its output. A failure with any other output stays an ordinary
    // problem.
    const bool rights =
        move.problem == cleanup::CleanupProblem::needsAdministrator ||
        (move.problem == cleanup::CleanupProblem::commandFailed && saysItNeedsRights(move.commandOutput));
    // Tested before the general problem, or a command that failed with "Permission denied" would
    // be reported just as a failed command. A move without a command goes to the next branch even
    // when it lacks rights.
    if (move.wasCommand && rights) {
        // A command that only an administrator may run says so, and why it didn't run.
        title = trFormat("ItemSheet", "\u201C{0}\u201D wasn't cleaned up: it needs an administrator's rights.")(name);
        // The tool's own words are used only when the problem itself is the missing administrator;
        // after a failed command the help says what to do next.
        help = move.problem == cleanup::CleanupProblem::needsAdministrator && !move.commandOutput.empty()
                   ? cleanup::shownText(move.commandOutput)
                   : trText("ItemSheet",
                            "Its command can only run as an administrator. Run it again and give an administrator's "
                            "password when asked.");
    } else if (move.problem) {
        title = becauseOf(problemTitle(*move.problem));
        help = problemDetail(*move.problem);
    } else if (move.refusal) {
        title = becauseOf(refusalTitle(*move.refusal));
        help = refusalDetail(*move.refusal);
    } else if (move.journalFailed) {
        title = move.wasCommand
                    ? trFormat("ItemSheet", "\u201C{0}\u201D wasn't cleaned up: its log couldn't be written.")(name)
                    : trFormat("ItemSheet", "\u201C{0}\u201D wasn't moved: its log couldn't be written.")(name);
        help = trText("ItemSheet",
                      "Every move is logged so that it can be put back. The log couldn't be written, so nothing was "
                      "moved.");
    }
    // If none of the branches applied, the sentence set at the start remains, saying there was
    // nothing to move, and the help is empty.
    return {MoveResult::Kind::notMoved, {std::move(title), "exclamationmark.triangle", Tone::orange}, std::move(help)};
}

// Looks for phrases by which tools complain about missing rights, in any mix of upper and lower
// case: "Are you root?" is lowered and then contains "are you root". New phrases have to be
// written in lower case to match.
bool saysItNeedsRights(std::string_view output) {
    // Lowered in a copy, since the output itself may still be shown. The lambda takes an unsigned
    // char because std::tolower is undefined for negative values, which bytes beyond ASCII can
    // have as plain char.
    std::string lower(output);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* phrase : {"permission denied", "are you root", "must be root", "operation not permitted",
                               "superuser", "not authorized"})
        if (lower.find(phrase) != std::string::npos) return true;
    return false;
}

}  // namespace app
