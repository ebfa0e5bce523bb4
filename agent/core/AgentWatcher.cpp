/*
 * Keeps a map of installed applications by path and reports those that vanish from it. The
 * constructor only stores options; start scans in the background, stores the result on the main
 * thread and opens the folder watch. From then on folder events open a batch, the batch's end sets
 * the timer for check, check rescans off the main thread, and finishCheck compares the result with
 * the stored inventory, calls onRemoval and stores the new one. Background work gets copies of the
 * places and the inventory, and members change on the main thread, so there are no locks.
 */
#include "agent/core/AgentWatcher.h"

#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/Logger.h"
#include "platform/defaults/UserDefaults.h"
#include "support/Unicode.h"
#include "uninstaller/AppDiscovery.h"
#include "uninstaller/ItemMeasurer.h"

namespace agent {
namespace {

// Folds ASCII letters only, so the result does not depend on the process locale; bytes of
// multi-byte characters pass unchanged. Identifiers are compared in this form.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

/// The path itself, a symbolic link not followed.
std::filesystem::file_status statusOf(const std::string& path) {
    // The error code overload keeps a missing or unreadable path from throwing. The status then
    // has a type for which both exists and isFolder answer false.
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored);
}

// Since links are not followed, a symbolic link to a folder is not a folder here, and renewWatch
// leaves it out of its list.
bool isFolder(const std::string& path) {
    return std::filesystem::is_directory(statusOf(path));
}

// A dangling symbolic link counts as existing, because the link itself is looked at and not its
// target.
bool exists(const std::string& path) {
    return std::filesystem::exists(statusOf(path));
}

}  // namespace

AgentWatcher::AgentWatcher(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    // Only the clock has a fallback. The main executor is dereferenced by start, check and isBack,
    // so the options must carry one.
    if (!options_.clock) options_.clock = &support::SystemClock::shared();
}

// Clears the shared flag before anything is torn down. Continuations hold it weakly and test it
// together with the QPointer, so one that is delivered later finds it false or gone and leaves the
// members alone.
AgentWatcher::~AgentWatcher() {
    *alive_ = false;
    stop();
}

bool AgentWatcher::isGathering() const {
    return gathering_.isPending();
}

bool AgentWatcher::isCheckScheduled() const {
    return pending_.isPending();
}

support::Future<AgentWatcher::Inventory> AgentWatcher::scan(Inventory known) const {
    return uninstaller::UninstallerIO::run(
        uninstaller::UninstallerIO::Lane::background, [places = options_.places, known = std::move(known)] {
            // Keyed by path, so two installed copies with the same identifier stay separate
            // entries.
            Inventory found;
            for (auto& identity : uninstaller::AppDiscovery::installedApps(places, false, known)) {
                found.emplace(identity.path, std::move(identity));  // the first wins
            }
            return found;
        });
}

// The started flag is set before the scan is queued, so a second call during the scan does not
// queue another. stop leaves the flag set, so a later start returns at once.
void AgentWatcher::start() {
    if (started_) return;
    started_ = true;
    std::weak_ptr<bool> alive = alive_;
    QPointer<AgentWatcher> guard(this);
    scan({}).then(*options_.main, [guard, alive](const Inventory& found) {
        auto living = alive.lock();
        if (!guard || !living || !*living) return;
        guard->inventory_ = found;
        platform::Logger{guard->options_.logSubsystem, "watcher"}.info("Watching {} apps", found.size());
        guard->openWatch();
        // Set last, so hasStarted turns true only after the inventory is stored and the attempt to
        // open the watch is over.
        guard->hasInventory_ = true;
    });
}

// The notifier goes before the watch because it listens on the descriptor the watch supplied.
// Cancelling both timers drops an open batch as well as a waiting check.
void AgentWatcher::stop() {
    notifier_.reset();
    watch_.reset();
    watched_.clear();
    gathering_.cancel();
    pending_.cancel();
}

// Called once the first inventory is stored, so that events have something to be compared with.
// One existing folder among the application and Flatpak folders is enough to go on; without a
// valid watch the pointer stays null, which makes renewWatch, eventsArrived and check return
// early.
void AgentWatcher::openWatch() {
    if (!started_) return;
    bool any = false;
    for (const auto& folder : options_.places.appFolders) any = any || exists(options_.places.expand(folder));
    for (const auto& folder : uninstaller::AppDiscovery::flatpakAppFolders())
        any = any || exists(options_.places.expand(folder));
    if (!any) return;  // no application folder: nothing is ever reported
    watch_ = std::make_unique<platform::FolderWatch>();
    if (!watch_->isValid()) {
        watch_.reset();
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(watch_->descriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { eventsArrived(); });
    renewWatch();
}

// Rebuilds the whole folder list instead of patching it, and runs again after each finished check,
// so sub-folders that appeared or went since are taken into account. Under an application folder,
// "Utilities" is added while "Foo.app" is skipped; a folder named just ".app" fails the length
// test and is not taken for an application.
void AgentWatcher::renewWatch() {
    if (!watch_) return;
    std::vector<std::string> folders;
    for (const auto& logical : options_.places.appFolders) {
        const auto folder = options_.places.expand(logical);
        if (!isFolder(folder)) continue;
        folders.push_back(folder);
        // The discovery reads one level of sub-folders; never inside an application.
        for (const auto& name : uninstaller::AppDiscovery::visibleEntries(folder)) {
            const auto child = folder + "/" + name;
            if (name.size() > 4 && name.ends_with(".app")) continue;
            if (isFolder(child)) folders.push_back(child);
        }
    }
    for (const auto& logical : uninstaller::AppDiscovery::flatpakAppFolders()) {
        const auto folder = options_.places.expand(logical);
        if (isFolder(folder)) folders.push_back(folder);
    }
    const auto outcome = watch_->watch(folders);
    // The count is read as the length of a prefix: with 10 folders and 7 watched, the first 7 are
    // kept. List order therefore decides what is left out at the limit, which is logged once per
    // watcher.
    watched_.assign(folders.begin(), folders.begin() + static_cast<std::ptrdiff_t>(outcome.watched));
    if (outcome.reachedLimit && !warnedLimit_) {
        warnedLimit_ = true;
        platform::Logger{options_.logSubsystem, "watcher"}.error(
            "Watching only {} of {} app folders: the system's limit", outcome.watched, folders.size());
    }
}

// With events at 0 s and 1.5 s, the second joins the batch that ends at 2 s, and the check is due
// at 12 s. An event at 5 s opens a new batch ending at 7 s, which moves the check to 17 s.
void AgentWatcher::eventsArrived() {
    if (!watch_ || !watch_->readEvents()) return;
    // The first event of a batch opens it; the batch's end restarts the wait for the check.
    if (gathering_.isPending()) return;
    QPointer<AgentWatcher> guard(this);
    gathering_ = options_.clock->after(support::durationFromSeconds(gatherSeconds), options_.main, [guard] {
        if (guard) guard->batchEnded();
    });
}

void AgentWatcher::batchEnded() {
    QPointer<AgentWatcher> guard(this);
    // Assigning the timer replaces the one from an earlier batch, so a steady run of changes leads
    // to one check after it calms down.
    pending_ = options_.clock->after(support::durationFromSeconds(checkDelaySeconds), options_.main, [guard] {
        if (guard) guard->check();
    });
    ++batches_;
}

// Maps application paths to seconds since the reference date, the same scale finishCheck uses for
// the current time. A missing suite, key or dictionary gives an empty map.
std::map<std::string, double> AgentWatcher::uninstalling() const {
    std::map<std::string, double> dates;
    auto defaults = platform::UserDefaults::suite(
        options_.appDomain, options_.defaultsFolder.empty() ? platform::UserDefaults::folder(options_.appDomain)
                                                            : std::filesystem::path(options_.defaultsFolder));
    if (!defaults) return dates;
    auto value = defaults->object("uninstallingApps");
    if (!value || !value->dictionary()) return dates;
    for (const auto& [path, date] : *value->dictionary()) {
        // A single value that is not a date discards the whole dictionary, including entries
        // already read, so no removal is held back on its account.
        if (!date.date()) return {};
        dates[path] = date.date()->sinceReferenceDate;
    }
    return dates;
}

// Requests that arrive during a run collapse into one repeat, however many there are. The running
// scan works on a copy of the inventory, and finishCheck clears the flag.
void AgentWatcher::check() {
    if (!watch_) return;
    // A check due while one runs is not dropped: it runs once that one has finished, so that what
    // changed meanwhile is seen.
    if (checking_) {
        checkAgain_ = true;
        return;
    }
    checking_ = true;
    std::weak_ptr<bool> alive = alive_;
    QPointer<AgentWatcher> guard(this);
    // The scan, and the system's answers for the applications gone from it, off the main thread.
    const bool asksTheSystem = options_.places.context.root() == "/";
    uninstaller::UninstallerIO::run(uninstaller::UninstallerIO::Lane::background, [places = options_.places,
                                                                                   known = inventory_, asksTheSystem,
                                                                                   isInstalled = options_.isInstalled] {
        std::pair<Inventory, std::set<std::string>> result;
        auto& [scanned, elsewhere] = result;
        for (auto& identity : uninstaller::AppDiscovery::installedApps(places, false, known)) {
            scanned.emplace(identity.path, std::move(identity));
        }
        std::set<std::string> present;
        for (const auto& [path, identity] : scanned) present.insert(lowered(identity.bundleID));
        if (!asksTheSystem) return result;
        const uninstaller::HomeAppIndex index(places);
        for (const auto& [path, identity] : known) {
            // Only applications missing by path and by identifier are asked about. One moved from
            // "/Applications/Foo.app" to "/Applications/Tools/Foo.app" is still present by
            // identifier and is skipped here.
            if (scanned.contains(path) || present.contains(lowered(identity.bundleID))) continue;
            // A supplied function is called on the background lane, not on the main thread.
            const bool installed = isInstalled ? isInstalled(identity.bundleID)
                                               : uninstaller::AppDiscovery::isInstalled(identity.bundleID, index);
            if (installed) elsewhere.insert(identity.bundleID);
        }
        return result;
    }).then(*options_.main, [guard, alive](const std::pair<Inventory, std::set<std::string>>& result) {
        auto living = alive.lock();
        if (!guard || !living || !*living) return;
        guard->finishCheck(result.first, result.second);
    });
}

// Walks the old inventory and drops each entry that has an innocent explanation; what remains is
// reported. The new inventory must replace the old one only after the loop, and before a repeated
// check, or the same removal would be reported twice.
void AgentWatcher::finishCheck(Inventory scanned, const std::set<std::string>& elsewhere) {
    checking_ = false;
    std::set<std::string> present;
    for (const auto& [path, identity] : scanned) present.insert(lowered(identity.bundleID));
    const auto removing = uninstalling();
    const double now = options_.clock->now().sinceReferenceDate;
    std::vector<std::string> flatpaks;
    for (const auto& folder : uninstaller::AppDiscovery::flatpakAppFolders())
        flatpaks.push_back(options_.places.expand(folder) + "/");
    platform::Logger logger{options_.logSubsystem, "watcher"};
    for (const auto& [path, identity] : inventory_) {
        if (scanned.contains(path)) continue;
        if (present.contains(lowered(identity.bundleID))) continue;
        // An exact comparison is enough here, since check took these identifiers from the same
        // inventory that is being walked.
        if (elsewhere.contains(identity.bundleID)) continue;
        if (auto it = removing.find(path); it != removing.end()) {
            const double age = now - it->second;
            // An entry 600 s old suppresses the report, one 3600 s old no longer does. A date 200
            // s ahead gives an age of -200 and still suppresses, while one 400 s ahead does not.
            if (age < removingWindow && age >= -futureTolerance) continue;
        }
        // The slash added to each folder keeps a sibling whose name merely begins the same from
        // matching. Flatpak removals are always reported as not in the Trash.
        const bool flatpak = std::any_of(flatpaks.begin(), flatpaks.end(), [&item = path](const std::string& folder) {
            return item.starts_with(folder);
        });
        const bool wentToTrash = !flatpak && exists(options_.trashFolder + "/" + identity.bundleFileName());
        logger.info("An app left Applications (in the Trash: {})", wentToTrash ? 1 : 0);
        // The handler runs synchronously while the inventory is being iterated, so it must not
        // destroy the watcher.
        if (onRemoval) onRemoval(Removal{identity, wentToTrash});
    }
    inventory_ = std::move(scanned);
    renewWatch();
    ++checks_;
    if (checkAgain_) {
        checkAgain_ = false;
        check();
    }
}

// Makes a fresh scan, using the current inventory as known entries but leaving it unchanged, and
// asks the system only if the scan finds no match and the root is "/". The last continuation holds
// just the promise and no watcher, so it needs no check that the watcher is still alive.
support::Future<bool> AgentWatcher::isBack(const std::string& bundleID) {
    support::Promise<bool> promise;
    auto future = promise.future();
    const auto wanted = lowered(bundleID);
    const bool asksTheSystem = options_.places.context.root() == "/";
    auto isInstalled = options_.isInstalled;
    auto places = options_.places;
    uninstaller::UninstallerIO::run(uninstaller::UninstallerIO::Lane::background, [places, known = inventory_, wanted,
                                                                                   bundleID, asksTheSystem,
                                                                                   isInstalled] {
        for (const auto& identity : uninstaller::AppDiscovery::installedApps(places, false, known)) {
            if (lowered(identity.bundleID) == wanted) return true;
        }
        if (!asksTheSystem) return false;
        if (isInstalled) return isInstalled(bundleID);
        return uninstaller::AppDiscovery::isInstalled(bundleID, uninstaller::HomeAppIndex(places));
    }).then(*options_.main, [promise](bool back) { promise.resolve(back); });
    return future;
}

}  // namespace agent

#include "moc_AgentWatcher.cpp"
