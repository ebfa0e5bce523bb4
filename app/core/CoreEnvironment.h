#pragma once
// What every feature of the application model takes from the model's surroundings: the executors,
// the lanes, the clock, the places and the bundle's identifier, and the seams that several features
// call. Each feature's own seams are in its environment, beside it; the application model's
// environment (app/shell/AppModelEnvironment.h) is this one with each feature's.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/core/AppPlaces.h"
#include "app/core/MapTools.h"
#include "app/core/ModelLanes.h"
#include "app/core/ModelTypes.h"
#include "app/core/NodeDetails.h"
#include "app/core/ScanDocument.h"
#include "platform/bundle/BundleInfo.h"
#include "space-accounting/SpaceReport.h"
#include "support/Clock.h"
#include "support/Executor.h"
#include "support/Json.h"
#include "support/Result.h"

namespace app {

struct CoreEnvironment {
    CoreEnvironment() = default;
    CoreEnvironment(const CoreEnvironment&) = default;
    CoreEnvironment(CoreEnvironment&&) = default;
    CoreEnvironment& operator=(const CoreEnvironment&) = default;
    CoreEnvironment& operator=(CoreEnvironment&&) = default;
    virtual ~CoreEnvironment() = default;

    std::shared_ptr<support::Executor> mainExecutor;
    std::shared_ptr<support::Executor> backgroundExecutor;
    /// The lanes of the background work; an empty lane runs on `backgroundExecutor`.
    ModelLanes lanes;
    std::shared_ptr<const support::Clock> clock;
    /// Whether this run reaches the services outside the program: crash reports, usage statistics,
    /// update checks and the privileged helper. The program turns it off once, at start-up, in a run
    /// under a test host (`leaveOutUnderTestHost`); nothing else asks how the program runs.
    bool outsideServices = true;
    AppPlaces places{rules::PathContext("/", "/"), "/", {}, std::nullopt};
    std::optional<std::string> bundleIdentifier;
    /// The bundle's identifier, or the application's own where there is no bundle: the subsystem
    /// of every log line and the name of the app's folders.
    std::string identifier() const { return bundleIdentifier.value_or(platform::BundleInfo::fallbackIdentifier); }

    // Seams filled by later parts of the application; each default answers nothing.
    std::function<std::vector<SearchResult>(const ScanDocument&, const std::string&, node_model::SizeMode,
                                            std::stop_token)>
        nameSearch;
    std::function<bool()> usageStatisticsOn;
    std::function<void(const std::string&)> recordScreenView;
    /// When a file was last opened (the node evidence's last-opened date).
    LastOpenedLookup lastOpened;
    /// Speaks a short announcement (the shell shows it in the status bar and logs it).
    std::function<void(const std::string&)> announce;
    /// The available capacity of "/" for important use; none when it cannot be read (the cleanup
    /// services fill it in `standard`).
    std::function<std::optional<std::int64_t>()> availableSpace;
    /// The space report of the volume of a path (the cleanup services fill it in `standard`).
    std::function<support::Result<space_accounting::SpaceReport, space_accounting::SpaceReportError>(
        const std::string&)>
        loadSpaceReport;
    /// Sends a usage event with its properties; called only when usage statistics are on (the
    /// usage-statistics glue fills it).
    std::function<void(const std::string&, const support::json::Json&)> sendUsageEvent;
    /// The program's name and version as journals record them (the cleanup services fill it).
    std::string journalSource;

    // Seams of the map tools, navigation and presentation; each names who fills it.
    /// The growth baseline a scan compares with (reads and may rotate the growth files); the history pages.
    std::function<std::optional<GrowthBaseline>(const node_model::NodeTable&, support::Date startedAt)>
        loadGrowthBaseline;
    /// One growth class byte per node; the history pages.
    std::function<std::vector<std::uint8_t>(const node_model::NodeTable&, node_model::SizeMode, const GrowthBaseline&)>
        classifyGrowth;
    /// Shows a file URL selected in the file manager; platform/desktop (standard() fills it).
    std::function<void(const std::string& fileURL)> revealInFileManager;
    /// Shows several file URLs selected in the file manager, in one request; platform/desktop
    /// (standard() fills it). Without it each is shown by `revealInFileManager`.
    std::function<void(const std::vector<std::string>& fileURLs)> revealItemsInFileManager;
    /// Registers what to call, on the main thread, with the file URL of each reveal that neither a
    /// file manager nor the default handler could show; platform/desktop (standard() fills it).
    std::function<void(std::function<void(const std::string& fileURL)> failed)> watchRevealFailures;
    /// Puts text on the clipboard; platform/desktop (standard() fills it).
    std::function<void(const std::string& text)> copyToClipboard;
    /// The system monitor's one-line summary; the system monitor page.
    std::function<std::string()> systemMonitorSummary;
};

}  // namespace app
