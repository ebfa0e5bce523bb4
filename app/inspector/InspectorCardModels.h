#pragma once
// The inspector column as plain values: which card the column shows for its subject, and each
// card as sections of rows with their texts, buttons and enabled states. The widgets render these
// values and nothing else; every decision is here, tested without a display.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/EvidenceDate.h"
#include "app/core/Labels.h"
#include "app/core/MapTools.h"
#include "app/core/ModelTypes.h"
#include "app/core/NodeDetails.h"
#include "app/core/ScanDocument.h"
#include "app/core/SidebarItem.h"
#include "app/inspector/BestGuessPresenter.h"

namespace app {

/// One row of a card.
struct CardRow {
    enum class Kind {
        header,           ///< `title` with the Heading role; `detail` the path line (none when empty)
        labeled,          ///< `title`: `value`, `detail` below the value; `busy` shows progress for the value
        text,             ///< `title` in `style`
        symbolText,       ///< `title` after the symbol `symbol`, in `style`
        button,           ///< `title`, `help`, `enabled`, `action`; rows with the same `group` > 0 share a line
        prominentButton,  ///< the card's main button, full width
        navigation,       ///< a flat full-width row: `title` (and `detail` below), `value`, a chevron
        link,             ///< `title` opening `url`
    };
    enum class Style { primary, secondary, caption, headline, medium };

    Kind kind = Kind::text;
    std::string title;
    std::string value;
    std::string detail;
    std::string symbol;
    std::string help;
    std::string url;
    Style style = Style::primary;
    bool busy = false;
    bool enabled = true;
    bool selectable = false;
    int group = 0;
    /// The control's name for tests and accessibility tools (the widget's object name); may be empty.
    std::string id;
    std::function<void()> action;

    /// What a test compares: everything but the action.
    std::string describe() const;
};

struct CardSection {
    std::string header;
    std::string footer;
    std::vector<CardRow> rows;
};

struct CardModel {
    std::vector<CardSection> sections;
    /// The "Best guess" section (the section at `bestGuessSection`, without rows): drawn by a
    /// widget of its own that follows the explanation state.
    std::optional<BestGuessPlace> bestGuess;
    std::size_t bestGuessSection = 0;

    /// One line per row ("[header] row"), for tests and logs.
    std::vector<std::string> lines() const;
    /// The first row of that kind and title, or none.
    const CardRow* find(CardRow::Kind kind, std::string_view title) const;
};

/// What the cards read of the model and what their buttons ask it. A missing operation answers
/// none, false or nothing; the column fills them from the app model.
struct InspectorContext {
    node_model::SizeMode sizeMode = node_model::SizeMode::allocated;
    std::optional<SidebarItem> section;
    FullDiskAccessStatus access = FullDiskAccessStatus::granted;
    /// The space meter's volume name, once measured.
    std::optional<std::string> volumeName;
    bool isUpdatingScan = false;

    std::function<bool(NodeID)> isInTray;
    std::function<void(NodeID)> toggleTrayItem;
    std::function<void(SidebarItem)> setSection;
    /// Whether the window offers the page (`isPageOffered`); a row to a page not offered is left out.
    PageFilter isPageOffered;
    /// Shows a node on the map page: the page, an empty search, the node selected.
    std::function<void(NodeID)> showInOverview;
    std::function<void(NodeID)> revealInFileManager;
    std::function<void(NodeID)> quickLook;
    std::function<void(NodeID)> copyPath;
    std::function<bool(NodeID)> canRescanFolder;
    std::function<void(NodeID)> rescanFolder;
    std::function<void()> highlightSafeToRemove;
    /// The title of the cleanup action of the node's removable match; none without a match.
    std::function<std::optional<std::string>(NodeID)> removableMatchTitle;
    /// Starts the review of the node's removable match.
    std::function<void(NodeID)> beginCleanupReview;
    std::function<bool()> canPerformCleanupCommand;
    std::function<std::string()> cleanupCommandTitle;
    std::function<void()> performCleanupCommand;
    /// The display name of the installed application with that bundle identifier, none when it
    /// is not installed.
    std::function<std::optional<std::string>(const std::string&)> installedApplication;
    std::function<void(const std::string&)> openURL;
    /// Opens the item sheet of the node.
    std::function<void(NodeID)> openItemSheet;
};

/// The identity of a node card: a new revision or another node makes a new card.
struct NodeCardID {
    std::int64_t revision = 0;
    NodeID node;
    friend bool operator==(const NodeCardID&, const NodeCardID&) = default;
};

/// What the column is asked about.
struct CardSubject {
    enum class Kind { node, rule, group, app, removedApp, unexplained, snapshots };
    Kind kind = Kind::node;
    NodeID node;
    std::string id;
    friend bool operator==(const CardSubject&, const CardSubject&) = default;
};

/// The column's subject for what the model says the inspector describes.
CardSubject cardSubject(const InspectorSubject& subject);

/// What the column shows.
struct InspectorContent {
    enum class Kind { empty, summary, blank, node, rule, group, snapshots, unexplained, app, removedApp };
    Kind kind = Kind::empty;
    NodeCardID card;          ///< node
    std::string id;           ///< rule, group, app (its path), removedApp
    std::int64_t count = 0;   ///< summary: selected rows; snapshots: local snapshots
    std::uint64_t bytes = 0;  ///< unexplained
    friend bool operator==(const InspectorContent&, const InspectorContent&) = default;
};

/// The column's choice. `hubSelectionCount` is the count of rows selected on the current page.
/// An application subject gives its card whether or not there is a scan. A node outside the
/// document's table gives the empty state; a rule the catalog lacks a blank column.
InspectorContent inspectorContent(const std::optional<CardSubject>& subject, const ScanDocument* document,
                                  std::optional<SidebarItem> section, std::int64_t hubSelectionCount,
                                  std::optional<std::int64_t> snapshotCount, node_model::SizeMode mode);

/// "3 Rows Selected" with its texts, or "No Selection".
CardModel summaryCard(std::int64_t count);
CardModel emptyCard();

/// The node card's title.
std::string nodeCardTitle(const NodeDetails& details, const ScanDocument& document,
                          const std::optional<std::string>& volumeName);
/// The notes on the node's scan issue and flags, in order.
std::vector<std::string> nodeNotes(const NodeDetails& details, FullDiskAccessStatus access);

CardModel nodeCard(const InspectorContext& context, const ScanDocument& document, NodeID node,
                   const std::optional<NodeEvidence>& evidence);
CardModel ruleCard(const InspectorContext& context, const ScanDocument& document, const rules::Rule& rule);
CardModel groupCard(const InspectorContext& context, const ScanDocument& document, const std::string& groupID);
CardModel snapshotsCard(const InspectorContext& context, const ScanDocument& document, std::int64_t count);
CardModel unexplainedCard(std::uint64_t bytes);

/// The owner row: the owner's application name, else the installed application's display name,
/// else the bundle identifier; below it whether the application is installed.
CardRow ownerRow(const InspectorContext& context, const std::optional<rules::RuleOwner>& owner,
                 const std::optional<std::string>& bundleIdentifier);
/// A rule source: a link for an absolute http or https address with a host (titled by the host),
/// plain text for anything else.
CardRow sourceRow(const InspectorContext& context, const std::string& source);

}  // namespace app
