#pragma once
// The values the application model holds besides the scan document: what the model is doing,
// whether the disk changed, the running scan, alerts, selections and requests, and the states of
// the pages that other parts of the application fill. Types without equality make the model's
// property notify on every assignment.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/core/BreakdownValues.h"
#include "app/core/Labels.h"
#include "app/core/SidebarItem.h"
#include "app/core/SpaceMeter.h"
#include "cleanup/restore/UserTrash.h"
#include "cleanup/run/CleanupRun.h"
#include "explainer/ExplainerModel.h"
#include "explainer/Explanation.h"
#include "helper-client/HelperDaemon.h"
#include "history/HistorySettings.h"
#include "node-model/NodeTable.h"
#include "scanner/DiskScanner.h"
#include "support/Hash.h"

namespace app {

using node_model::NodeID;

/// What the model is doing with scans.
enum class Activity { idle, loading, scanning, analyzing };

/// Whether the disk changed since the current scan was taken.
struct Changes {
    enum class Kind { changed, none, unknown };
    Kind kind = Kind::none;
    std::int64_t folders = 0;  ///< for `changed`

    static Changes changed(std::int64_t folders) { return {Kind::changed, folders}; }
    static Changes none() { return {Kind::none, 0}; }
    static Changes unknown() { return {Kind::unknown, 0}; }
    friend bool operator==(const Changes& a, const Changes& b) {
        return a.kind == b.kind && (a.kind != Kind::changed || a.folders == b.folders);
    }
};

struct LiveScanMap;

/// The scan in progress.
struct LiveScan {
    std::string path;
    std::optional<scanner::ScanProgress> progress;
    std::shared_ptr<const node_model::NodeTable> tree;
    std::int64_t revision = 0;
    std::optional<std::int64_t> expectedBytes;
    /// The map of `tree`: what is read to the end and the colours (LiveScanMap.h); none before the
    /// first look at the growing tree, and in pictures that show a tree alone.
    std::shared_ptr<const LiveScanMap> map = nullptr;
};

struct AppAlert {
    std::string title;
    std::string message;
    friend bool operator==(const AppAlert&, const AppAlert&) = default;

    /// "Couldn't Scan", with the message by the error (the name is the path's last component).
    static AppAlert scanFailure(const scanner::ScanError& error);
    /// Any other failure of a scan.
    static AppAlert scanFailureOther();
};

/// What the map's colours show.
enum class MapColoring { kind, category, safety, growth };
std::string_view toString(MapColoring coloring);
/// Exactly one of the four names; none for any other text.
std::optional<MapColoring> mapColoringFromString(std::string_view text);

/// A request to preview one file or folder; a fresh `id` for every request.
struct QuickLookRequest {
    std::string url;
    std::string id;
    friend bool operator==(const QuickLookRequest&, const QuickLookRequest&) = default;
};

/// The record of one move made from the item sheet.
struct ItemSheetMove {
    std::string id;                             ///< new for each move
    std::string name;                           ///< the item's name when the move started
    std::optional<std::string> runID;           ///< the journal run the move wrote, none when none was journaled
    std::vector<cleanup::TrashedItem> trashed;  ///< what the run moved to the Trash
    bool ranCommand = false;                    ///< a tool's cleanup command of the run finished without a problem
    /// The first skipped item's problem; when nothing was skipped, the first command outcome's.
    std::optional<cleanup::CleanupProblem> problem;
    /// Why the planner gave the item no step (the run then had nothing to do).
    std::optional<cleanup::CleanupPlan::Refusal> refusal;
    bool journalFailed = false;  ///< the run's log could not be written (a run that never began moves nothing)
    bool isPutBack = false;      ///< the move was put back from the sheet
    bool wasCommand = false;     ///< the run was a tool's command, not a move
    /// What the first command said when it didn't finish (the end of its output, or why it didn't run).
    std::string commandOutput;
    friend bool operator==(const ItemSheetMove&, const ItemSheetMove&) = default;
};

/// The open item sheet. It follows its item by path (node identifiers change with every scan
/// update); its decisions are in ItemSheetModel.h.
struct ItemSheet {
    std::string id;                         ///< new for each opening; following another node keeps it
    std::string path;                       ///< the item's absolute path (the file system's bytes)
    std::optional<ItemSheetMove> lastMove;  ///< none until a move finishes, cleared when one starts
    bool isMoving = false;                  ///< from the start of a move until its record arrives
    friend bool operator==(const ItemSheet&, const ItemSheet&) = default;
};

/// One hit of the name search.
struct SearchResult {
    NodeID node;
    std::string name;
    std::string folder;
    std::uint64_t size = 0;
    /// The revision of the document searched; the model serves a hit only while it is current.
    std::int64_t revision = 0;
    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

/// A place that can be scanned.
struct ScanLocation {
    struct Volume {
        bool isEjectable = false;
        friend bool operator==(const Volume&, const Volume&) = default;
    };
    struct StartupDisk {
        friend bool operator==(const StartupDisk&, const StartupDisk&) = default;
    };
    struct Home {
        friend bool operator==(const Home&, const Home&) = default;
    };
    struct Folder {
        friend bool operator==(const Folder&, const Folder&) = default;
    };
    std::variant<Volume, StartupDisk, Home, Folder> kind;
    std::string path;
    std::string name;
    friend bool operator==(const ScanLocation&, const ScanLocation&) = default;
};

/// The Trash as the application shows it.
struct TrashSummary {
    cleanup::UserTrash::Summary summary;
    std::int64_t ownItems = 0;
    std::int64_t administratorItems = 0;
    friend bool operator==(const TrashSummary&, const TrashSummary&) = default;
};

/// The privileged helper as the application sees it.
struct HelperState {
    helper_client::HelperDaemon::Status status = helper_client::HelperDaemon::Status::unavailable;
    bool isAuthorizing = false;
    std::optional<std::string> setupError;
    bool isSettingUp = false;
    std::optional<std::string> authorizationError;
    friend bool operator==(const HelperState&, const HelperState&) = default;
};

/// The panel agent as the application sees it.
struct AgentState {
    enum class Status { running, off, needsApproval };
    Status status = Status::off;
    std::optional<std::string> problem;
    history::HistorySettings settings;
    bool isMenuBarItemHidden = false;
    friend bool operator==(const AgentState&, const AgentState&) = default;
};

enum class OnboardingPage { fullDiskAccess, menuBar };

// ---- states that other parts of the application fill (no equality) ----

/// An explanation being written: the partial answer so far.
struct ExplanationWriting {
    explainer::ExplanationDraft draft;
    friend bool operator==(const ExplanationWriting&, const ExplanationWriting&) = default;
};
/// One item's explanation for this run: being written, written, or failed.
using ExplanationState = std::variant<ExplanationWriting, explainer::Explanation, explainer::ExplainerFailure>;
struct ExplainingState {
    /// By path key (the catalog form of the item's path); entries are replaced, never removed.
    std::map<std::string, ExplanationState> explanations;
    /// The path key of the one item being explained now.
    std::optional<std::string> explainingPath;
    using Availability = explainer::ExplainerAvailability;
    Availability availability = Availability::unavailable;
    friend bool operator==(const ExplainingState&, const ExplainingState&) = default;
};

}  // namespace app

template <>
struct std::hash<app::SearchResult> {
    std::size_t operator()(const app::SearchResult& r) const noexcept {
        return support::hashValues(r.node, r.name, r.folder, r.size);
    }
};
