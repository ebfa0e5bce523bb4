#pragma once
// The values of the hub pages: a page's rows, notices and page-wide removals, how each row is
// removed, the live results of the developer tools, and the user's limits for the large and old
// files page; with the row-tree operations every consumer shares and the limits' stored form.

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/core/SidebarItem.h"
#include "cleanup/CleanupPlan.h"
#include "dev-data/Docker.h"
#include "dev-data/Ollama.h"
#include "dev-data/Simulators.h"
#include "dev-data/ToolAction.h"
#include "dev-data/ToolQuery.h"
#include "node-model/NodeValues.h"
#include "platform/defaults/UserDefaults.h"
#include "rules/PathContext.h"
#include "rules/RuleModel.h"
#include "support/Date.h"

namespace app {

struct ScanDocument;

/// How a hub row is removed.
struct HubRemoval {
    /// Whole items of the current analysis, by index.
    struct Items {
        std::vector<std::int64_t> indexes;
        friend bool operator==(const Items&, const Items&) = default;
    };
    /// A tool's own command. Rows are copied and moved far more often than they are made, so the
    /// action is shared, never changed; two compare by the action's value.
    class Tool {
    public:
        Tool(dev_data::ToolAction action) : action_(std::make_shared<const dev_data::ToolAction>(std::move(action))) {}
        const dev_data::ToolAction& operator*() const { return *action_; }
        const dev_data::ToolAction* operator->() const { return action_.get(); }
        friend bool operator==(const Tool& a, const Tool& b) { return a.action_ == b.action_ || *a == *b; }

    private:
        std::shared_ptr<const dev_data::ToolAction> action_;
    };
    std::variant<Items, cleanup::CleanupPart, Tool> value;
    friend bool operator==(const HubRemoval&, const HubRemoval&) = default;
};

/// One row of a hub page; a group row holds its members in `children`.
struct HubRow {
    /// A kind prefix ("group:", "node:", "item:", "part:", "file:", "project:", "runtime:",
    /// "simulator:", "ollama:", "docker:") followed by a key.
    std::string id;
    std::string title;
    std::optional<std::string> detail;
    std::optional<support::Date> date;
    /// `date` is a date of use, backup or opening (as the page's `useDate` says), not of change.
    bool dateIsUse = false;
    std::uint64_t bytes = 0;
    std::optional<rules::Rule::Safety> safety;
    /// A row without a removal can't be chosen for a cleanup.
    std::optional<HubRemoval> removal;
    std::optional<node_model::NodeID> node;
    std::optional<std::string> ruleID;
    /// Shown under the name and carried into the cleanup review for the row's removal.
    std::optional<std::string> note;
    std::optional<std::vector<HubRow>> children;
    /// The project the row's build data belongs to is gone.
    bool goneProject = false;
    /// Removing the row runs a tool's own command, which can't be put back.
    bool usesCommand = false;
    /// The scan couldn't read the row's folder: its size says nothing of what it holds.
    bool unreadable = false;
    friend bool operator==(const HubRow&, const HubRow&) = default;

    /// The row, then each child's own flattened list, depth first. The rows are those of the tree
    /// given (which must outlive the list), so that walking a page copies nothing.
    static std::vector<const HubRow*> flattened(const HubRow& row);
    /// The flattened lists of the rows, one after the other.
    static std::vector<const HubRow*> flattenAll(const std::vector<HubRow>& rows);
    /// The rows of the flattened list that have a removal, in that order; nothing de-duplicated.
    static std::vector<const HubRow*> removals(const HubRow& row);
    /// `date`, or the distant past (so that undated rows come first in ascending order).
    static support::Date sortDate(const HubRow& row);
    /// One sort key of a table: negative, zero or positive as `a` goes before, beside or after `b`.
    using Comparison = std::function<std::weak_ordering(const HubRow& a, const HubRow& b)>;
    /// A copy whose children (at every depth) are sorted by the comparisons, the first deciding
    /// and the later ones breaking ties (a stable sort); absent children stay absent.
    static HubRow sortingChildren(const HubRow& row, const std::vector<Comparison>& comparisons);
    /// Sorts the rows by `bytes`, largest first; equal sizes keep their order.
    static void sortLargestFirst(std::vector<HubRow>& rows);
};

/// The distant past of the dates: the first of January of the year 1.
inline constexpr support::Date distantPast{-63114076800.0};

/// A notice of a hub page, with an optional link button.
struct HubNotice {
    struct OpenApp {
        std::string bundleID;
        std::string title;
        friend bool operator==(const OpenApp&, const OpenApp&) = default;
    };
    struct FullDiskAccess {
        friend bool operator==(const FullDiskAccess&, const FullDiskAccess&) = default;
    };
    using Action = std::variant<OpenApp, FullDiskAccess>;

    std::string id;
    std::string text;
    std::optional<Action> action;
    /// The symbol shown before the text.
    std::string symbol;
    /// A "Refresh" button follows: asking the page's tools again may clear the notice.
    bool offersRefresh = false;
    friend bool operator==(const HubNotice&, const HubNotice&) = default;
};

/// A page-wide removal, one item of the page header's "Clean Up" menu; its title is its identity.
struct HubPageAction {
    std::string title;
    std::string help;
    std::vector<HubRemoval> removals;
    /// Attached to every one of the removals in the cleanup review.
    std::optional<std::string> note;
    friend bool operator==(const HubPageAction&, const HubPageAction&) = default;
};

/// The content of one hub page, stamped with the revision of the document it was built from.
struct HubPage {
    /// What the dates of rows whose `dateIsUse` is true mean on this page.
    enum class UseDate { used, backedUp, opened };

    std::vector<HubRow> rows;
    std::string summary;
    std::vector<HubNotice> notices;
    std::vector<HubPageAction> actions;
    bool offersRemoval = false;
    /// When present and the page has no rows: the text of the request for access.
    std::optional<std::string> needsAccess;
    std::optional<std::string> emptyTitle;
    std::optional<std::string> emptyText;
    UseDate useDate = UseDate::used;
    std::int64_t revision = 0;
};

/// The limits of the large and old files page, stored in the application's defaults.
struct LargeFileLimits {
    static constexpr std::uint64_t sizeChoices[] = {500'000'000, 1'000'000'000, 2'000'000'000, 5'000'000'000,
                                                    10'000'000'000};
    static constexpr std::int64_t yearChoices[] = {1, 2, 3, 5};
    static constexpr std::string_view minSizeKey = "largeFilesMinSize";
    static constexpr std::string_view yearsKey = "largeFilesYears";

    std::uint64_t minSize = 500'000'000;
    std::int64_t years = 1;
    friend bool operator==(const LargeFileLimits&, const LargeFileLimits&) = default;

    /// The stored limits: a number (an integer, or a real of exact whole value) among the choices;
    /// anything else reads as the default (500 MB, 1 year).
    static LargeFileLimits load(const platform::UserDefaults& defaults);
    /// Stores both values as they are, through the writer of the application's defaults.
    static void save(const std::function<void(std::string_view key, platform::PlistValue value)>& write,
                     std::uint64_t minSize, std::int64_t years);
};

/// The result of a tool query as the pages see it.
template <class T>
struct LiveValue {
    std::optional<T> value;
    std::optional<dev_data::ToolQuery::Failure> failure;
    bool isLoading = false;
    bool hasLoaded = false;
};

/// The live inputs of the hub pages; `revision` grows with every change pages are built from.
struct HubLive {
    LargeFileLimits largeFiles;
    LiveValue<dev_data::Simulators> simulators;
    LiveValue<dev_data::DockerUsage> docker;
    /// The models of the user's folder ("~/.ollama/models"); none until read.
    std::optional<std::vector<dev_data::OllamaModel>> ollama;
    /// The models of the system service's folder.
    std::vector<dev_data::OllamaModel> ollamaService;
    bool ollamaRunning = false;
    /// The folder whose models the running server removes; none when it isn't running or it
    /// can't be told.
    std::optional<dev_data::OllamaStore> ollamaServed;
    bool isLoadingOllama = false;
    std::int64_t revision = 0;

    /// The limits from the defaults; no tool data, nothing loading, revision 0.
    static HubLive initial(const platform::UserDefaults& defaults);
};

/// The inputs of the page builders of the user's own files: the large-file limits, whether the
/// program may read the home's protected folders, the date the pages are built at, and when the
/// desktop says a file was last opened (empty: never known).
struct AppleDataInputs {
    LargeFileLimits largeFiles;
    bool fullDiskAccess = false;
    support::Date now;
    std::function<std::optional<support::Date>(const std::string& path)> lastOpened;
};

/// All hub pages of one build, by their sidebar item.
using HubPages = std::map<SidebarItem, HubPage>;

/// What one build of the hub pages works on: copies that nothing changes while the build runs.
struct HubBuildInputs {
    std::shared_ptr<const ScanDocument> document;
    HubLive live;
    AppleDataInputs apple;
    rules::PathContext context{"/", "/"};
    node_model::SizeMode mode = node_model::SizeMode::allocated;
    /// The user's data folder ("$XDG_DATA_HOME"); empty: "<home>/.local/share".
    std::string dataHome{};
};

/// Hashes a removal by its kind and the identity of what it removes (a tool's arguments with their
/// boundaries), so that equal removals share a note.
struct HubRemovalHash {
    std::size_t operator()(const HubRemoval& removal) const;
};
/// The notes of a review's removals; a removal absent here has none.
using HubRemovalNotes = std::unordered_map<HubRemoval, std::string, HubRemovalHash>;

}  // namespace app
