// The model's launch: the refreshes of what other parts own, the settling of interrupted cleanups
// before any watcher starts, the reload of the last scan, the question which folders changed since
// it, the space meter, and the onboarding pages; and the installing of a new current document.

#include <algorithm>
#include <system_error>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/AppPlaces.h"
#include "app/core/CleanupServices.h"
#include "app/core/ModelAsync.h"
#include "app/helper/HelperFeature.h"
#include "app/hubs/HubsFeature.h"
#include "app/inspector/InspectorFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanAsync.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/AppModel.h"
#include "crash-reports/CrashReporting.h"
#include "platform/ProcessResources.h"
#include "support/Translation.h"

namespace app {

namespace {

// The launch's own bookkeeping: the space report that loads beside the reload, and whether the
// launch itself set `loading` (a scan started while the cleanups were settling keeps its state).
struct LaunchState {
    std::optional<std::optional<space_accounting::SpaceReport>> report;
    std::function<void()> whenReport;
    bool setLoading = false;
    support::SteadyTime reloadStarted{};
};

// Moves a "last.scan" that cannot be read aside as "last.scan.bad" (replacing an older one), so
// that the next save does not wipe out the evidence. Gives the error text of the move, if any.
/// What the reload of the last scan gives: the scan, or none with a line for the status line when
/// the file was there but damaged.
struct Reloaded {
    std::optional<node_model::DiskScan> scan;
    std::optional<std::string> notice;
};

/// Whether `folder` is one the application writes itself: its support folder (the scans) or its
/// caches folder, or a folder inside them, or the folder of its settings file (that one alone).
/// The application's own writes are no change of the user's since a scan.
bool isOwnFolder(const std::string& folder, const std::vector<std::filesystem::path>& ownTrees,
                 const std::filesystem::path& settingsFolder) {
    const std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
    if (!settingsFolder.empty() && path == settingsFolder.lexically_normal()) return true;
    for (const auto& tree : ownTrees) {
        if (tree.empty()) continue;
        const auto relative = path.lexically_relative(tree.lexically_normal());
        if (!relative.empty() && *relative.begin() != "..") return true;
    }
    return false;
}

std::optional<std::string> keepBadSnapshot(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path bad = file;
    bad += ".bad";
    std::filesystem::rename(file, bad, error);
    if (error) return error.message();
    return std::nullopt;
}

}  // namespace

void AppModel::start(std::function<void()> done) {
    if (hasStarted || !environment().launches) {
        if (done) done();
        return;
    }
    hasStarted = true;
    settings_->refreshAccess();
    helper_->refreshHelperStatus();
    panelAgent_->refreshAgentState();
    panelAgent_->restartAgentAfterUpdate();
    if (environment().inspector.refreshExplainerAvailability)
        environment().inspector.refreshExplainerAvailability(*inspector_);
    // Nothing below starts before the moves of interrupted runs are settled.
    ModelGuard<AppModel> self(this);
    cleanup_->settleInterruptedCleanups([self, done = std::move(done)]() mutable {
        if (self) self->continueLaunch(std::move(done));
    });
}

void AppModel::scanHandedOver(const std::string& path) {
    if (scan_->activity() == Activity::loading) {
        handedOver_ = path;
        return;
    }
    scan_->scan(path);
}

void AppModel::scanHandedOverWhenLoaded() {
    if (!handedOver_ || scan_->activity() == Activity::loading) return;
    const auto path = std::move(*handedOver_);
    handedOver_.reset();
    scan_->scan(path);  // refused, like any scan, when one may not start now
}

void AppModel::continueLaunch(std::function<void()> done) {
    // The watchers start only once the interrupted cleanups are settled.
    settings_->watchAppActivation();
    if (environment().cleanup.observeWorkspaceApps) environment().cleanup.observeWorkspaceApps(*cleanup_);
    scan_->watchMountedVolumes();

    auto state = std::make_shared<LaunchState>();
    // A scan the user started while the cleanups were settling owns `activity`; the launch then
    // neither sets nor clears it, and does not reload an older scan over a newer one.
    const bool reloads = scan_->activity() == Activity::idle && !scan_->document();
    if (reloads) {
        scan_->setActivity(Activity::loading);
        state->setLoading = true;
    }

    readSpaceReport(*scan_, [state](std::optional<space_accounting::SpaceReport> report) {
        state->report = std::move(report);
        if (auto next = std::move(state->whenReport)) next();
    });

    auto finish = [this, state, done = std::move(done)]() mutable {
        auto afterReport = [this, state, done = std::move(done)]() mutable {
            scan_->setSpaceReport(state->report ? *state->report : std::nullopt);
            updateMeter();
            onMain(this, [this] { cleanup_->refreshTrashSummary(environment().places); });
            if (state->setLoading && scan_->activity() == Activity::loading) scan_->setActivity(Activity::idle);
            if (!scan_->document() && settings_->access() == FullDiskAccessStatus::granted)
                scan_->scan(environment().places.scanRoot);
            settings_->prepareOnboarding(scan_->document() != nullptr);
            if (done) done();
        };
        if (state->report) {
            afterReport();
        } else {
            state->whenReport = std::move(afterReport);
        }
    };

    buildMatcher([this, state, reloads, finish = std::move(finish)](std::optional<std::string> failure) mutable {
        if (failure) {
            logger_.error("Couldn't load the rules catalog: {}", *failure);
            crash_reports::reportAppError("Couldn't load the rules catalog", *failure);
            setAlert(AppAlert{support::trText("Shell", "Explanations Aren't Available"),
                              support::trText("Shell",
                                              "The app's list of what files are couldn't be read. "
                                              "Reinstalling the app should fix this.")});
        }
        state->reloadStarted = environment().clock->steadyNow();
        if (!matcher || !reloads || !state->setLoading) {
            finish();
            return;
        }
        const auto store = store_;
        auto logger = logger_;
        inBackground(
            this,
            [store, logger]() -> Reloaded {
                auto loaded = store.load();
                if (loaded) return {std::move(*loaded), std::nullopt};
                logger.error("Couldn't reload the last scan: {}", loaded.error().description());
                if (auto moveError = keepBadSnapshot(store.fileURL())) {
                    logger.error("Couldn't keep the unreadable last scan aside: {}", *moveError);
                    return {std::nullopt, support::trText("Shell", "The last scan couldn't be read")};
                }
                return {std::nullopt, support::trFormat("Shell",
                                                        "The last scan couldn't be read and was set aside as "
                                                        "\u201C{0}\u201D")("last.scan.bad")};
            },
            [this, state, finish = std::move(finish)](Reloaded reloaded) mutable {
                // The user learns why the scan they expected isn't there (the line stays until the
                // next document).
                if (reloaded.notice) setStatusNotice(std::move(reloaded.notice));
                auto& scan = reloaded.scan;
                if (!scan || scan_->document()) {
                    finish();
                    return;
                }
                buildDocument(
                    *scan_, std::move(*scan),
                    [this, state, finish = std::move(finish)](std::shared_ptr<const ScanDocument> document) mutable {
                        if (scan_->document()) {  // a scan installed a newer one meanwhile
                            finish();
                            return;
                        }
                        installDocument(document, true);
                        cleanup_->relocateRecoveredMoves();
                        const double seconds =
                            support::secondsOf(environment().clock->steadyNow() - state->reloadStarted);
                        logger_.info("Reloaded the last scan ({} items) in {:.2f} s", document->scan.tree.count(),
                                     seconds);
                        detectChanges(*document);
                        finish();
                    });
            });
    });
}

void AppModel::buildMatcher(std::function<void(std::optional<std::string> failure)> next) {
    if (matcher) {
        next(std::nullopt);
        return;
    }
    auto load = environment().scan.loadCatalog;
    const auto context = environment().places.context;
    const auto now = environment().clock->now();
    // The built matcher, or why it could not be built.
    struct Built {
        std::shared_ptr<rules::RuleMatcher> matcher;
        std::string failure;
    };
    inBackground(
        this,
        [load, context, now]() -> Built {
            if (!load) return {nullptr, "The rules catalog isn't available."};
            auto catalog = load();
            if (!catalog) return {nullptr, catalog.error().description()};
            return {std::make_shared<rules::RuleMatcher>(std::move(*catalog), context, rules::Denylist::builtIn(), now),
                    {}};
        },
        [this, next = std::move(next)](Built built) mutable {
            if (!built.matcher) {
                next(built.failure);
                return;
            }
            matcher = std::move(*built.matcher);
            next(std::nullopt);
        });
}

void AppModel::installDocument(std::shared_ptr<const ScanDocument> document, bool resetsFocus,
                               std::optional<BreakdownTables> tables) {
    if (!scan_->document() || scan_->document()->revision != document->revision) {
        hubs().setHubChosen({});
        hubs().setHubSelection({});
    }
    setStatusNotice(std::nullopt);
    scan_->setDocument(std::move(document));
    refreshMapToolsForDocument();
    if (tables) {
        if (tablesTask_) tablesTask_->request_stop();
        tablesTask_.reset();
        scan_->setTables(std::move(*tables));
    } else {
        rebuildTables();
    }
    if (resetsFocus) {
        mapTools_->setMapFocus(NodeID::root);
        mapTools_->setSelection(std::nullopt);
        hubs().setSystemDataSelection(std::nullopt);
        hubs().setDeveloperSelection(std::nullopt);
        hubs().setAppleDataSelection(std::nullopt);
        mapTools_->setSearchText("");
    }
}

void AppModel::installUpdatedDocument(std::shared_ptr<const ScanDocument> document, BreakdownTables tables,
                                      const EditedTree& edited) {
    // Where the user stood, read in the old tree before the edited one replaces it.
    const NodeID focus = edited.carriedFocus(mapTools_->mapFocus());
    const auto selection = edited.carried(mapTools_->selection());
    const auto systemData = edited.carried(hubs().systemDataSelection());
    const auto developer = edited.carried(hubs().developerSelection());
    const auto appleData = edited.carried(hubs().appleDataSelection());
    installDocument(std::move(document), false, std::move(tables));
    mapTools_->setSearchResults({});
    mapTools_->search();
    mapTools_->setMapFocus(focus);
    mapTools_->setSelection(selection);
    hubs().setSystemDataSelection(systemData);
    hubs().setDeveloperSelection(developer);
    hubs().setAppleDataSelection(appleData);
}

void AppModel::detectChanges(const ScanDocument& document) {
    const auto& info = document.scan.info;
    if (!info.journal || !info.volume) {
        scan_->setChanges(Changes::unknown());
        return;
    }
    const auto marker = *info.journal;
    const auto root = info.rootPath;
    const auto device = info.volume->deviceID;
    const auto revision = document.revision;
    auto journal = environment().scan.changeJournal;
    std::vector<std::filesystem::path> ownTrees{environment().places.supportFolder, environment().places.cache()};
    const std::filesystem::path settingsFolder = defaults_.path().parent_path();
    inLane(
        this, Lane::journal,
        [journal, marker, root, device]() -> scanner::ChangeJournal::Changes {
            if (!journal)
                return scanner::ChangeJournal::FullRescanNeeded{scanner::ChangeJournal::RescanReason::unavailable};
            auto changes = journal(marker, root, device, support::durationFromSeconds(10));
            // The replay is the last work of a relaunch: what the reload and the replay freed
            // goes back to the system, so the program rests at the size of what it shows.
            platform::releaseFreeMemory();
            return changes;
        },
        [this, revision, ownTrees, settingsFolder](scanner::ChangeJournal::Changes answer) {
            if (!scan_->document() || scan_->document()->revision != revision) return;
            if (auto* changed = std::get_if<scanner::ChangeJournal::Changed>(&answer)) {
                const auto count = std::count_if(
                    changed->directories.begin(), changed->directories.end(),
                    [&](const std::string& folder) { return !isOwnFolder(folder, ownTrees, settingsFolder); });
                scan_->setChanges(count == 0 ? Changes::none() : Changes::changed(count));
            } else {
                scan_->setChanges(Changes::unknown());
            }
        });
}

void AppModel::refreshSpaceReport(Done done) {
    readSpaceReport(*scan_, [this, done](std::optional<space_accounting::SpaceReport> report) {
        // A failed load keeps the report held.
        if (report) scan_->setSpaceReport(std::move(report));
        updateMeter();
        run(done);
    });
}

void AppModel::updateMeter() {
    if (!scan_->spaceReport()) {
        scan_->setMeter(std::nullopt);
    } else {
        scan_->setMeter(SpaceMeter(*scan_->spaceReport(), scan_->document() ? &scan_->document()->scan : nullptr));
    }
    rebuildTables();
}

}  // namespace app

namespace app {

// Brings the highlight options, marks and growth colours in line with the new document.
void AppModel::refreshMapToolsForDocument() {
    mapTools().rebuildMapTools();
}

}  // namespace app
