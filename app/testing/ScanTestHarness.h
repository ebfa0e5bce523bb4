/*
 * Lets a test drive launch and scans step by step on its own thread. The model posts its work to a
 * PumpExecutor, and nothing posted there runs until the test pumps; other threads may post
 * meanwhile, which is why the queue is locked. ScanHarness hands the model an environment whose
 * seams answer from the harness's fields and record much of what was asked. A test sets the
 * fields, makes a model, pumps until idle and then reads the records. The harness must outlive its
 * models, since the seams capture it.
 */
#pragma once
// The harness of the launch, scanning and location tests: one executor that stands for both the
// main thread and the background (closures run on the test's thread when the test pumps it, and a
// pump can wait for closures that the scanner's threads post), a manual clock, and recording fakes
// for every service the model's launch and scans call.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "app/scan/ScanFeature.h"
#include "app/scan/ScanLocations.h"
#include "app/shell/AppModel.h"
#include "app/testing/TestEnvironment.h"
#include "platform/volumes/MountTable.h"
#include "platform/volumes/MountedVolumes.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace app::testing {

/// Keeps posted closures until the test pumps them; a pump can wait (in real time, as a safety net
/// only) for closures that other threads post.
class PumpExecutor final : public support::Executor {
public:
    void post(support::Closure work) override {
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(work));
        }
        posted_.notify_all();
    }
    bool runOne() {
        support::Closure next;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) return false;
            next = std::move(pending_.front());
            pending_.pop_front();
        }
        // Runs without the lock: the closure may post again, and post would deadlock on a mutex
        // this thread already held.
        next();
        return true;
    }
    // Also runs what the closures themselves post, and counts it: one closure that posts two more
    // gives 3. Closures that post without end keep it from returning.
    std::size_t runAll() {
        std::size_t count = 0;
        while (true) {
            support::Closure next;
            {
                std::lock_guard lock(mutex_);
                if (pending_.empty()) return count;
                next = std::move(pending_.front());
                pending_.pop_front();
            }
            next();
            ++count;
        }
    }
    /// Drops what is still queued without running it (a closure may hold what holds the queue).
    void discard() {
        // Declared before the lock, so it is destroyed after the unlock: destroying a closure may
        // run destructors that post, and these need the mutex.
        std::deque<support::Closure> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(pending_);
    }
    /// Runs closures until `done` holds; false when it did not within the limit.
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        // Fixed once, so later posts do not extend it. It bounds only the waiting: a closure that
        // blocks is not interrupted.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            runAll();
            if (done()) return true;
            std::unique_lock lock(mutex_);
            // Wakes for a post only, so a `done` that another thread makes true without posting is
            // noticed at the next post or at the deadline, where it gets one last look.
            if (!posted_.wait_until(lock, deadline, [&] { return !pending_.empty(); })) return done();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<support::Closure> pending_;
};

struct ScanHarness {
    // Runs before any field is destroyed, so queued closures are released while the fields they
    // may refer to still exist.
    ~ScanHarness() { executor->discard(); }

    support::testing::TempFolder folder{"pardle-model"};
    std::shared_ptr<PumpExecutor> executor = std::make_shared<PumpExecutor>();
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();
    std::string home = folder.path() + "/home";

    // Read at each catalog load, so a test may change it between loads, unlike `offersMenuBarPage`
    // and `withOpener`, which count only when environment() runs.
    bool catalogFails = false;
    FullDiskAccessStatus access = FullDiskAccessStatus::granted;
    std::optional<space_accounting::SpaceReport> report;
    std::optional<scanner::ChangeJournal::Changes> journalAnswer;
    int journalQuestions = 0;
    std::vector<std::string> announcements;
    std::vector<std::string> calls;  ///< the seams of other parts, in the order they were called
    bool offersMenuBarPage = false;
    std::vector<std::string> openedURLs;
    bool openerSucceeds = false;
    bool withOpener = false;
    // Empty until the model asks to watch; a test then calls it to play the app's activation.
    std::function<void()> activated;
    std::function<void()> mountTableChanged;
    // Not created here: until a test writes it, the volumes are read from empty text.
    std::string mountInfoPath = folder.path() + "/mountinfo";
    int volumeReads = 0;
    /// When set, scans start through this instead of the scanner's own start.
    std::function<support::Result<std::shared_ptr<scanner::ScanSession>, scanner::ScanError>(
        const std::string&, const scanner::ScanOptions&)>
        startScan;
    std::vector<scanner::ScanOptions> scanOptions;

    ScanHarness() { std::filesystem::create_directories(home); }

    platform::UserDefaults defaults() const {
        return *platform::UserDefaults::suite("org.example.Pardle", folder.path() + "/defaults");
    }
    SnapshotStore store() const { return SnapshotStore{folder.path() + "/Scans"}; }

    AppModelEnvironment environment() {
        AppModelEnvironment environment;
        // Both roles share one queue, so main and background closures run one at a time in the
        // order posted. A closure that blocks waiting for another queued one would never finish.
        environment.mainExecutor = executor;
        environment.backgroundExecutor = executor;
        environment.clock = clock;
        environment.places = AppPlaces{rules::PathContext("/", home), "/", folder.path() + "/support", std::nullopt};
        environment.bundleIdentifier = "org.example.Pardle";
        environment.announce = [this](const std::string& text) { announcements.push_back(text); };
        environment.scan.loadCatalog = [this]() -> support::Result<rules::RuleCatalog, rules::RuleCatalog::LoadError> {
            if (catalogFails)
                return support::unexpected(
                    rules::RuleCatalog::LoadError{rules::RuleCatalog::LoadError::FileSystem{"no catalog here"}});
            return rules::testing::makeCatalog({rules::testing::makeRule("caches", {"~/cache"})});
        };
        environment.loadSpaceReport = [this](const std::string&)
            -> support::Result<space_accounting::SpaceReport, space_accounting::SpaceReportError> {
            if (!report) return support::unexpected(space_accounting::SpaceReportError{platform::SystemError{}});
            return *report;
        };
        environment.scan.changeJournal = [this](const node_model::JournalMarker&, const std::string&, std::int32_t,
                                                support::Duration) -> scanner::ChangeJournal::Changes {
            ++journalQuestions;
            // Without a prepared answer the journal counts as unavailable, which asks for a full
            // rescan.
            if (journalAnswer) return *journalAnswer;
            return scanner::ChangeJournal::FullRescanNeeded{scanner::ChangeJournal::RescanReason::unavailable};
        };
        environment.scan.startScan = [this](const std::string& path, const scanner::ScanOptions& options) {
            // Recorded before the start, so an attempt that fails is listed too. Rescans of a
            // single folder do not enter this list.
            scanOptions.push_back(options);
            if (startScan) return startScan(path, options);
            return scanner::DiskScanner::start(path, options);
        };
        environment.scan.rescanScannedFolder = [](const node_model::DiskScan& scan, NodeID node,
                                                  const scanner::ScanOptions& options, std::stop_token stop) {
            return scanner::DiskScanner::rescanFolder(scan, node, options, std::move(stop));
        };
        environment.settings.accessProbe = [this](const std::string&) { return access; };
        if (withOpener) {
            environment.settings.openSettingsURL = [this](const std::string& url) {
                openedURLs.push_back(url);
                return openerSucceeds;
            };
        }
        environment.settings.offersMenuBarPage = offersMenuBarPage;
        environment.settings.watchAppActivation = [this](std::function<void()> callback) {
            calls.push_back("watchAppActivation");
            activated = std::move(callback);
        };
        environment.scan.mountedVolumes = [this] {
            ++volumeReads;
            // Read afresh each time: a test rewrites the file and calls `mountTableChanged` to
            // play a mount or unmount.
            std::ifstream in(mountInfoPath);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            auto table = platform::parseMountInfo(text);
            return volumeLocations(platform::shownVolumes(
                table, [](const platform::MountEntry&) { return std::optional<std::string>(); },
                [](const platform::MountEntry& entry) { return entry.mountPoint.starts_with("/media"); }));
        };
        environment.scan.watchMountTable = [this](std::function<void()> changed) -> std::function<void()> {
            calls.push_back("watchMountTable");
            mountTableChanged = std::move(changed);
            // Does nothing, so `mountTableChanged` stays callable even after this has been called.
            return [] {};
        };
        environment.cleanup.observeWorkspaceApps = [this](CleanupFeature&) { calls.push_back("observeWorkspaceApps"); };
        return environment;
    }

    std::unique_ptr<AppModel> model() {
        return std::make_unique<AppModel>(store(), defaults(), std::nullopt, environment());
    }

    /// A folder tree under the temporary folder: "<name>/a/one" (10 bytes), "<name>/b/two" (20),
    /// "<name>/cache/three" (30).
    std::string makeTree(const std::string& name = "tree") {
        // Lies beside `home` unless the name is "home", which puts the tree's cache folder at the
        // path the catalog's one rule names.
        const std::string root = folder.path() + "/" + name;
        for (const auto& [path, size] :
             std::vector<std::pair<std::string, int>>{{"a/one", 10}, {"b/two", 20}, {"cache/three", 30}}) {
            std::filesystem::create_directories(std::filesystem::path(root + "/" + path).parent_path());
            std::ofstream(root + "/" + path) << std::string(static_cast<std::size_t>(size), 'x');
        }
        return root;
    }

    bool pumpUntilIdle(AppModel& model) {
        // The queue is emptied before the first look, so a scan that a queued closure starts is
        // waited for as well. False when the model is still not idle after 30 seconds.
        return executor->runUntil([&] { return model.scan().activity() == Activity::idle; });
    }
    // Does not wait: what a scanner thread posts later needs another pump.
    void pump() { executor->runAll(); }
};

/// A small space report: 1000 bytes, 400 available.
inline space_accounting::SpaceReport smallReport(std::string name = "Data") {
    space_accounting::SpaceReport report;
    report.path = "/";
    report.volumeName = std::move(name);
    report.totalCapacity = 1000;
    report.availableCapacity = 400;
    report.availableForImportantUsage = 400;
    return report;
}

}  // namespace app::testing
