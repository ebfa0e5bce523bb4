/*
 * Describes the inspector's cards as plain data: sections of rows, with the operations of their
 * buttons as closures. inspectorContent decides which card applies, and a builder for that card
 * puts its sections together from the small row helpers at the top. The builders read the scan
 * document and the InspectorContext and keep nothing between calls, so a change is shown by
 * building the card again. Optional operations of the context may be absent; rows are then left
 * out, disabled or given an action that does nothing. Evidence may arrive later than the card,
 * which is first built without it.
 */
#include "app/inspector/InspectorCardModels.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "app/core/SafetyLabel.h"
#include "app/inspector/ExplainRequests.h"
#include "app/item-sheet/ItemSheetModel.h"
#include "support/Paths.h"
#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {

namespace {

using Kind = CardRow::Kind;
using Style = CardRow::Style;
using node_model::NodeFlags;
using support::translated;
using support::trFormat;
using support::trText;

// The path is repaired because file names can hold bytes that aren't valid UTF-8. The title is
// used as given, so callers repair it themselves when it comes from a file name.
CardRow header(std::string title, std::string path) {
    CardRow row;
    row.kind = Kind::header;
    row.title = std::move(title);
    row.detail = support::repairedUTF8(path);
    row.selectable = true;
    return row;
}

CardRow labeled(std::string title, std::string value) {
    CardRow row;
    row.kind = Kind::labeled;
    row.title = std::move(title);
    row.value = std::move(value);
    return row;
}

CardRow text(std::string title, Style style = Style::primary) {
    CardRow row;
    row.kind = Kind::text;
    row.title = std::move(title);
    row.style = style;
    return row;
}

CardRow symbolText(std::string title, std::string symbol, Style style) {
    CardRow row;
    row.kind = Kind::symbolText;
    row.title = std::move(title);
    row.symbol = std::move(symbol);
    row.style = style;
    return row;
}

// The group stays 0 unless a caller sets it. In this code itemActions does so, with 1 for showing
// and previewing and 2 for copying the path and showing the map.
CardRow button(std::string id, std::string title, std::string help, std::function<void()> action, int group = 0) {
    CardRow row;
    row.kind = Kind::button;
    row.id = std::move(id);
    row.title = std::move(title);
    row.help = std::move(help);
    row.action = std::move(action);
    row.group = group;
    return row;
}

CardRow navigation(std::string title, std::function<void()> action) {
    CardRow row;
    row.kind = Kind::navigation;
    row.title = std::move(title);
    row.action = std::move(action);
    return row;
}

/// Runs the operation when the context has it.
template <class F, class... A>
std::function<void()> call(const F& operation, A... arguments) {
    // The operation and its arguments are copied into the closure, so a row can outlive the
    // context it was built from. The closure exists even when the operation is empty and then does
    // nothing, so testing row.action doesn't tell whether the operation is there.
    return [operation, arguments...] {
        if (operation) operation(arguments...);
    };
}

CardRow safetyLabel(rules::Rule::Safety safety, Style style) {
    return symbolText(std::string(safetyTitle(safety)), std::string(SafetyLabel{safety}.symbol()), style);
}

std::string stricterItemsNote() {
    return trText("Inspector", "Some items inside have stricter rules. Cleanup goes around them.");
}

// Uses the default locale's digits and group separators: 1234 becomes "1,234" in US English.
std::string countText(std::int64_t count) {
    return QLocale().toString(static_cast<qlonglong>(count)).toStdString();
}

/// The rule's sections: Safety (when asked), What it is, If it's removed, How it's removed.
void appendRuleSections(CardModel& card, const rules::Rule& rule, std::optional<NodeStatus> status,
                        bool containsStricterItems, bool showsSafety) {
    // `status` and `containsStricterItems` have an effect only inside this block. The node card
    // passes false for showsSafety, because its first section already gives the verdict.
    if (showsSafety) {
        CardSection safety{trText("Inspector", "Safety"), {}, {}};
        safety.rows.push_back(safetyLabel(rule.safety, Style::headline));
        safety.rows.push_back(text(safetyExplanation(rule), Style::secondary));
        if (status) safety.rows.push_back(text(std::string(nodeStatusText(*status))));
        if (containsStricterItems)
            safety.rows.push_back(symbolText(stricterItemsNote(), "square.stack.3d.up", Style::secondary));
        card.sections.push_back(std::move(safety));
    }
    card.sections.push_back(CardSection{trText("Inspector", "What it is"),
                                        {},
                                        {text(translated("Rules", rule.explanation.shortText), Style::medium),
                                         text(translated("Rules", rule.explanation.longText), Style::secondary)}});
    card.sections.push_back(
        CardSection{trText("Inspector", "If it's removed"), {}, {text(translated("Rules", rule.sideEffects))}});
    // Empty both for a rule without an owner and for an owner without an app name.
    const std::optional<std::string> appName = rule.owner ? rule.owner->app : std::nullopt;
    // The catalog's own instructions are read in the user's language; the rest of the summary is
    // worded for the method.
    rules::RuleRemoval removal = rule.removal;
    // Changes the local copy, not the rule, which is shared with the rest of the catalog.
    if (removal.instructions) removal.instructions = translated("Rules", *removal.instructions);
    card.sections.push_back(
        CardSection{trText("Inspector", "How it's removed"), {}, {text(removalSummary(removal, appName))}});
}

void appendSources(CardModel& card, const InspectorContext& context, const rules::Rule& rule) {
    CardSection sources{trText("Inspector", "Sources"), {}, {}};
    for (const auto& source : rule.sources) sources.rows.push_back(sourceRow(context, source));
    //: The date the rule was last checked, then the rule's identifier.
    auto line = text(trFormat("Inspector", "Last checked {0}. Rule {1}.")(rule.lastVerified, rule.id), Style::caption);
    // Selectable, so the rule's identifier can be copied out of the card.
    line.selectable = true;
    sources.rows.push_back(std::move(line));
    card.sections.push_back(std::move(sources));
}

// The verdict depends first on whether a rule item covers the node. Without one the node is either
// protected or simply unexplained; with one, the rule's safety leads and the remaining rows add
// what is particular to this node.
std::vector<CardRow> verdictRows(const NodeDetails& details) {
    std::vector<CardRow> rows;
    if (!details.item) {
        // The status is optional: an empty one doesn't equal neverRemoved and so leads to "Not
        // explained yet".
        if (details.status == NodeStatus::neverRemoved) {
            rows.push_back(symbolText(trText("Inspector", "Protected"), "lock.fill", Style::headline));
            rows.push_back(
                text(trText("Inspector", "Never removed: it's on the list of protected places."), Style::secondary));
        } else {
            rows.push_back(
                symbolText(trText("Inspector", "Not explained yet"), "questionmark.circle", Style::headline));
            // Whatever isn't a directory gets the wording for files.
            rows.push_back(text(details.kind == node_model::NodeKind::directory
                                    ? trText("Inspector",
                                             "No rule explains this folder as a whole, so no cleanup offers it. Show "
                                             "Details… can still move it to the Trash.")
                                    : trText("Inspector",
                                             "No rule explains this file, so no cleanup offers it. Show Details… can "
                                             "still move it to the Trash."),
                                Style::secondary));
        }
        return rows;
    }
    const auto& rule = details.item->rule.get();
    rows.push_back(safetyLabel(rule.safety, Style::headline));
    rows.push_back(text(safetyExplanation(rule), Style::secondary));
    // An item is set but isn't the node itself, so the verdict comes from an enclosing item. The
    // row names that item's path to show where the rule applies.
    if (!details.isItem)
        rows.push_back(text(trFormat("Inspector", "Inside {0}, which this rule explains.")(
                                support::repairedUTF8(details.item->logicalPath)),
                            Style::secondary));
    if (details.status) rows.push_back(text(std::string(nodeStatusText(*details.status))));
    if (details.containsStricterItems)
        rows.push_back(symbolText(stricterItemsNote(), "square.stack.3d.up", Style::secondary));
    return rows;
}

// A hub page and the other sections exclude each other here: a hub offers its own cleanup command,
// the others offer a review and the tray for this node.
void appendCleanupButtons(std::vector<CardRow>& rows, const InspectorContext& context, NodeID node) {
    if (context.section && isHub(*context.section)) {
        if (context.canPerformCleanupCommand && context.canPerformCleanupCommand()) {
            rows.push_back(button("cleanupCommandButton",
                                  context.cleanupCommandTitle ? context.cleanupCommandTitle() : std::string(),
                                  trText("Inspector", "Review what happens before anything changes"),
                                  call(context.performCleanupCommand)));
        }
        // Returns even when the command can't run, so a hub page doesn't fall back to the review
        // and tray buttons.
        return;
    }
    // The title doubles as the test: if the function is absent or gives none, the node gets
    // neither the review nor the tray button.
    const auto title = context.removableMatchTitle ? context.removableMatchTitle(node) : std::nullopt;
    if (!title) return;
    auto review = button("reviewButton", *title, trText("Inspector", "Review what happens before anything moves"),
                         call(context.beginCleanupReview, node));
    review.kind = Kind::prominentButton;
    rows.push_back(std::move(review));
    // An absent isInTray counts as not in the tray. The wording is fixed when the card is built,
    // so the card must be built again after the tray changes.
    const bool inTray = context.isInTray && context.isInTray(node);
    rows.push_back(
        button("trayButton",
               inTray ? trText("Inspector", "Remove from Cleanup Tray") : trText("Inspector", "Add to Cleanup Tray"),
               trText("Inspector", "The tray above the map collects items to review together"),
               call(context.toggleTrayItem, node)));
}

// Without the predicate no page counts as offered, so the rows that lead to pages disappear.
bool offersPageRow(const InspectorContext& context, SidebarItem page) {
    return context.isPageOffered && context.isPageOffered(page);
}

CardSection scanSummary(const InspectorContext& context, const ScanDocument& document) {
    const auto mode = context.sizeMode;
    const auto& analysis = document.analysis;
    const std::uint64_t matched = analysis.matchedSizes().value(mode);
    const std::uint64_t scanned = analysis.scannedSizes().value(mode);
    // Guards against dividing by zero for an empty scan. With 30 bytes matched out of 120 scanned
    // the share is 0.25.
    const double share = scanned == 0 ? 0.0 : static_cast<double>(matched) / static_cast<double>(scanned);
    CardSection section{trText("Inspector", "This scan"), {}, {}};
    //: A size, then its share of the scan.
    const std::string explained = trFormat("Inspector", "{0} ({1})")(formatBytes(matched), formatShare(share));
    section.rows.push_back(labeled(trText("Inspector", "Explained by rules"), explained));
    // Taken from the preselected tier alone, so it can be much smaller than the size explained by
    // rules above it.
    section.rows.push_back(
        labeled(trText("Inspector", "Safe to remove"), formatBytes(analysis.tiers().preselected.value(mode))));
    section.rows.push_back(
        navigation(trText("Inspector", "Show what's safe on the map"), call(context.highlightSafeToRemove)));
    // The order of this list is the order of the rows. Pages that aren't offered are skipped.
    for (auto page : {SidebarItem::systemData, SidebarItem::developerData, SidebarItem::appleData}) {
        if (!offersPageRow(context, page)) continue;
        // app::title has to be qualified, because the variable being declared is called `title` as
        // well and would hide the function in its own initializer.
        std::string title = page == SidebarItem::systemData ? trText("Inspector", "System Data, explained")
                                                            : std::string(app::title(page));
        section.rows.push_back(navigation(std::move(title), call(context.setSection, page)));
    }
    return section;
}

// Gives no section while the evidence is missing, when it has no list for the current size mode,
// or when that list is empty, so the card never shows a bare heading.
std::optional<CardSection> explainedInside(const InspectorContext& context, const ScanDocument& document,
                                           const std::optional<NodeEvidence>& evidence) {
    if (!evidence) return std::nullopt;
    const auto mode = context.sizeMode;
    const auto listed = evidence->explainedInside.find(mode);
    if (listed == evidence->explainedInside.end() || listed->second.empty()) return std::nullopt;
    CardSection section{trText("Inspector", "Explained inside"), {}, {}};
    // The size and the count come from the evidence's own totals, not from adding up the rows
    // below, so they don't depend on how many rows are listed.
    section.rows.push_back(
        text(trFormat("Inspector", "{0} of this is explained by {1, plural, one {# rule item} other {# rule items}}.")(
                 formatBytes(evidence->explainedInsideSizes.value(mode)), evidence->explainedInsideCount),
             Style::secondary));
    const auto& items = document.analysis.items();
    for (const auto index : listed->second) {
        // The indexes point into this document's items. One that is out of range is skipped and
        // not read.
        if (index < 0 || static_cast<std::size_t>(index) >= items.size()) continue;
        const auto& item = items[static_cast<std::size_t>(index)];
        // The row shows the item's size in the same mode that chose the list, so the sentence
        // above and the rows use one measure.
        auto row = navigation(translated("Rules", item.rule->title), call(context.showInOverview, item.node));
        row.detail = support::repairedUTF8(item.logicalPath);
        row.value = formatBytes(item.sizes.value(mode));
        row.help = trText("Inspector", "Show it in the Overview");
        section.rows.push_back(std::move(row));
    }
    return section;
}

std::vector<CardRow> evidenceRows(const InspectorContext& context, const NodeDetails& details,
                                  const std::optional<NodeEvidence>& evidence) {
    std::vector<CardRow> rows;
    // This row is present from the start: busy until the evidence arrives, then with the date, or
    // with "Unknown" when no modification date was found.
    auto modified = labeled(trText("Inspector", "Modified"), {});
    if (!evidence)
        modified.busy = true;
    else
        modified.value = evidence->newestModification ? evidenceDate(*evidence->newestModification, true)
                                                      : trText("Inspector", "Unknown");
    rows.push_back(std::move(modified));
    // Left out when the date isn't known, unlike the modification row, which then says so.
    if (evidence && evidence->lastOpened)
        rows.push_back(labeled(trText("Inspector", "Last opened"), evidenceDate(*evidence->lastOpened, false)));
    // The rule's owner goes first. The identifier read from the path is a fallback for nodes with
    // no item, or whose rule names no owner.
    if (details.item && details.item->rule->owner)
        rows.push_back(ownerRow(context, details.item->rule->owner, std::nullopt));
    else if (auto bundle = libraryBundleIdentifier(details.displayPath))
        rows.push_back(ownerRow(context, std::nullopt, bundle));
    for (auto& note : nodeNotes(details, context.access)) rows.push_back(text(std::move(note), Style::secondary));
    return rows;
}

std::vector<CardRow> itemActions(const InspectorContext& context, const ScanDocument& document, NodeID node,
                                 bool isDataless) {
    std::vector<CardRow> rows;
    rows.push_back(
        button("revealButton", trText("Inspector", "Show in Files"), {}, call(context.revealInFileManager, node), 1));
    auto preview = button("previewButton", trText("Inspector", "Preview"),
                          isDataless ? trText("Inspector", "Preview would download this file from the cloud.")
                                     : trText("Inspector", "Preview it"),
                          call(context.quickLook, node), 1);
    // Previewing reads the file's content, which for a cloud-only file means downloading it. The
    // button stays visible but disabled, and its help gives the reason.
    preview.enabled = !isDataless;
    rows.push_back(std::move(preview));
    rows.push_back(button("copyPathButton", trText("Inspector", "Copy Path"), {}, call(context.copyPath, node), 2));
    // The section is optional, and an empty one differs from the overview, so the button also
    // appears when no section is set.
    if (context.section != SidebarItem::overview)
        rows.push_back(button("showInOverviewButton", trText("Inspector", "Show in Map"), {},
                              call(context.showInOverview, node), 2));
    // Only directories can be scanned again, so a file's card has no such row.
    if (document.scan.tree.kind(node) == node_model::NodeKind::directory) {
        auto rescan = button(
            "rescanButton",
            context.isUpdatingScan ? trText("Inspector", "Scanning…") : trText("Inspector", "Rescan This Folder"),
            trText("Inspector", "Scan this folder again, for changes since the scan. Only reads."),
            call(context.rescanFolder, node));
        // Without canRescanFolder the button is shown but disabled. The title depends on
        // isUpdatingScan alone, so it reads "Scanning…" whichever folder is being scanned.
        rescan.enabled = context.canRescanFolder && context.canRescanFolder(node);
        rows.push_back(std::move(rescan));
    }
    return rows;
}

// Returns the sum of the item sizes in the given mode and writes the number of items through
// `count`, which must not be null.
std::uint64_t ruleTotal(const ScanDocument& document, const std::string& ruleID, SizeMode mode, std::int64_t* count) {
    const auto& indexes = document.itemsForRule(ruleID, mode);
    std::uint64_t total = 0;
    for (auto index : indexes) total += document.analysis.items()[static_cast<std::size_t>(index)].sizes.value(mode);
    *count = static_cast<std::int64_t>(indexes.size());
    return total;
}

// The suffix for the text form of a row. Primary is the ordinary case and gives none, so a style
// shows up in the lines only where it differs.
const char* styleName(Style style) {
    switch (style) {
        case Style::primary:
            return "";
        case Style::secondary:
            return " (secondary)";
        case Style::caption:
            return " (caption)";
        case Style::headline:
            return " (headline)";
        case Style::medium:
            return " (medium)";
    }
    return "";
}

}  // namespace

// A text form that shows the row's kind by its punctuation. The id, the group and the action don't
// appear in it, so two rows that differ only there read alike.
std::string CardRow::describe() const {
    std::string out;
    switch (kind) {
        case Kind::header:
            out = "# " + title + (detail.empty() ? "" : " | " + detail);
            break;
        case Kind::labeled:
            // A busy row prints "…progress" in place of its value: "Modified: …progress" until the
            // evidence is there.
            out = title + ": " + (busy ? "…progress" : value) + (detail.empty() ? "" : " | " + detail);
            break;
        case Kind::text:
            out = title + styleName(style);
            break;
        case Kind::symbolText:
            out = "[" + symbol + "] " + title + styleName(style);
            break;
        case Kind::button:
        case Kind::prominentButton:
            // An ordinary button reads <Title> and a prominent one <<Title>>. A disabled state and
            // the help follow after it.
            out = std::string(kind == Kind::button ? "<" : "<<") + title + (kind == Kind::button ? ">" : ">>");
            if (!enabled) out += " disabled";
            if (!help.empty()) out += " ? " + help;
            break;
        case Kind::navigation:
            out = title + (detail.empty() ? "" : " / " + detail) + (value.empty() ? "" : " = " + value) + " >";
            break;
        case Kind::link:
            out = "@" + title + " -> " + url;
            break;
    }
    return out;
}

std::vector<std::string> CardModel::lines() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto& section = sections[i];
        const std::string prefix = section.header.empty() ? "" : "[" + section.header + "] ";
        for (const auto& row : section.rows) out.push_back(prefix + row.describe());
        // The best guess is drawn by a section widget of its own and has no rows here, so one line
        // with its path marks the place.
        if (bestGuess && i == bestGuessSection) out.push_back(prefix + "section for " + bestGuess->path);
        if (!section.footer.empty()) out.push_back(prefix + "footer: " + section.footer);
    }
    return out;
}

// Gives the first match in section order, or null. The pointer leads into this model and is valid
// only while its sections and rows are left unchanged.
const CardRow* CardModel::find(CardRow::Kind kind, std::string_view title) const {
    for (const auto& section : sections)
        for (const auto& row : section.rows)
            if (row.kind == kind && row.title == title) return &row;
    return nullptr;
}

CardSubject cardSubject(const InspectorSubject& subject) {
    using K = CardSubject::Kind;
    using S = InspectorSubject;
    // Exactly one branch is compiled for each alternative of the variant. A new alternative needs
    // a branch as well, or the lambda would reach its end without returning a value.
    return std::visit(
        [](const auto& value) -> CardSubject {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, S::Node>) return {K::node, value.node, {}};
            if constexpr (std::is_same_v<T, S::Rule>) return {K::rule, {}, value.id};
            if constexpr (std::is_same_v<T, S::Group>) return {K::group, {}, value.id};
            if constexpr (std::is_same_v<T, S::Unexplained>) return {K::unexplained, {}, {}};
            if constexpr (std::is_same_v<T, S::Snapshots>) return {K::snapshots, {}, {}};
            if constexpr (std::is_same_v<T, S::App>) return {K::app, {}, value.id};
            if constexpr (std::is_same_v<T, S::RemovedApp>) return {K::removedApp, {}, value.id};
        },
        subject.value);
}

// The order of the tests matters. Apps are answered first because they need no document; then
// comes a subject looked up in the document; the summary of selected rows is reached only when the
// document or the subject is missing. What remains keeps the default content.
InspectorContent inspectorContent(const std::optional<CardSubject>& subject, const ScanDocument* document,
                                  std::optional<SidebarItem> section, std::int64_t hubSelectionCount,
                                  std::optional<std::int64_t> snapshotCount, SizeMode mode) {
    InspectorContent content;
    if (subject && (subject->kind == CardSubject::Kind::app || subject->kind == CardSubject::Kind::removedApp)) {
        content.kind =
            subject->kind == CardSubject::Kind::app ? InspectorContent::Kind::app : InspectorContent::Kind::removedApp;
        content.id = subject->id;
        return content;
    }
    if (document && subject) {
        switch (subject->kind) {
            case CardSubject::Kind::node:
                // The subject may have been chosen in an earlier document, where the identifier
                // was valid, so it is checked against this tree before a card is made for it.
                if (subject->node.value >= document->scan.tree.count()) return content;  // the empty state
                content.kind = InspectorContent::Kind::node;
                // The revision goes along with the node, so the same identifier in a replaced
                // document counts as another card.
                content.card = {document->revision, subject->node};
                return content;
            case CardSubject::Kind::rule:
                // A rule that the catalog doesn't know gives a blank card. Its id is still filled
                // in.
                content.kind = document->analysis.catalog().rule(subject->id) ? InspectorContent::Kind::rule
                                                                              : InspectorContent::Kind::blank;
                content.id = subject->id;
                return content;
            case CardSubject::Kind::group:
                content.kind = InspectorContent::Kind::group;
                content.id = subject->id;
                return content;
            case CardSubject::Kind::snapshots:
                content.kind = InspectorContent::Kind::snapshots;
                // A count that isn't known yet is shown as 0.
                content.count = snapshotCount.value_or(0);
                return content;
            case CardSubject::Kind::unexplained:
                content.kind = InspectorContent::Kind::unexplained;
                content.bytes = document->analysis.unexplainedSystemData().value(mode);
                return content;
            // Both kinds returned at the top. They are listed so that the switch covers the whole
            // enumeration.
            case CardSubject::Kind::app:
            case CardSubject::Kind::removedApp:
                return content;  // answered above
        }
    }
    // One selected row isn't enough: with a count of 1 the default content stays, and the summary
    // starts at 2.
    if (section && isHub(*section) && hubSelectionCount > 1) {
        content.kind = InspectorContent::Kind::summary;
        content.count = hubSelectionCount;
    }
    return content;
}

// The plural form follows the count: 1 gives "1 Row Selected" and 3 gives "3 Rows Selected".
CardModel summaryCard(std::int64_t count) {
    CardModel card;
    card.sections.push_back(CardSection{
        {},
        {},
        {symbolText(trFormat("Inspector", "{0, plural, one {# Row Selected} other {# Rows Selected}}")(count),
                    "checklist", Style::headline),
         text(trText("Inspector", "Press Space to include them in the review or leave them out."), Style::secondary)}});
    return card;
}

CardModel emptyCard() {
    CardModel card;
    card.sections.push_back(
        CardSection{{},
                    {},
                    {symbolText(trText("Inspector", "No Selection"), "info.circle", Style::headline),
                     text(trText("Inspector", "Select an item to see what it is and whether it's safe to remove."),
                          Style::secondary)}});
    return card;
}

std::string nodeCardTitle(const NodeDetails& details, const ScanDocument& document,
                          const std::optional<std::string>& volumeName) {
    // A root at "/" has no useful name of its own, so the volume's name is preferred when it is
    // known. For another root only the last component is used: a name of /srv/media gives "media".
    if (details.node == NodeID::root) {
        if (document.scan.info.rootPath == "/") return volumeName ? *volumeName : support::repairedUTF8(details.name);
        return support::repairedUTF8(support::lastPathComponent(details.name));
    }
    // The rule's title stands only for the item itself. A node further inside an item keeps its
    // file name, or all of them would be titled alike.
    if (details.isItem && details.item) return translated("Rules", details.item->rule->title);
    return support::repairedUTF8(details.name);
}

// The flags are tested one by one, so a node can collect several notes, in this fixed order with a
// scan problem first. The two notes on clones are the exception and exclude each other.
std::vector<std::string> nodeNotes(const NodeDetails& details, FullDiskAccessStatus access) {
    std::vector<std::string> notes;
    if (details.issue) notes.emplace_back(scanIssueTitle(access, details.issue->reason));
    const auto flags = details.flags;
    if (flags.contains(NodeFlags::sparse))
        notes.push_back(trText("Inspector", "A sparse file: it uses less space than its length suggests."));
    // Tested before sharesBlocks: a node with both flags adds nothing here at all, and the weaker
    // note about shared space would contradict that.
    if (flags.contains(NodeFlags::cloneDuplicate))
        notes.push_back(trText("Inspector", "A clone of a file counted elsewhere, so it adds nothing here."));
    else if (flags.contains(NodeFlags::sharesBlocks))
        notes.push_back(trText("Inspector", "Shares some space with a clone, so removing it may free less."));
    if (flags.contains(NodeFlags::hardLinkDuplicate))
        notes.push_back(
            trText("Inspector", "Another name for a file counted elsewhere (a hard link), so it adds nothing here."));
    if (flags.contains(NodeFlags::dataless))
        notes.push_back(
            trText("Inspector", "Stored in the cloud and not downloaded, so it takes almost no space here."));
    if (flags.contains(NodeFlags::purgeable))
        notes.push_back(
            trText("Inspector", "The system marked it purgeable: it removes it by itself when space runs low."));
    return notes;
}

CardRow ownerRow(const InspectorContext& context, const std::optional<rules::RuleOwner>& owner,
                 const std::optional<std::string>& bundleIdentifier) {
    // The rule's identifier wins over the one the caller found in the path.
    std::optional<std::string> bundle = owner && owner->bundleId ? owner->bundleId : bundleIdentifier;
    std::optional<std::string> installed;
    if (bundle && context.installedApplication) installed = context.installedApplication(*bundle);
    CardRow row = labeled(trText("Inspector", "Owner"), {});
    // The value falls back step by step: the rule's app name, the installed application's name,
    // the bare identifier. With none of them it stays empty.
    if (owner && owner->app)
        row.value = *owner->app;
    else if (installed)
        row.value = *installed;
    else if (bundle)
        row.value = *bundle;
    // Without an identifier nothing can be said about installation, so the detail stays empty.
    // "Installed" means that the lookup returned a name.
    if (bundle)
        row.detail =
            installed ? trText("Inspector", "Installed") : trText("Inspector", "Not installed on this computer");
    return row;
}

CardRow sourceRow(const InspectorContext& context, const std::string& source) {
    // Strict parsing rejects malformed addresses where the tolerant mode would repair them, so a
    // damaged source ends up as plain text.
    const QUrl url(QString::fromStdString(source), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only a valid web address with a host becomes a link. Other schemes and plain references fall
    // through to selectable text, which has no action to open them.
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty()) {
        CardRow row;
        row.kind = Kind::link;
        // The row shows just the host, decoded for reading, while `url` keeps the full encoded
        // address that openURL receives.
        row.title = url.host(QUrl::FullyDecoded).toStdString();
        row.url = url.toString(QUrl::FullyEncoded).toStdString();
        row.action = call(context.openURL, row.url);
        return row;
    }
    auto row = text(source);
    row.selectable = true;
    return row;
}

// Puts the sections in reading order: the verdict and sizes, then the scan summary for the root or
// the rule's texts, what is known about an unexplained node, the evidence, the actions, and the
// sources last. The card can be built before the evidence is there and again once it is.
CardModel nodeCard(const InspectorContext& context, const ScanDocument& document, NodeID node,
                   const std::optional<NodeEvidence>& evidence) {
    const NodeDetails details(document, node);
    const bool isRoot = node == NodeID::root;
    CardModel card;

    CardSection top;
    top.rows.push_back(header(nodeCardTitle(details, document, context.volumeName), details.displayPath));
    if (!isRoot) {
        for (auto& row : verdictRows(details)) top.rows.push_back(std::move(row));
        // The sentence of an unexplained node points at the item sheet: its button is right here.
        if (!details.item && details.status != NodeStatus::neverRemoved && context.openItemSheet)
            top.rows.push_back(button("showDetailsButton", trText("Inspector", "Show Details…"),
                                      trText("Inspector", "What it holds, and Move to Trash for it"),
                                      call(context.openItemSheet, node)));
    }
    top.rows.push_back(labeled(trText("Inspector", "On disk"), formatBytes(details.sizes.allocated)));
    // Shown only when the two sizes differ, as the row would otherwise repeat the one above.
    if (details.sizes.logical != details.sizes.allocated)
        top.rows.push_back(labeled(trText("Inspector", "File size"), formatBytes(details.sizes.logical)));
    // Left out for the root, which is the scan itself.
    if (!isRoot) top.rows.push_back(labeled(trText("Inspector", "Share of the scan"), formatShare(details.share)));
    appendCleanupButtons(top.rows, context, node);
    card.sections.push_back(std::move(top));

    if (isRoot) {
        card.sections.push_back(scanSummary(context, document));
    } else if (details.item) {
        const auto& rule = details.item->rule.get();
        // The last arguments switch off the safety section and what belongs to it, since
        // verdictRows has already put the same facts into the first section.
        appendRuleSections(card, rule, std::nullopt, false, false);
        const auto& pages = pageForGroup();
        // Three conditions: the rule's group has a page, the user isn't on that page already, and
        // the page is offered. The group is looked up first because the others need the page it
        // leads to.
        if (auto page = pages.find(rule.group);
            page != pages.end() && context.section != page->second && offersPageRow(context, page->second)) {
            auto row = navigation(std::string(title(page->second)), call(context.setSection, page->second));
            row.id = "itsPageRow";
            row.symbol = std::string(symbol(page->second));
            card.sections.push_back(CardSection{
                trText("Inspector", "Its Page"),
                trText("Inspector", "Everything of this kind in one list, with the tools' own ways to remove it."),
                {row}});
        }
    }
    // Applies to nodes no rule item covers, the root among them. The root can list the items
    // explained inside it but gets no best guess.
    if (!details.item) {
        if (auto section = explainedInside(context, document, evidence)) card.sections.push_back(std::move(*section));
        if (!isRoot) {
            // The document's revision is stored with the node, so the section can tell later that
            // the document was replaced and the identifier no longer fits.
            card.bestGuess = BestGuessPlace{node, details.kind == node_model::NodeKind::directory,
                                            explanationPathKey(document, node), document.revision};
            // The size before the push is the index of the section added next, so the two lines
            // must stay together. With the first section and "Explained inside" present it is 2.
            card.bestGuessSection = card.sections.size();
            card.sections.push_back(CardSection{trText("Inspector", "Best guess"), {}, {}});
        }
    }
    card.sections.push_back(CardSection{trText("Inspector", "Evidence"), {}, evidenceRows(context, details, evidence)});
    card.sections.push_back(
        CardSection{{}, {}, itemActions(context, document, node, details.flags.contains(NodeFlags::dataless))});
    if (details.item) appendSources(card, context, details.item->rule.get());
    return card;
}

CardModel ruleCard(const InspectorContext& context, const ScanDocument& document, const rules::Rule& rule) {
    CardModel card;
    std::int64_t count = 0;
    // The total follows the context's size mode, and the call fills `count` for the row below.
    const auto total = ruleTotal(document, rule.id, context.sizeMode, &count);
    CardSection top;
    // Only the rule's first path is shown as the detail, and a rule without paths gets an empty
    // one.
    top.rows.push_back(
        header(translated("Rules", rule.title), rule.paths.empty() ? std::string() : rule.paths.front()));
    top.rows.push_back(labeled(trText("Inspector", "Found"), formatBytes(total)));
    top.rows.push_back(labeled(trText("Inspector", "Items"), countText(count)));
    if (rule.owner) top.rows.push_back(ownerRow(context, rule.owner, std::nullopt));
    card.sections.push_back(std::move(top));
    // The safety section is switched on here because this card has no verdict rows. A rule isn't a
    // node, so there is no status to pass.
    appendRuleSections(card, rule, std::nullopt, false, true);
    appendSources(card, context, rule);
    return card;
}

CardModel groupCard(const InspectorContext& context, const ScanDocument& document, const std::string& groupID) {
    const auto mode = context.sizeMode;
    // The filter keeps the rules of one group, so the first entry holds that group's total. The
    // result is empty when nothing of the group was found, which the code below has to allow for.
    const auto totals = document.analysis.groupTotals([&](const rules::Rule& rule) { return rule.group == groupID; });
    const auto group = document.analysis.catalog().group(groupID);
    CardModel card;
    // An id the catalog doesn't know serves as its own title, and a group without totals shows 0
    // bytes.
    card.sections.push_back(CardSection{
        {},
        {},
        {header(group ? translated("Rules", group->title) : groupID, {}),
         labeled(trText("Inspector", "Found"), formatBytes(totals.empty() ? 0 : totals.front().sizes.value(mode)))}});
    CardSection rules{trText("Inspector", "Rules"), {}, {}};
    if (!totals.empty()) {
        // A copy, because the totals are const and sorting works in place.
        auto ruleTotals = totals.front().rules;
        std::sort(ruleTotals.begin(), ruleTotals.end(), [mode](const auto& a, const auto& b) {
            const auto sa = a.sizes.value(mode), sb = b.sizes.value(mode);
            // Largest first in the current mode. Equal sizes go by rule id, which keeps the order
            // the same each time the card is built.
            return sa != sb ? sa > sb : a.rule.id < b.rule.id;
        });
        for (const auto& total : ruleTotals) {
            auto row = labeled(translated("Rules", total.rule.title), formatBytes(total.sizes.value(mode)));
            row.symbol = std::string(SafetyLabel{total.rule.safety}.symbol());
            row.detail = std::string(safetyTitle(total.rule.safety));
            rules.rows.push_back(std::move(row));
        }
    }
    // Added even without rows, so the section is also there for a group with nothing found.
    card.sections.push_back(std::move(rules));
    return card;
}

CardModel snapshotsCard(const InspectorContext& context, const ScanDocument& document, std::int64_t count) {
    const auto& all = document.analysis.catalog().rules();
    // The rule is recognised by what it measures, not by its id, so renaming it in the catalog
    // doesn't break the card. Without such a rule the card keeps a general title and ends after
    // its first section.
    const auto rule = std::find_if(
        all.begin(), all.end(), [](const rules::Rule& r) { return r.measure == rules::Rule::Measure::localSnapshots; });
    CardModel card;
    CardSection top;
    top.rows.push_back(
        header(rule != all.end() ? translated("Rules", rule->title) : trText("Inspector", "Local snapshots"), {}));
    top.rows.push_back(labeled(trText("Inspector", "Snapshots"), countText(count)));
    top.rows.push_back(
        text(trText("Inspector", "The system doesn't report how much space each snapshot holds."), Style::secondary));
    // Offered only from elsewhere: on the snapshots page itself the button would lead nowhere new.
    if (context.section != SidebarItem::snapshots && offersPageRow(context, SidebarItem::snapshots))
        top.rows.push_back(button("showSnapshotsButton", trText("Inspector", "Show Local Snapshots"), {},
                                  call(context.setSection, SidebarItem::snapshots)));
    card.sections.push_back(std::move(top));
    if (rule != all.end()) {
        appendRuleSections(card, *rule, std::nullopt, false, true);
        appendSources(card, context, *rule);
    }
    return card;
}

CardModel unexplainedCard(std::uint64_t bytes) {
    std::string places;
    // The separator goes in front of each place but the first, so two places read "A · B" with
    // nothing left over at either end.
    for (const auto& place : rules::RuleAnalysis::systemDataLocations) places += (places.empty() ? "" : " · ") + place;
    CardModel card;
    card.sections.push_back(CardSection{{},
                                        {},
                                        {header(trText("Inspector", "Not explained yet"), places),
                                         labeled(trText("Inspector", "Found"), formatBytes(bytes))}});
    card.sections.push_back(
        CardSection{{},
                    {},
                    {text(trText("Inspector",
                                 "Space in the folders where the system keeps most of System Data that no rule in "
                                 "the catalog covers yet. It's never offered for removal. Select folders in the "
                                 "Overview to see what's inside them."))}});
    return card;
}

}  // namespace app
