// The uninstall run: a real program inside a bundle quit and its application moved into the real
// freedesktop Trash and put back by Undo; force quit after the wait; an AppImage moved as a file;
// Stop before the first item; and the finish's mends.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/ApplicationsPage.h"
#include "app/applications/tests/ApplicationsRig.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/testing/TestEnvironment.h"
#include "cleanup/run/CleanupRunner.h"
#include "node-model/NodeTable.h"
#include "scanner/DiskScanner.h"

namespace app {
namespace {

using namespace app::testing;
using Kind = UninstallReview::Phase::Kind;

/// A child process running the program with the arguments; killed and reaped when it goes.
struct Child {
    // Above zero while there is a child to end or reap. It goes back to -1 after reaping, because
    // the system may give the number to another process, which the destructor would then kill.
    pid_t pid = -1;
    Child(const std::string& program, std::vector<std::string> arguments) {
        pid = ::fork();
        if (pid == 0) {
            // The first argument is the program's own path, and the list ends with a null pointer,
            // as execv() requires. The pointers refer to strings that live until the program is
            // replaced. If that fails, _exit() ends the child at once, without running exit
            // handlers or flushing buffers copied from the test process.
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    /// Reaps the child once it has ended; whether it had.
    bool reaped() {
        if (pid <= 0) return true;
        int status = 0;
        // With WNOHANG the call returns 0 while the child still runs, so this never blocks and can
        // be polled from the rig's loop.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return true;
        }
        return false;
    }
    ~Child() {
        // SIGKILL is used because a child may ignore the quit signal, as the stubborn app does.
        // The wait after it can block safely within a test, since the signal cannot be ignored,
        // and it leaves no zombie behind.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// Returns what the command printed to standard output. A command that could not be started gives
// an empty string, so callers check for text they expect and not for success.
std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (auto read = std::fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), read);
        ::pclose(pipe);
    }
    return text;
}

std::shared_ptr<const ScanDocument> scanOf(const std::string& path, const AppModel& model, std::int64_t revision) {
    auto scan = scanner::DiskScanner::scan(path, {});
    // An exception ends the test with this message, which a helper that returns a value could not
    // do with an ASSERT.
    if (!scan) throw std::runtime_error("the folder could not be scanned");
    rules::RuleMatcher matcher(realCatalog(), model.environment().places.context, rules::Denylist::builtIn(),
                               model.environment().clock->now());
    return std::make_shared<const ScanDocument>(
        ScanDocument::make(std::move(scan).value(), matcher, revision, model.environment().clock->now(), {}));
}

/// Paths and sizes of every node below the root, for comparing trees.
std::map<std::string, std::uint64_t> contents(const node_model::NodeTable& tree) {
    // A map sorts by path, so two trees with the same files compare equal even when their nodes
    // were numbered in a different order.
    std::map<std::string, std::uint64_t> out;
    for (std::uint32_t i = 0; i < tree.count(); ++i) {
        node_model::NodeID node{i};
        out[tree.path(node)] = tree.sizes(node).logical;
    }
    return out;
}

bool waitForChild(Child& child, ApplicationsRig& rig) {
    // Polling through the rig lets the model's queued work go on during the wait. Reaping matters
    // as well as waiting: an ended child stays in the process table until its parent collects it.
    return rig.runUntil([&] { return child.reaped(); }, std::chrono::seconds(10));
}

TEST(UninstallRun, QuitsTheAppMovesItIntoTheTrashAndUndoPutsItBack) {
    ApplicationsRig f;
    // These settings come before f.model(), which builds the model from them. This test uses real
    // processes and a home of its own under the test home, so that real files reach the real
    // Trash.
    f.fixture = false;
    f.realProcesses = true;
    f.home = testHome() + "/e2e";
    const std::string editor = f.home + "/Applications/Editor.app";
    const std::string cache = f.home + "/.cache/com.acme.editor";
    makeApp(editor, "com.acme.editor");
    // A real program takes the place of the bundle's executable, so the running process has its
    // path inside the bundle.
    afs::copy_file("/bin/sleep", editor + "/Contents/MacOS/Editor", afs::copy_options::overwrite_existing);
    writeBytes(cache + "/blob", 3000);
    // Nothing about this file ties it to the app. It has to survive, and the tree comparison
    // further down would show it if it did not.
    writeBytes(f.home + "/Documents/keep.txt", 10);
    bool markedAtFirstMove = false;
    f.adjust = [&](AppModelEnvironment& env) {
        // Wraps the real runner to look at the stored defaults at the last moment before anything
        // moves. The bundle must be marked as being uninstalled by then, not afterwards. The call
        // is then passed on unchanged.
        env.applications.runGroups = [&](const auto& groups, auto kind, const auto& subject, const auto& environment,
                                         const auto& progress, std::stop_token stop, const auto& commands) {
            // The suite is opened anew, so this reads what was stored and not a value the model
            // merely holds in memory.
            auto defaults = platform::UserDefaults::suite("org.example.Pardle", f.folder.path());
            auto entries = defaults->object("uninstallingApps");
            markedAtFirstMove = entries && entries->dictionary() && entries->dictionary()->count(editor);
            return cleanup::CleanupRunner::runGroups(groups, kind, subject, environment, progress, stop, commands);
        };
    };
    auto model = f.model();
    // The model needs a scan of the same home, because the uninstall also takes the moved items
    // out of the open scan. That result is compared with a fresh scan below.
    model->scan().setDocument(scanOf(f.home, *model, model->nextRevision()));
    model->matcher = model->scan().document()->matcher;
    f.load(*model);
    auto& feature = model->applications();
    ASSERT_TRUE(feature.applicationsPage().row(editor));

    // Sleeps for 1000 seconds, far longer than the test, so the process ends because it was told
    // to and not by itself.
    Child app(editor + "/Contents/MacOS/Editor", {"1000"});
    feature.beginUninstall(editor);
    ASSERT_TRUE(f.waitForReview(*model, Kind::ready));
    ASSERT_TRUE(
        f.runUntil([&] { return !feature.reviewedAppInstances(*model).empty() || (f.clock->advance(1), false); },
                   std::chrono::seconds(10)));
    EXPECT_TRUE(feature.uninstallReview()->chosen.count(editor));
    EXPECT_TRUE(feature.uninstallReview()->chosen.count(cache));
    EXPECT_GE(feature.reviewedAppInstances(*model).size(),
              1u);  // another copy of the same app may run on a shared machine

    feature.quitReviewedApp();
    // Apps being quit are kept by bundle ID and not by process, so one entry covers several
    // running copies.
    EXPECT_TRUE(model->cleanup().quittingApps().count("com.acme.editor"));
    ASSERT_TRUE(waitForChild(app, f));
    f.clock->advance(1);  // the next read of the processes
    EXPECT_TRUE(feature.reviewedAppInstances(*model).empty());
    // The app quit in time, so there is nothing left to force.
    EXPECT_FALSE(feature.canForceQuitReviewedApp(*model));

    feature.confirmUninstall();
    // The phase changes within the call itself, before any queued work runs. That is what lets the
    // second press below be refused.
    EXPECT_EQ(feature.uninstallReview()->phase.kind, Kind::running);
    feature.confirmUninstall();  // a second press starts nothing more
    // Finished is not the end of the work: the open scan is updated and the page loads again as
    // well. Checking earlier could still find the old row or the old tree.
    ASSERT_TRUE(f.runUntil([&] {
        return feature.uninstallReview()->phase.kind == Kind::finished && !model->scan().isUpdatingScan() &&
               feature.applicationsPage().phase == ApplicationsPage::Phase::loaded &&
               !feature.applicationsPage().row(editor);
    }));
    f.runAll();
    const auto& report = *feature.uninstallReview()->phase.report;
    // The bundle and its cache, the two items that were checked.
    EXPECT_EQ(report.trashed.size(), 2u);
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_FALSE(afs::exists(editor));
    EXPECT_FALSE(afs::exists(cache));
    EXPECT_TRUE(markedAtFirstMove);
    EXPECT_FALSE(feature.uninstallProgress());

    // A separate tool lists the Trash, so this also shows that the entries carry their original
    // paths in the form other programs read.
    const auto listed = output("trash-list 2>/dev/null");
    EXPECT_NE(listed.find(editor), std::string::npos) << listed;
    EXPECT_NE(listed.find(cache), std::string::npos) << listed;
    std::string journal;
    // The journal's file name is not known here, so all files in the folder are read into one
    // text, which is then searched for the kind of run.
    for (const auto& entry : afs::directory_iterator(f.support + "/Cleanups"))
        journal += output("cat '" + entry.path().string() + "'");
    EXPECT_NE(journal.find("\"uninstall\""), std::string::npos) << journal;
    ASSERT_FALSE(f.events.empty());
    EXPECT_EQ(f.events.back().first, "app_uninstalled");
    EXPECT_NE(f.events.back().second.find("\"moved\":2"), std::string::npos);
    EXPECT_EQ(f.announcements.back(), "Moved 2 items to the Trash.");
    // The open scan was changed in place and not scanned again by hand. It must match a fresh scan
    // in paths and logical sizes, which also covers the totals of the parent folders. The revision
    // 99 plays no part in the comparison.
    EXPECT_EQ(contents(model->scan().document()->scan.tree), contents(scanOf(f.home, *model, 99)->scan.tree));

    ASSERT_EQ(f.undo->undoActionName(), "Uninstall");
    f.undo->undo();
    ASSERT_TRUE(
        f.runUntil([&] { return afs::exists(editor) && afs::exists(cache) && !model->cleanup().isPuttingBack(); }));
    EXPECT_TRUE(afs::exists(editor + "/Contents/Info.plist"));
    EXPECT_TRUE(afs::exists(cache + "/blob"));
}

TEST(UninstallRun, ForceQuitIsOfferedAfterTheWaitForAnAppThatIgnoresQuit) {
    ApplicationsRig f;
    f.realProcesses = true;
    // An identifier of its own: the end-to-end test runs a real app beside this one, and the model
    // finds an app's processes by its identifier.
    const std::string editor = f.root + "/Applications/Stubborn.app";
    makeApp(editor, "com.acme.stubborn");
    // A shell takes the place of the executable because it can be told to ignore the quit signal.
    afs::copy_file("/bin/bash", editor + "/Contents/MacOS/Editor", afs::copy_options::overwrite_existing);
    auto model = f.model();
    f.load(*model);
    auto& feature = model->applications();
    // The app says when it ignores the quit signal: a quit sent before that would end it.
    const std::string ignoring = f.root + "/stubborn-ignores-quit";
    Child app(editor + "/Contents/MacOS/Editor",
              {"-c", "trap '' TERM; : >'" + ignoring + "'; while :; do sleep 0.05; done"});
    ASSERT_TRUE(f.runUntil([&] { return afs::exists(ignoring); }, std::chrono::seconds(10)));
    feature.beginUninstall(editor);
    ASSERT_TRUE(f.waitForReview(*model, Kind::ready));
    ASSERT_TRUE(
        f.runUntil([&] { return !feature.reviewedAppInstances(*model).empty() || (f.clock->advance(1), false); },
                   std::chrono::seconds(10)));
    feature.quitReviewedApp();
    // Force quit is offered ten seconds after the quit request. At nine seconds, with all due work
    // run, it must still be refused; one more second reaches the limit.
    f.clock->advance(9);
    f.runAll();
    EXPECT_FALSE(feature.canForceQuitReviewedApp(*model));
    f.clock->advance(1);
    // This waits instead of checking once, because the offer also needs a reading of the processes
    // that shows the app still running.
    ASSERT_TRUE(f.runUntil([&] { return feature.canForceQuitReviewedApp(*model); }, std::chrono::seconds(10)));
    feature.forceQuitReviewedApp(*model);
    // The child ignores the ordinary quit signal, so its end shows that a stronger one was sent.
    EXPECT_TRUE(waitForChild(app, f));
    f.clock->advance(1);
    EXPECT_FALSE(feature.canForceQuitReviewedApp(*model));
}

/// A fixture with an AppImage and a removed application's leftovers, loaded.
struct RunFixture : ApplicationsRig {
    // The base class is built first, so home and root are ready for these paths. The app's name is
    // the part of the file name before the version, which is how ~/.cache/Tool comes to belong to
    // it.
    std::string tool = home + "/Applications/Tool-1.0-x86_64.AppImage";
    std::string toolCache = home + "/.cache/Tool";
    std::string goneCache = home + "/.cache/com.gone.app";
    // Created by start() and not by the constructor, so that a test can still set adjust,
    // instances or a tool after building the fixture.
    std::unique_ptr<AppModel> model;

    RunFixture() {
        writeBytes(tool, 7000);
        writeBytes(toolCache + "/blob", 100);
        writeBytes(goneCache + "/blob", 900);
        // This bundle is recorded as removed and never written to disk. That makes com.gone.app a
        // removed application with a leftover cache.
        app_evidence::AppIdentity gone;
        gone.path = root + "/Applications/Gone.app";
        gone.bundleID = "com.gone.app";
        gone.name = "Gone";
        recordRemoval(gone);
    }
    void start() {
        model = std::make_unique<AppModel>(SnapshotStore{support + "/Scans"},
                                           *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                           std::nullopt, environment());
        model->setWindowUndoManager(undo);
        load(*model);
    }
    ApplicationsFeature& feature() { return model->applications(); }
    // Valid only while a review is open; finished() therefore checks for one before it calls this.
    const UninstallReview& review() { return *feature().uninstallReview(); }
    /// The run has finished and the page has loaded again after it.
    bool finished() {
        // The generation is taken when the wait begins, so call this right after starting or
        // stopping the run. A load from before does not count. Called after the page has loaded
        // again, it would wait for a further load.
        const auto before = feature().applicationsPage().generation;
        return runUntil([&] {
            return feature().uninstallReview() && review().phase.kind == Kind::finished &&
                   feature().applicationsPage().generation > before &&
                   feature().applicationsPage().phase == ApplicationsPage::Phase::loaded &&
                   !model->scan().isUpdatingScan();
        });
    }
    // The fixture's own Trash below its root, so these tests leave the user's Trash alone. Moved
    // items lie in the files folder, as the freedesktop layout has it.
    std::string trash(const std::string& name) const { return root + "/Users/tester/.Trash/files/" + name; }
};

TEST(UninstallRun, AnAppImageMovesAsAFileAndComesBackByPutBack) {
    RunFixture f;
    f.start();
    f.feature().beginUninstall(f.tool);
    ASSERT_TRUE(f.waitForReview(*f.model, Kind::ready));
    // A single file has no bundle structure to inspect, and that alone must not count as a
    // problem.
    EXPECT_TRUE(f.review().problems.empty());
    EXPECT_TRUE(f.review().chosen.count(f.tool));
    f.feature().confirmUninstall();
    ASSERT_TRUE(f.finished());
    EXPECT_FALSE(afs::exists(f.tool));
    // The AppImage arrives as a plain file under its own name, not wrapped in a folder.
    EXPECT_TRUE(afs::is_regular_file(f.trash("Tool-1.0-x86_64.AppImage")));
    EXPECT_FALSE(f.feature().applicationsPage().row(f.tool));

    f.feature().putBackUninstall();
    // The result of putting back is stored in the review when the work is done, so its presence
    // marks the end.
    ASSERT_TRUE(f.runUntil([&] { return f.review().putBack.has_value(); }));
    EXPECT_TRUE(afs::is_regular_file(f.tool));
    f.runUntil([&] { return f.feature().applicationsPage().row(f.tool) != nullptr; });
}

TEST(UninstallRun, TheAppsUserServiceIsStoppedByTheServiceManagerBeforeItMoves) {
    ApplicationsRig f;
    f.fixture = false;
    f.home = testHome() + "/user-service";
    const std::string syncer = f.home + "/Applications/Syncer-1.0-x86_64.AppImage";
    const std::string unit = f.home + "/.config/systemd/user/syncer.service";
    writeBytes(syncer, 5000);
    // The quoted program path in ExecStart is what ties this unit to the AppImage. The unit's own
    // name alone would be weak evidence.
    app_evidence::fixtures::writeFile(unit, "[Service]\nExecStart=\"" + syncer + "\" --daemon\n");
    // The service manager's stand-in: it records each call, and whether the unit file was still
    // in place when it was asked to stop the service.
    const std::string systemctl = f.folder.path() + "/systemctl";
    const std::string log = f.folder.path() + "/systemctl.log";
    // Each call adds its arguments to the log as one line. If they contain " stop " and the unit
    // file still exists, "unit present" follows, which records the order of stopping and moving.
    // The exit status is 0 for each call, so the question whether the service is active is
    // answered with yes.
    app_evidence::fixtures::writeFile(systemctl, "#!/bin/sh\necho \"$*\" >> '" + log +
                                                     "'\ncase \"$*\" in *' stop '*) [ -e '" + unit +
                                                     "' ] && echo 'unit present' >> '" + log + "';; esac\nexit 0\n");
    ::chmod(systemctl.c_str(), 0755);
    f.adjust = [&](AppModelEnvironment& env) {
        // The launchctl path leads nowhere and systemctl is the script above, so no real service
        // is touched. The lambdas copy items, since they run long after this function has
        // returned.
        const uninstaller::BackgroundItems items({f.folder.path() + "/no-launchctl", systemctl, ::getuid()});
        env.applications.stopJobs = [items](const auto& jobs) { return items.stop(jobs); };
        env.applications.startJobs = [items](const auto& outcomes) { return items.start(outcomes); };
    };
    auto model = f.model();
    f.load(*model);
    auto& feature = model->applications();
    ASSERT_TRUE(feature.applicationsPage().row(syncer));
    feature.beginUninstall(syncer);
    ASSERT_TRUE(f.waitForReview(*model, Kind::ready));
    // The unit counts as a strong match and lies in the user's home, so it needs no administrator
    // and starts checked.
    ASSERT_TRUE(feature.uninstallReview()->chosen.count(unit)) << "the service that runs it starts checked";
    feature.confirmUninstall();
    ASSERT_TRUE(f.runUntil([&] {
        return feature.uninstallReview()->phase.kind == Kind::finished && !model->scan().isUpdatingScan() &&
               feature.applicationsPage().phase == ApplicationsPage::Phase::loaded;
    }));
    f.runAll();
    std::ifstream in(log);
    const std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // First the service is asked whether it is active, then stopped, and the last line proves the
    // unit file had not moved yet. A restart would add a further call; none follows, because the
    // unit did move.
    EXPECT_EQ(calls, "--user --quiet is-active -- syncer.service\n--user stop -- syncer.service\nunit present\n")
        << "stopped while its unit was still in place, and not started again once it moved";
    EXPECT_FALSE(afs::exists(unit));
    EXPECT_FALSE(afs::exists(syncer));
}

TEST(UninstallRun, StopBeforeTheFirstItemMovesNothing) {
    RunFixture f;
    f.adjust = [](AppModelEnvironment& env) {
        // Holds the run back before its first item until Stop is pressed, so the test does not
        // depend on timing. It has to be set before start(), which builds the model.
        env.applications.runGroups = [](const auto& groups, auto kind, const auto& subject, const auto& environment,
                                        const auto& progress, std::stop_token stop, const auto& commands) {
            std::mutex mutex;
            std::condition_variable_any stopped;
            std::unique_lock lock(mutex);
            // The condition is never true, so a stop request is the one thing that ends this wait.
            // The real runner then starts with a token that is already stopped and must report
            // each item as cancelled.
            stopped.wait(lock, stop, [] { return false; });
            return cleanup::CleanupRunner::runGroups(groups, kind, subject, environment, progress, stop, commands);
        };
    };
    f.start();
    f.feature().beginUninstall(f.tool);
    ASSERT_TRUE(f.waitForReview(*f.model, Kind::ready));
    f.feature().confirmUninstall();
    // The run is held in the wrapper on another thread, so this state can be checked without a
    // race.
    EXPECT_TRUE(f.model->cleanup().isMovingItems());
    f.feature().closeUninstallReview();  // not while it runs
    ASSERT_TRUE(f.feature().uninstallReview());
    f.feature().stopUninstall();
    ASSERT_TRUE(f.finished());
    const auto& report = *f.review().phase.report;
    EXPECT_TRUE(report.wasCancelled);
    EXPECT_TRUE(report.trashed.empty());
    // Checked first, because the loop below would pass on an empty list without testing anything.
    ASSERT_FALSE(report.skipped.empty());
    for (const auto& item : report.skipped) EXPECT_EQ(item.problem, cleanup::CleanupProblem::cancelled);
    EXPECT_TRUE(afs::exists(f.tool));
    // Nothing moved, so no Undo is registered that would do nothing.
    EXPECT_FALSE(f.undo->canUndo());
    // The bundle did not move: its "uninstallingApps" entry is gone again.
    auto defaults = platform::UserDefaults::suite("org.example.Pardle", f.folder.path());
    auto entries = defaults->object("uninstallingApps");
    // The dictionary itself stays; just the entry for this bundle is taken out.
    ASSERT_TRUE(entries && entries->dictionary());
    EXPECT_FALSE(entries->dictionary()->count(f.tool));
}

TEST(UninstallRun, MarkingKeepsTheLastHourAndReplacesAWrongValue) {
    RunFixture f;
    f.start();
    auto defaults = *platform::UserDefaults::suite("org.example.Pardle", f.folder.path());
    // A value of the wrong type under the key must not stop the marking. It is replaced by a
    // dictionary, which the read at the end relies on.
    ASSERT_TRUE(defaults.set("uninstallingApps", platform::PlistValue{std::string("not a dictionary")}).has_value());
    ApplicationsFeature::markUninstalling(*f.model, "/a");
    // "/a" is marked at 0 seconds, "/b" at 3000 and "/c" at 4000. At the last call "/a" is 4000
    // seconds old, more than the hour of 3600, and is dropped; "/b" is 1000 seconds old and stays.
    f.clock->advance(3000);
    ApplicationsFeature::markUninstalling(*f.model, "/b");
    f.clock->advance(1000);
    ApplicationsFeature::markUninstalling(*f.model, "/c");
    // The marks were written through another object, so this one has to read the stored values
    // again.
    defaults.reload();
    auto entries = defaults.object("uninstallingApps");
    ASSERT_TRUE(entries && entries->dictionary());
    std::vector<std::string> paths;
    for (const auto& [path, date] : *entries->dictionary()) paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/b", "/c"}));
}

TEST(UninstallRun, ARemovedAppIsForgottenEvenWhenTheSheetClosesEarly) {
    RunFixture f;
    f.start();
    f.feature().beginLeftoverReview("com.gone.app");
    ASSERT_TRUE(f.waitForReview(*f.model, Kind::ready));
    ASSERT_TRUE(f.review().chosen.count(f.goneCache));
    f.feature().confirmUninstall();
    // Waits for the run alone and not for the page, unlike finished(), so the sheet closes while
    // the work after the run may still be going on.
    ASSERT_TRUE(f.runUntil([&] { return f.review().phase.kind == Kind::finished; }));
    f.feature().closeUninstallReview();
    f.runUntil([&] { return f.feature().applicationsPage().removed.empty(); });
    EXPECT_TRUE(f.feature().applicationsPage().removed.empty());
    // Opens the history from disk, so the removal must be forgotten there and not just on the
    // page.
    auto store = history::HistoryStore::open(f.support + "/History").value();
    EXPECT_TRUE(store->removedApps(f.root)->empty());
}

TEST(UninstallRun, ChosenItemsOnlyTheHelperCouldMoveAreReportedAsSkipped) {
    RunFixture f;
    f.start();
    const std::string daemon = f.root + "/Library/LaunchDaemons/com.acme.tool.plist";
    writeBytes(daemon, 10);
    // Built by hand, because it needs a combination the fixture does not produce: a daemon the
    // helper could vouch for, while the run has no helper to use. The subject has no app, so no
    // bundle joins the two leftovers.
    UninstallReview review;
    review.id = "admin";
    review.subject.bundleID = "com.acme.tool";
    review.subject.name = "Tool";
    review.helperCanVouch = true;
    uninstaller::Leftover item;
    item.path = daemon;
    item.logicalPath = "/Library/LaunchDaemons/com.acme.tool.plist";
    item.kind = app_evidence::LeftoverKind::launchDaemon;
    item.itemKind = node_model::NodeKind::file;
    item.evidence = {uninstaller::Evidence::launchdJob("com.acme.tool")};
    item.needsAdministrator = true;
    // Starts as a copy of the daemon and changes what matters: the place, the kind and the need
    // for an administrator. One run then holds an item that can move and one that cannot.
    uninstaller::Leftover own = item;
    own.path = f.toolCache;
    own.logicalPath = "~/.cache/Tool";
    own.kind = app_evidence::LeftoverKind::caches;
    own.itemKind = node_model::NodeKind::directory;
    own.needsAdministrator = false;
    review.leftovers = {item, own};
    review.chosen = {daemon, f.toolCache};
    // The run starts from a ready review, and this one skips the search that would normally lead
    // there.
    review.phase = UninstallReview::Phase::ready();
    f.feature().setUninstallReview(review);
    f.feature().confirmUninstall();
    ASSERT_TRUE(f.finished());
    const auto& report = *f.review().phase.report;
    ASSERT_EQ(report.trashed.size(), 1u);
    EXPECT_EQ(report.trashed[0].path, f.toolCache);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].path, daemon);
    // The daemon is reported with its reason and does not silently vanish from the result, and it
    // does not keep the cache from moving.
    EXPECT_EQ(report.skipped[0].problem, cleanup::CleanupProblem::needsAdministrator);
    EXPECT_TRUE(afs::exists(daemon));
}

TEST(UninstallRun, ARefusedPutBackStoresNothing) {
    RunFixture f;
    f.start();
    f.feature().beginUninstall(f.tool);
    ASSERT_TRUE(f.waitForReview(*f.model, Kind::ready));
    f.feature().confirmUninstall();
    ASSERT_TRUE(f.finished());
    CleanupReview waiting;
    waiting.phase = CleanupReview::Phase::checking();
    f.model->cleanup().setReview(waiting);  // a cleanup review waits: Put Back is refused
    f.feature().putBackUninstall();
    // All queued work is run first, so a result that arrives late would be caught by the next
    // check.
    f.runAll();
    // A stored result would mark the items as put back although they are still in the Trash. Left
    // empty, it allows the second attempt below to succeed once the other review is gone.
    EXPECT_FALSE(f.review().putBack.has_value());
    EXPECT_FALSE(afs::exists(f.tool));
    f.model->cleanup().setReview(std::nullopt);
    f.feature().putBackUninstall();
    ASSERT_TRUE(f.runUntil([&] { return f.review().putBack.has_value(); }));
    EXPECT_TRUE(afs::exists(f.tool));
}

/// A user Flatpak app with its container, and a fake "flatpak" tool that records its arguments.
struct FlatpakFixture : RunFixture {
    std::string id = "org.example.Player";
    // The installation lies in the home, so it is a user installation and its removal is called
    // with --user.
    std::string deploy = home + "/.local/share/flatpak/app/" + id;
    std::string container = home + "/.var/app/" + id;
    std::string argvFile = folder.path() + "/flatpak-argv";

    FlatpakFixture() {
        makeFlatpak(home + "/.local/share/flatpak", id, "Player");
        writeBytes(container + "/config/settings", 300);
    }
    // Separate from the constructor, so that a test can also run without the tool.
    void installTool() {
        const std::string tool = root + "/usr/local/bin/flatpak";
        afs::create_directories(afs::path(tool).parent_path());
        // The temporary stream is closed at the end of this statement. That matters, because Linux
        // refuses to run a file that is still open for writing. The script overwrites its record,
        // so the file holds the last call.
        std::ofstream(tool) << "#!/bin/sh\necho \"$@\" > '" << argvFile << "'\n";
        afs::permissions(tool, afs::perms::owner_all | afs::perms::group_read | afs::perms::group_exec |
                                   afs::perms::others_read | afs::perms::others_exec);
    }
    std::string recorded() const {
        // If the tool never ran there is no file to open, and the line stays empty. A test uses
        // that to show that no call was made.
        std::ifstream in(argvFile);
        std::string line;
        std::getline(in, line);
        return line;
    }
    // Runs the whole uninstall with the container checked by hand. The returned report lives in
    // the open review, so it must be read before that review is closed or replaced.
    const cleanup::CleanupReport& uninstall() {
        feature().beginUninstall(deploy);
        waitForReview(*model, Kind::ready);
        EXPECT_TRUE(review().chosen.count(deploy));
        // A container may hold the user's own work: it starts unchecked.
        EXPECT_FALSE(review().chosen.count(container));
        feature().setUninstallChoice({container}, true);
        // Only the container goes to the Trash.
        std::uint64_t bytes = 0;
        for (const auto& leftover : review().leftovers)
            if (leftover.path == container) bytes = leftover.sizes->logical;
        // Without this check, two zeros would make the comparison below pass and prove nothing.
        EXPECT_GT(bytes, 0u);
        // The installation is chosen too but adds no bytes, since its tool removes it and nothing
        // of it goes to the Trash.
        EXPECT_EQ(review().bytesToMove(node_model::SizeMode::logical, false), bytes);
        feature().confirmUninstall();
        EXPECT_TRUE(finished());
        return *review().phase.report;
    }
};

TEST(UninstallRun, AFlatpakAppIsRemovedByItsToolAndItsDataGoesToTheTrash) {
    FlatpakFixture f;
    f.installTool();
    f.start();
    const auto& report = f.uninstall();
    EXPECT_EQ(f.recorded(), "uninstall --noninteractive --user org.example.Player");
    // The command is reported apart from the moved items, so the counts of the Trash do not
    // include the installation.
    ASSERT_EQ(report.commands.size(), 1u);
    EXPECT_FALSE(report.commands[0].problem);
    ASSERT_EQ(report.trashed.size(), 1u);
    EXPECT_EQ(report.trashed[0].path, f.container);
    EXPECT_TRUE(afs::exists(f.deploy));  // never moved: the tool removes it
    f.feature().putBackUninstall();
    ASSERT_TRUE(f.runUntil([&] { return f.review().putBack.has_value(); }));
    EXPECT_TRUE(afs::exists(f.container + "/config/settings"));
}

TEST(UninstallRun, AFlatpakWithoutItsToolOrStillRunningKeepsItsInstallation) {
    {
        FlatpakFixture f;
        f.start();
        const auto& report = f.uninstall();
        ASSERT_EQ(report.commands.size(), 1u);
        // A tool that cannot be found is reported on its command and does not stop the rest of the
        // run.
        EXPECT_EQ(report.commands[0].problem, cleanup::CleanupProblem::toolNotFound);
        EXPECT_EQ(report.trashed.size(), 1u);  // the data still moves
    }
    {
        FlatpakFixture f;
        f.installTool();
        // Reports a running instance with this app's ID, without starting a process. It is set
        // before start(), like the other settings.
        f.instances = {{4242, f.id, {}}};
        f.start();
        const auto& report = f.uninstall();
        // A running app holds back the whole run: neither the tool is called nor the container
        // moved, since the app may still be writing to it.
        EXPECT_TRUE(report.commands.empty());
        EXPECT_TRUE(report.trashed.empty());
        bool skipped = false;
        for (const auto& item : report.skipped)
            skipped = skipped || (item.path == f.deploy && item.problem == cleanup::CleanupProblem::appRunning);
        EXPECT_TRUE(skipped);
        EXPECT_EQ(f.recorded(), "");
    }
}

TEST(UninstallRun, OnlyAValidFlatpakIdReachesTheTool) {
    app_evidence::AppIdentity app;
    app.path = "/var/lib/flatpak/app/org.example.Player";
    app.bundleID = "org.example.Player";
    const rules::PathContext context("/", "/home/u");
    // An installation below /var/lib/flatpak belongs to the system, so the call gets --system
    // where the home's installation gets --user.
    auto step = removalCommand(app, context, std::nullopt);
    ASSERT_TRUE(step);
    EXPECT_EQ(std::get<cleanup::CleanupStep::Command>(step->action).argv,
              (std::vector<std::string>{"flatpak", "uninstall", "--noninteractive", "--system", "org.example.Player"}));
    // The path matches the ID, so just the form of the ID can be the reason to refuse. Passed on,
    // the leading dashes would make the tool read it as an option and not as an app.
    app.bundleID = "--help.example.x";
    app.path = "/var/lib/flatpak/app/--help.example.x";
    EXPECT_FALSE(removalCommand(app, context, std::nullopt));
    // An ordinary bundle gets no command at all, which leaves it to be moved to the Trash.
    app.path = "/Applications/Editor.app";
    app.bundleID = "com.acme.editor";
    EXPECT_FALSE(removalCommand(app, context, std::nullopt));
}

}  // namespace
}  // namespace app
