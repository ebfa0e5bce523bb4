#pragma once
// The map tools of the model: the highlight options of the current document and which of them are
// on, the emphasis marks drawn over the map, the cleanup tray and the growth colours; and the plain
// values of navigation and presentation: the node menu as rows the widget layer turns into a menu,
// the inspector's subject, and the rows of other pages that the inspector reads.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "app/core/HighlightOptions.h"
#include "node-model/NodeTable.h"
#include "support/Date.h"
#include "visualizer/MapModel.h"

namespace app {

using node_model::NodeID;

/// Saved sizes of large folders that the growth colours compare with.
struct GrowthBaseline {
    std::string rootPath;
    support::Date date;
    std::map<std::string, std::uint64_t> allocated;
    std::map<std::string, std::uint64_t> logical;
    friend bool operator==(const GrowthBaseline&, const GrowthBaseline&) = default;
};

using HighlightSet = std::unordered_set<HighlightID, HighlightIDHash>;

struct MapToolsState {
    /// The options of the document of `optionsRevision`; served only while it is the current one.
    std::vector<HighlightOption> options;
    std::optional<std::int64_t> optionsRevision;
    /// The options that are on.
    HighlightSet active;
    std::optional<visualizer::MapEmphasis> emphasis;
    /// The running emphasis computation.
    std::optional<std::stop_source> emphasisTask;
    /// The cleanup tray: full paths (the file system's bytes) in the order they were added.
    std::vector<std::string> trayPaths;
    /// The date of the baseline the growth colours compare with (the baseline itself is not
    /// kept: its paths would stay in memory for as long as the document is shown).
    std::optional<support::Date> growthBaselineDate;
    /// Growth class per node for the allocated and the logical size mode; empty without a baseline.
    std::map<node_model::SizeMode, visualizer::NodeColorKeys> growthKeys;
    std::optional<std::int64_t> growthRevision;
};

/// One row of a menu: a title, a separator or an action. The widget layer makes a QMenu of them.
struct MenuRow {
    enum class Kind { title, separator, action };
    Kind kind = Kind::action;
    std::string title;
    /// For an action: what choosing it does (it checks by itself that it still applies).
    std::function<void()> run;
};

/// A menu as plain rows; no row is ever disabled (rows that do not apply are left out).
struct MenuSpec {
    std::vector<MenuRow> rows;
    /// The titles of the rows, "-" for a separator.
    std::vector<std::string> titles() const;
};

/// What the inspector describes.
struct InspectorSubject {
    struct Node {
        NodeID node;
        friend bool operator==(const Node&, const Node&) = default;
    };
    struct Rule {
        std::string id;
        friend bool operator==(const Rule&, const Rule&) = default;
    };
    struct Group {
        std::string id;
        friend bool operator==(const Group&, const Group&) = default;
    };
    struct Unexplained {
        friend bool operator==(const Unexplained&, const Unexplained&) = default;
    };
    struct Snapshots {
        friend bool operator==(const Snapshots&, const Snapshots&) = default;
    };
    struct App {
        std::string id;
        friend bool operator==(const App&, const App&) = default;
    };
    struct RemovedApp {
        std::string id;
        friend bool operator==(const RemovedApp&, const RemovedApp&) = default;
    };
    std::variant<Node, Rule, Group, Unexplained, Snapshots, App, RemovedApp> value;
    friend bool operator==(const InspectorSubject&, const InspectorSubject&) = default;
};

struct InspectorSubjectHash {
    std::size_t operator()(const InspectorSubject& subject) const noexcept;
};

/// The file URL of a path given as the file system's bytes: every byte outside the unreserved
/// characters and "/" percent-encoded, so that no name is altered; "/" appended for a folder.
std::string fileURL(std::string_view pathBytes, bool isDirectory);

/// "Scanned " and the date relative to now ("yesterday", "3 hours ago"), in the current locale.
std::string scannedText(support::Date startedAt, support::Date now);
/// The date relative to now ("yesterday", "3 hours ago", "in 2 days"), in the current locale.
std::string relativeDateText(support::Date date, support::Date now);

/// "1 folder changed since", "3 folders changed since", inflected for the current locale.
std::string foldersChangedText(std::int64_t count);

}  // namespace app
