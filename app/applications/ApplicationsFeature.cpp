// The Applications page: loading the inventory by generation, measuring what the last scan did not
// include in batches, the selections; opening and checking an uninstall review; the space history
// store (the process's shared one, asked of the neighbours).

#include "app/applications/ApplicationsFeature.h"

#include <QUuid>

#include "app-evidence/LinuxApps.h"
#include "app/applications/ApplicationsInventory.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/CleanupFlow.h"
#include "app/core/FeatureServices.h"
#include "app/core/MapTools.h"
#include "app/core/ModelAsync.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "cleanup/Preflight.h"
#include "platform/Logger.h"
#include "rules-catalog/RulesCatalog.h"
#include "rules/Denylist.h"
#include "support/Translation.h"
#include "uninstaller/LeftoverFinder.h"
#include "uninstaller/LibraryIndex.h"

namespace app {

using uninstaller::Leftover;
using uninstaller::UninstallPlaces;

namespace {

// A new random id for each review. Results of a check are matched by it, so a check begun for a
// closed review cannot land on one opened later for the same application.
std::string newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

/// The places of an uninstall's search: every place with Full Disk Access or a fixture root.
UninstallPlaces uninstallPlaces(const FeatureServices& services, const SettingsFeature& settings) {
    const auto& places = services.environment().places;
    const bool fullDiskAccess = settings.access() == FullDiskAccessStatus::granted || places.fixtureRoot.has_value();
    return UninstallPlaces(places.context, fullDiskAccess);
}

using MeasuringList = std::vector<std::pair<std::string, node_model::NodeKind>>;

}  // namespace

// The features are kept as references, so they must outlive this object. Only the services are
// held non-const; what the feature does to the others goes out as signals or through the
// neighbours.
ApplicationsFeature::ApplicationsFeature(FeatureServices& services, const ApplicationsEnvironment& environment,
                                         const ScanFeature& scan, const MapToolsFeature& mapTools,
                                         const CleanupFeature& cleanup, const SettingsFeature& settings,
                                         const HelperFeature& helper)
    : services_(services),
      environment_(environment),
      scan_(scan),
      mapTools_(mapTools),
      cleanup_(cleanup),
      settings_(settings),
      helper_(helper) {}

// Asks a running uninstall to stop and cancels the wait after a quit request. The worker is a
// `std::jthread`, whose own destruction joins it, so destroying the feature waits until the run
// has ended.
ApplicationsFeature::~ApplicationsFeature() {
    if (uninstallWorker_) uninstallWorker_->request_stop();
    quitTimer_.cancel();
}

// ---- the page ----

const AppRow* ApplicationsPage::row(const std::string& id) const {
    // The pointer points into `rows`: it is valid only until the page's rows are replaced, as a
    // finished load does. Callers copy what they need before they let anything change the page.
    for (const auto& row : rows)
        if (row.id() == id) return &row;
    return nullptr;
}

const uninstaller::RemovedApp* ApplicationsPage::removedApp(const std::string& id) const {
    for (const auto& app : removed)
        if (app.id == id) return &app;
    return nullptr;
}

// Null both when nothing is selected and when the selected id is no longer among the rows.
const AppRow* ApplicationsPage::selectedRow() const {
    return selection ? row(*selection) : nullptr;
}

const uninstaller::RemovedApp* ApplicationsPage::selectedRemovedApp() const {
    return removedSelection ? removedApp(*removedSelection) : nullptr;
}

// Sums with `saturatingAdd`, so that a huge total cannot wrap round to a small one. The result can
// change while measuring runs, as each batch fills in more leftover sizes.
std::uint64_t AppRow::leftoverBytes(node_model::SizeMode mode) const {
    std::uint64_t total = 0;
    for (const auto& leftover : leftovers) total = cleanup::saturatingAdd(total, sizeIn(leftover.sizes, mode));
    return total;
}

void ApplicationsFeature::historyStore(std::function<void(std::shared_ptr<history::HistoryStore>)> answer) {
    // The process's one store; a failed opening answers none and is tried again by the next caller.
    if (!neighbours_.historyStore) return answer(nullptr);
    // The answer may come later than this call, whereas without a neighbour it came at once,
    // inside the call. Callers have to be ready for both.
    neighbours_.historyStore(std::move(answer));
}

// Marks the page as loading under a new generation, gets the history store, reads the inventory in
// the background, then applies the result on the main thread and starts the measuring.
void ApplicationsFeature::loadApplications(bool force, std::function<void()> done) {
    // An unforced call asks only whether a load was ever started. While the first load still runs
    // the phase is already `loading`, so `done` runs at once, before the rows are there.
    if (!force && applicationsPage_.phase != ApplicationsPage::Phase::notLoaded) {
        if (done) done();
        return;
    }
    // One load at a time: a forced load asked for while one runs joins the next, which starts when
    // the running one ends, so that every caller gets a page read after it asked, and a burst of
    // requests costs two loads.
    if (isLoading_) {
        // With load A running, forced requests B, C and D only set this flag and queue their
        // callbacks. When A ends, one load starts, and its end runs all three.
        followUpLoad_ = true;
        if (done) followUpDone_.push_back(std::move(done));
        return;
    }
    isLoading_ = true;
    // Wraps the caller's `done` and has to run on every way out of the load, for it alone clears
    // `isLoading_`. The caller goes first, while the flag is still set, so a forced load requested
    // from inside `done` joins the follow-up rather than starting a second one here.
    std::function<void()> finished = [this, done = std::move(done)] {
        if (done) done();
        isLoading_ = false;
        if (!followUpLoad_) return;
        followUpLoad_ = false;
        // The callbacks are taken out before the follow-up starts, since requests made during that
        // load queue in the same list and must wait for the one after it.
        auto waiting = std::move(followUpDone_);
        followUpDone_.clear();
        loadApplications(true, [waiting = std::move(waiting)] {
            for (const auto& call : waiting) call();
        });
    };
    std::int64_t generation = 0;
    mutateApplicationsPage([&](ApplicationsPage& page) {
        generation = ++page.generation;
        page.phase = ApplicationsPage::Phase::loading;
    });
    // Worked out once and used for both the search and the page's `fullDiskAccess`, so the page
    // tells the access its rows were really read with, even if the setting changes meanwhile.
    auto places = uninstallPlaces(services_, settings_);
    historyStore([this, places, generation,
                  done = std::move(finished)](std::shared_ptr<history::HistoryStore> store) mutable {
        // Shares ownership of the whole document while pointing at its tree. The background work
        // can thus read the tree even if the scan replaces its document in the meantime. Stays
        // null when there is no scan.
        std::shared_ptr<const node_model::NodeTable> tree;
        if (const auto& document = scan_.document())
            tree = std::shared_ptr<const node_model::NodeTable>(document, &document->scan.tree);
        // The first function runs off the main thread and so captures copies and shared pointers,
        // never `this`. The second one touches the page.
        inBackground(
            &services_,
            [places, store, tree, own = services_.environment().bundleIdentifier,
             lastOpened = services_.environment().lastOpened] {
                // Stays empty when there is no store or its rows cannot be read; the load then
                // goes on without recorded removals. Cask data that fails to load is likewise
                // passed on as null.
                std::vector<uninstaller::RemovedAppRecord> records;
                if (store)
                    if (auto rows = store->removedApps(places.context.root()))
                        records = uninstaller::RemovedAppRecord::decodeAll(*rows);
                auto casks = app_evidence::CaskData::load(rules_catalog::casksPath());
                std::shared_ptr<const app_evidence::CaskData> kept;
                if (casks) kept = std::make_shared<const app_evidence::CaskData>(std::move(casks).value());
                return ApplicationsInventory::load(places, records, tree.get(), own, std::move(kept), lastOpened);
            },
            [this, places, generation, done = std::move(done)](ApplicationsInventory::Loaded loaded) {
                // A later generation owns the page now, so this result is dropped. `done` still
                // has to run: without it `isLoading_` would stay set and later forced loads would
                // queue without end.
                if (applicationsPage_.generation != generation) {
                    if (done) done();
                    return;
                }
                // Counted before the lists are moved into the page, as the log line below needs
                // the numbers.
                const auto rowCount = loaded.rows.size();
                const auto removedCount = loaded.removed.size();
                mutateApplicationsPage([&](ApplicationsPage& page) { page.rows = std::move(loaded.rows); });
                mutateApplicationsPage([&](ApplicationsPage& page) { page.removed = std::move(loaded.removed); });
                mutateApplicationsPage([&](ApplicationsPage& page) { page.fullDiskAccess = places.fullDiskAccess; });
                // The phase changes after the rows, the removed applications and the access are in
                // place, so an observer that sees `loaded` finds them all.
                mutateApplicationsPage([&](ApplicationsPage& page) {
                    page.phase = ApplicationsPage::Phase::loaded;
                    // A measuring run of an older load may have set it and stopped.
                    page.isMeasuring = false;
                });
                // Ids that survive the reload keep their selection; one that has gone is cleared,
                // so no selection names a missing entry.
                if (applicationsPage_.selection && !applicationsPage_.row(*applicationsPage_.selection))
                    mutateApplicationsPage([](ApplicationsPage& page) { page.selection.reset(); });
                if (applicationsPage_.removedSelection &&
                    !applicationsPage_.removedApp(*applicationsPage_.removedSelection))
                    mutateApplicationsPage([](ApplicationsPage& page) { page.removedSelection.reset(); });
                platform::Logger(services_.environment().identifier(), "uninstall")
                    .info("Found {} apps and {} removed apps' leftovers", rowCount, removedCount);
                onMain(&services_, [this, generation] { measureApplications(generation); });
                if (done) done();
            });
    });
}

// Collects the paths without sizes, bundles first, then the rows' leftovers, then those of removed
// applications, and measures them one batch after another. Closed leftovers are left out.
void ApplicationsFeature::measureApplications(std::int64_t generation) {
    auto list = std::make_shared<MeasuringList>();
    for (const auto& row : applicationsPage_.rows)
        if (!row.appSizes) list->emplace_back(app_evidence::measuredPath(row.app), node_model::NodeKind::directory);
    for (const auto& row : applicationsPage_.rows)
        for (const auto& leftover : row.leftovers)
            if (!leftover.sizes && !leftover.isClosed) list->emplace_back(leftover.path, leftover.itemKind);
    for (const auto& removed : applicationsPage_.removed)
        for (const auto& leftover : removed.leftovers)
            if (!leftover.sizes && !leftover.isClosed) list->emplace_back(leftover.path, leftover.itemKind);
    if (list->empty()) {
        finishMeasuring(generation);
        return;
    }
    if (!applicationsPage_.isMeasuring) mutateApplicationsPage([](ApplicationsPage& page) { page.isMeasuring = true; });
    // The function has to call itself after each batch. Capturing its own shared pointer would
    // keep it alive for ever, so it holds a weak one; the strong reference is the local `next` at
    // first, then `keep` in the pending completion, and goes with the last batch.
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [this, list, generation, weakNext = std::weak_ptr(next)](std::size_t from) {
        // The last batch is cut to the list's end: 30 paths give 0 to 12, 12 to 24 and 24 to 30,
        // end excluded.
        const auto end = std::min(list->size(), from + measuringBatch);
        MeasuringList batch(list->begin() + static_cast<std::ptrdiff_t>(from),
                            list->begin() + static_cast<std::ptrdiff_t>(end));
        inBackground(
            &services_, [batch = std::move(batch)] { return ApplicationsInventory::measure(batch); },
            [this, list, generation, end, keep = weakNext.lock()](std::map<std::string, node_model::NodeSizes> sizes) {
                // A newer load has replaced the rows, so the chain ends here. `finishMeasuring`
                // leaves the flag alone for an old generation, because it now belongs to the newer
                // load.
                if (applicationsPage_.generation != generation) {
                    finishMeasuring(generation);
                    return;
                }
                applyMeasuredSizes(sizes);
                if (end < list->size())
                    (*keep)(end);
                else
                    finishMeasuring(generation);
            });
    };
    (*next)(0);
}

// Matches by path rather than by position, so a path listed under several entries is filled in for
// each. Entries without a result keep what they had. The whole batch is one change of the page.
void ApplicationsFeature::applyMeasuredSizes(const std::map<std::string, node_model::NodeSizes>& sizes) {
    if (sizes.empty()) return;
    mutateApplicationsPage([&](ApplicationsPage& page) {
        for (auto& row : page.rows) {
            // The key must be `measuredPath`, the same one the list was built with, and not the
            // application's own path.
            if (auto found = sizes.find(app_evidence::measuredPath(row.app)); found != sizes.end())
                row.appSizes = found->second;
            for (auto& leftover : row.leftovers)
                if (auto found = sizes.find(leftover.path); found != sizes.end()) leftover.sizes = found->second;
        }
        for (auto& removed : page.removed)
            for (auto& leftover : removed.leftovers)
                if (auto found = sizes.find(leftover.path); found != sizes.end()) leftover.sizes = found->second;
    });
}

void ApplicationsFeature::finishMeasuring(std::int64_t generation) {
    if (applicationsPage_.generation != generation || !applicationsPage_.isMeasuring) return;
    mutateApplicationsPage([](ApplicationsPage& page) { page.isMeasuring = false; });
}

// Returns copies, so that the list can go to a background check while the page changes.
std::vector<app_evidence::AppIdentity> ApplicationsFeature::knownAppIdentities() const {
    std::vector<app_evidence::AppIdentity> known;
    for (const auto& row : applicationsPage_.rows) known.push_back(row.app);
    for (const auto& removed : applicationsPage_.removed)
        if (removed.identity) known.push_back(*removed.identity);
    return known;
}

void ApplicationsFeature::revealPaths(const FeatureServices& services, const std::vector<std::string>& paths) const {
    if (paths.empty()) return;
    std::vector<std::string> urls;
    urls.reserve(paths.size());
    for (const auto& path : paths) urls.push_back(fileURL(path, false));
    // One request with every item, so that the file manager shows them together.
    if (const auto& revealAll = services.environment().revealItemsInFileManager) return revealAll(urls);
    if (const auto& reveal = services.environment().revealInFileManager)
        for (const auto& url : urls) reveal(url);
}

// ---- opening and checking a review ----

bool ApplicationsFeature::canBeginUninstall() const {
    return canBeginUninstall(cleanup_, scan_);
}

bool ApplicationsFeature::canBeginUninstall(const CleanupFeature& cleanup, const ScanFeature& scan) const {
    return !uninstallReview_ && !cleanup.review() && !scan.isUpdatingScan() && !cleanup.isPuttingBack() &&
           !cleanup.isEmptyingTrash();
}

void ApplicationsFeature::beginUninstall(const std::string& rowID) {
    if (!canBeginUninstall()) return;
    const auto* row = applicationsPage_.row(rowID);
    if (!row || row->blocked) return;
    UninstallReview review;
    review.id = newIdentifier();
    review.subject = uninstaller::UninstallSubject::of(row->app, row->appSizes);
    review.identity = row->app;
    review.preselects = true;
    // Decided from the path in its abbreviated form, not from the absolute one.
    review.helperCanVouch =
        UninstallReview::canHelperVouch(row->app, services_.environment().places.context.abbreviate(row->app.path));
    review.leftovers = row->leftovers;
    openUninstallReview(std::move(review));
}

void ApplicationsFeature::beginLeftoverReview(const std::string& removedID) {
    if (!canBeginUninstall()) return;
    const auto* removed = applicationsPage_.removedApp(removedID);
    if (!removed) return;
    UninstallReview review;
    review.id = newIdentifier();
    // The subject gets no `app`. The check therefore skips its new search and works on the
    // leftovers the page already had.
    review.subject.bundleID = removed->id;
    review.subject.name = removed->name;
    review.identity = removed->identity;
    // Unlike an installed application, a removed one is preselected only if its removal was
    // recorded.
    review.preselects = removed->isRecorded();
    review.helperCanVouch = false;
    review.leftovers = removed->leftovers;
    openUninstallReview(std::move(review));
}

void ApplicationsFeature::openUninstallReview(UninstallReview review) {
    // Kept apart because the review is moved away on the next line; the check finds the review
    // again by this id.
    const auto id = review.id;
    setUninstallReview(std::move(review));
    // Drops the processes last read, so that the new review does not get an answer read for an
    // earlier one.
    instances_.reset();
    Q_EMIT runningAppsRefreshRequested();
    onMain(&services_,
           [this, id, known = knownAppIdentities()]() mutable { checkUninstallReview(id, std::move(known)); });
}

// Works on a copy in the background and puts it back whole. No choice is lost by that, since
// `setUninstallChoice` refuses changes until the review is ready.
void ApplicationsFeature::checkUninstallReview(const std::string& id, std::vector<app_evidence::AppIdentity> known) {
    if (!uninstallReview_ || uninstallReview_->id != id) return;
    auto copy = *uninstallReview_;
    auto places = uninstallPlaces(services_, settings_);
    const auto& appPlaces = services_.environment().places;
    inBackground(
        &services_,
        [copy = std::move(copy), places, known = std::move(known), context = appPlaces.context,
         preflight = applicationPreflight(appPlaces), now = services_.environment().clock->now()]() mutable {
            // For an installed application the leftovers are searched afresh, and sizes known from
            // the page are carried over by path. If the page had A with a size and B without, and
            // the search finds A and C, then A keeps its size, C is measured below and B is gone.
            if (copy.subject.app) {
                std::map<std::string, std::optional<node_model::NodeSizes>> known_sizes;
                for (const auto& leftover : copy.leftovers) known_sizes.try_emplace(leftover.path, leftover.sizes);
                auto index = uninstaller::LibraryIndex::build(places);
                uninstaller::LeftoverFinder finder(places, ApplicationsInventory::sharedCaskData(),
                                                   rules::Denylist::builtIn());
                auto found = finder.findLeftovers(*copy.subject.app, known, index.entries(), index.jobsByProgram());
                for (auto& leftover : found) {
                    auto sizes = known_sizes.find(leftover.path);
                    leftover.sizes = sizes == known_sizes.end() ? std::nullopt : sizes->second;
                }
                copy.leftovers = std::move(found);
            }
            // Only what still lacks a size is measured, here in one go rather than in batches. A
            // path that yields no result stays without one.
            MeasuringList list;
            for (const auto& leftover : copy.leftovers)
                if (!leftover.sizes && !leftover.isClosed) list.emplace_back(leftover.path, leftover.itemKind);
            if (copy.subject.app && !copy.subject.appSizes)
                list.emplace_back(app_evidence::measuredPath(*copy.subject.app), node_model::NodeKind::directory);
            auto measured = ApplicationsInventory::measure(list);
            for (auto& leftover : copy.leftovers)
                if (!leftover.sizes)
                    if (auto found = measured.find(leftover.path); found != measured.end())
                        leftover.sizes = found->second;
            if (copy.subject.app && !copy.subject.appSizes)
                if (auto found = measured.find(app_evidence::measuredPath(*copy.subject.app)); found != measured.end())
                    copy.subject.appSizes = found->second;
            auto group = uninstaller::UninstallPlanner::plan(copy.subject, copy.leftovers, context,
                                                             [](const std::string&) { return std::nullopt; });
            // The check looks at every item as it stands, without the window of recent changes.
            preflight.recentChangeWindow = 0;
            auto problems = preflight.checkTargets(group.targets, now);
            copy.problems = std::move(problems);
            // Comes after the leftovers, sizes and problems are set, so the choice is made on the
            // complete review. The phase turns `ready` in the same copy, so the page never shows a
            // ready review without its problems.
            copy.preselect();
            copy.phase = UninstallReview::Phase::ready();
            return copy;
        },
        [this, id](UninstallReview checked) {
            // The review may have been closed or replaced during the check; its result is then
            // dropped.
            if (!uninstallReview_ || uninstallReview_->id != id) return;
            // Counted before the move. One chosen item is announced as "1 item", three as "3
            // items".
            const auto chosen = static_cast<std::int64_t>(checked.chosen.size());
            setUninstallReview(std::move(checked));
            if (services_.environment().announce)
                services_.environment().announce(support::trFormat(
                    "Applications", "Checked. {0, plural, one {# item} other {# items}} chosen.")(chosen));
        });
}

void ApplicationsFeature::closeUninstallReview() {
    // A review that is still being checked may be closed, as the check's result then finds no
    // matching id. A running one stays open.
    if (uninstallReview_ && uninstallReview_->isRunning()) return;
    setUninstallReview(std::nullopt);
}

void ApplicationsFeature::setUninstallChoice(const std::vector<std::string>& paths, bool isOn) {
    if (!uninstallReview_ || uninstallReview_->phase.kind != UninstallReview::Phase::Kind::ready) return;
    mutateUninstallReview([&](std::optional<UninstallReview>& review) {
        for (const auto& path : paths) {
            // Leaving a path out needs no permission, and erasing one that was not chosen changes
            // nothing.
            if (!isOn) {
                review->chosen.erase(path);
                continue;
            }
            // A path is allowed only if it is the application's own or a leftover's, and that
            // entry is not blocked. A path the review does not contain stays false and is ignored.
            bool allowed = false;
            if (review->subject.app && review->subject.app->path == path) allowed = !review->appBlock();
            for (const auto& leftover : review->leftovers)
                if (leftover.path == path) allowed = allowed || !review->block(leftover);
            if (allowed) review->chosen.insert(path);
        }
    });
}

}  // namespace app

#include "moc_ApplicationsFeature.cpp"
