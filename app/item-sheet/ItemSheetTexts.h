#pragma once
// What the item sheet's widgets show, as plain values computed from a scan document and a node: the
// confirmation's texts, the header's subtitle, the verdict box, the actions row, the contents
// table's row cells and footer, the file facts and the result line of the last move. Names are the
// file system's bytes; they are repaired for display here, never in paths.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ModelTypes.h"
#include "app/core/ScanDocument.h"
#include "app/item-sheet/ItemSheetModel.h"
#include "cleanup/CleanupPlan.h"

namespace app {

/// The confirmation asked for: a node of the document the user saw, by its revision.
struct ItemSheetConfirming {
    NodeID node;
    std::int64_t revision = 0;
    friend bool operator==(const ItemSheetConfirming&, const ItemSheetConfirming&) = default;
};

struct ConfirmationTexts {
    std::string title;
    std::string message;
    std::string button;
    friend bool operator==(const ConfirmationTexts&, const ConfirmationTexts&) = default;
};

/// A tool's command that removes items of the sheet: one row of the sheet for all the items it
/// removes ("apt-get clean" empties every downloaded package of its folder, chosen or not).
struct SheetCommand {
    NodeID node;              ///< the first item it removes: what its "Clean Up…" asks for
    std::int64_t index = -1;  ///< that item's index in the analysis
    std::string title;        ///< its rule's title
    std::string command;      ///< its arguments joined by spaces ("apt-get clean")
    std::string folder;       ///< what it acts on in catalog form: the folder it empties, else the item
    std::uint64_t bytes = 0;  ///< what it frees: all of its items in that folder, in the size mode
    std::int64_t items = 0;   ///< how many items of the scan it removes
    /// This user can't run it alone: it runs with an administrator's rights, after asking.
    bool needsAdministrator = false;
    friend bool operator==(const SheetCommand&, const SheetCommand&) = default;
};

/// Whether this user can run a command step alone (the cleanup engine's preflight answers it).
using CommandCheck = std::function<bool(const cleanup::CleanupStep&)>;

/// The command of the node's own item when its rule removes it by a command; for a folder, the
/// commands of the removable command items directly inside it, each once (by rule and command),
/// in the order of their first item. Measured as the cleanup plan does.
std::vector<SheetCommand> sheetCommands(const ScanDocument& document, NodeID node, SizeMode mode,
                                        const CommandCheck& canRun);
/// The command that removes the node's own item, none when its rule doesn't remove it by one.
std::optional<SheetCommand> sheetCommand(const ScanDocument& document, NodeID node, SizeMode mode,
                                         const CommandCheck& canRun);

/// The title, message and button label that confirm moving (or cleaning up) the node; for a node
/// removed by a command, that command (its true size, what else it removes, and the
/// administrator it needs).
ConfirmationTexts confirmationTexts(const ScanDocument& document, NodeID node, SizeMode mode,
                                    const std::optional<SheetCommand>& command = std::nullopt);
/// The texts of a pending confirmation; none without one, without a document, for another revision
/// or for a node outside the tree.
std::optional<ConfirmationTexts> pendingConfirmation(const std::optional<ItemSheetConfirming>& confirming,
                                                     const ScanDocument* document, SizeMode mode,
                                                     const CommandCheck& canRun = {});

/// "<size> · <kind>" for anything but a folder; "<size> · <kind> · <n item(s)>" for a folder, the
/// count of its direct children.
std::string itemSheetSubtitle(const ScanDocument& document, NodeID node, SizeMode mode);

/// A label with a symbol name and a tone.
enum class Tone { primary, secondary, green, blue, orange };
struct SymbolLabel {
    std::string title;
    std::string symbol;
    Tone tone = Tone::primary;
    friend bool operator==(const SymbolLabel&, const SymbolLabel&) = default;
};

/// The short label of a verdict (a safety level's, "Not explained" or "Protected").
SymbolLabel verdictLabel(const ItemVerdict& verdict);

/// The verdict box: the label's verdict, the sentence under it, and the covering rule's own
/// explanation when a rule item covers the node.
struct VerdictBoxContent {
    ItemVerdict verdict;
    std::string detail;
    std::optional<std::string> explanation;
    friend bool operator==(const VerdictBoxContent&, const VerdictBoxContent&) = default;
};
VerdictBoxContent verdictBoxContent(const ScanDocument& document, NodeID node, const TrashOffer& offer);

/// One button of the actions row.
struct ItemAction {
    enum class Kind { ask, showItem, reveal, preview, showInMap };
    Kind kind = Kind::ask;
    std::string title;
    std::string tooltip;
    bool enabled = true;
    NodeID node;  ///< the node the button acts on
    friend bool operator==(const ItemAction&, const ItemAction&) = default;
};
/// The actions row, from the leading edge: the main button by offer (or "Show <item>" for a part of
/// a command-removed item, or none), "Show in Files", "Preview", and "Show in Map" for a folder
/// other than the root.
std::vector<ItemAction> itemActions(const ScanDocument& document, NodeID node, const TrashOffer& offer, bool busy,
                                    bool runsCommand);

/// The last cell of a contents row: a button that asks, or a quiet text.
struct RowCell {
    bool isButton = false;
    std::string title;
    std::string tooltip;
    bool enabled = true;
    friend bool operator==(const RowCell&, const RowCell&) = default;
};
/// `sharedCommand`: the row's item goes with the others of its kind by one command, offered once
/// above the table; the row then only says so.
RowCell rowCell(const TrashOffer& offer, bool busy, bool runsCommand, bool sharedCommand = false);

/// "1 smaller item not shown", "3 smaller items not shown"; empty for none.
std::string notShownText(std::int64_t count);

/// One row of the file facts; `share` for the share row (its bar).
struct FactRow {
    std::string title;
    std::string value;
    std::optional<double> share;
    friend bool operator==(const FactRow&, const FactRow&) = default;
};
std::vector<FactRow> fileFacts(const ScanDocument& document, NodeID node);

/// The footer's result line of the last move.
struct MoveResult {
    enum class Kind { putBack, moved, cleanedUp, notMoved };
    Kind kind = Kind::notMoved;
    SymbolLabel label;
    std::string help;
    bool offersPutBack = false;  ///< the "Put Back" button follows the label
    friend bool operator==(const MoveResult&, const MoveResult&) = default;
};
MoveResult moveResult(const ItemSheetMove& move);

/// Whether a command's output says it may not do its work as this user ("Permission denied",
/// "are you root?").
bool saysItNeedsRights(std::string_view output);

/// Names for display: the file system's bytes with ill-formed sequences repaired.
std::string shownName(const std::string& bytes);

}  // namespace app
