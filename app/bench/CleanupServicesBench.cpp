// The cleanup services of the app model: the review sheet's totals for 10,000 steps with 50,000
// targets (bar 5 ms), the history of 1,000 runs of 100 items (bar 250 ms), the Trash summary of
// 10,000 items with 1,000 runs (bar 300 ms), and the scan update after 1,000 moves in a tree of
// 2,000,000 nodes: edit, new document and save (bar 2 s), with the longest piece of work on the
// main thread reported as "longest_main_ms" (bar 30 ms). Files go under /tmp/pardle-bench-*.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/cleanup/CleanupReview.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "cleanup/restore/UserTrash.h"
#include "rules/tests/TestSupport.h"
#include "support/SerialQueue.h"
#include "support/testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

// ---- review summary ----

app::CleanupReview bigReview() {
    // The mix is set by remainders, so the review is the same in each run: 50 rules shared out
    // over 10,000 steps give each rule 200 steps, and 5 targets a step make the 50,000.
    app::CleanupReview review;
    std::vector<rules::SharedRule> ruleList;
    for (int r = 0; r < 50; ++r) {
        auto rule = rules::testing::makeRule("rule" + std::to_string(r), {"/x"});
        // Rules 0, 10, 20, 30 and 40 belong to an app that has to quit. BM_ReviewSummary names
        // app10 and app30 as running, so 2 × 200 = 400 steps have an open app and the 600 steps of
        // the other three owners don't.
        if (r % 10 == 0) {
            rule.owner = rules::RuleOwner{"App" + std::to_string(r), "org.example.app" + std::to_string(r)};
            rule.removal.quitApp = true;
        }
        // The steps hold pointers to these 50 immutable rules, not copies of them.
        ruleList.emplace_back(std::make_shared<const rules::Rule>(std::move(rule)));
    }
    for (int s = 0; s < 10000; ++s) {
        cleanup::CleanupStep step;
        step.id = "item:" + std::to_string(s);
        step.rule = ruleList[static_cast<std::size_t>(s % 50)];
        std::vector<cleanup::TrashTarget> targets;
        for (int t = 0; t < 5; ++t) {
            cleanup::TrashTarget target;
            target.path = "/Users/bob/Library/Caches/app" + std::to_string(s) + "/part" + std::to_string(t);
            target.logicalPath = "~/Library/Caches/app" + std::to_string(s) + "/part" + std::to_string(t);
            target.sizes = NodeSizes{static_cast<std::uint64_t>(s * 7 + t), 1, 0};
            step.sizes += target.sizes;
            // The second test overwrites the first where both hold, at multiples of 13 × 29 = 377:
            // step 377, target 0 ends as needsAdministrator. Both read target.path, so they have
            // to come before the target is moved into the list.
            if ((s + t) % 13 == 0) review.problems[target.path] = cleanup::CleanupProblem::locked;
            if ((s + t) % 29 == 0) review.problems[target.path] = cleanup::CleanupProblem::needsAdministrator;
            targets.push_back(std::move(target));
        }
        // Taken while the list still holds its targets; the next line moves them into the action.
        step.path = targets.front().path;
        step.action = cleanup::CleanupStep::Trash{std::move(targets)};
        review.plan.steps.push_back(std::move(step));
    }
    return review;
}

void BM_ReviewSummary(benchmark::State& state) {
    // Static because the library may call this function several times while it settles on an
    // iteration count; the review is built once, outside the timed loop.
    static const auto review = bigReview();
    const std::set<std::string> running = {"org.example.app10", "org.example.app30"};
    for (auto _ : state) {
        app::ReviewSummary summary(review, running, node_model::SizeMode::allocated,
                                   helper_client::HelperDaemon::Status::notRegistered);
        benchmark::DoNotOptimize(summary.trashBytes);
    }
}
BENCHMARK(BM_ReviewSummary)->Unit(benchmark::kMillisecond);

// ---- history and Trash summary ----

struct Journals {
    // Declared first because the two paths below are initialized from folder.path(), and members
    // are initialized in the order of their declaration.
    support::testing::TempFolder folder{"pardle-bench-journals"};
    std::string journals = folder.path() + "/Cleanups";
    std::string trash = folder.path() + "/Trash";

    /// `runs` journals of `items` trashed items each; every tenth item is really in the Trash.
    Journals(int runs, int items) {
        // The folders have to exist before the loop: an ofstream doesn't create missing folders,
        // it just fails to open, and the writes to it are then lost without an exception.
        fs::create_directories(journals);
        fs::create_directories(trash + "/files");
        fs::create_directories(trash + "/info");
        for (int r = 0; r < runs; ++r) {
            // Run 7 becomes "20260101-000007-ABCDEF". The zero padding makes the names unique and
            // sorts them in the order of the runs; 22 characters and the terminator fit in the 32
            // bytes.
            char id[32];
            std::snprintf(id, sizeof id, "20260101-%06d-ABCDEF", r);
            std::ofstream out(journals + "/" + id + ".jsonl");
            // A journal is one encoded line per event, in the order of a real run: started, then a
            // line for each trashed item, then finished.
            auto start = cleanup::JournalLine::make(cleanup::JournalLine::Event::started, support::Date{0});
            start.start = cleanup::JournalLine::Start{};
            out << *cleanup::encodeJournalLine(start) << '\n';
            for (int i = 0; i < items; ++i) {
                const std::string name = "item-" + std::to_string(r) + "-" + std::to_string(i);
                auto line = cleanup::JournalLine::make(cleanup::JournalLine::Event::trashed, support::Date{0});
                line.trashed =
                    cleanup::TrashedItem{"/home/u/" + name, "~/" + name, trash + "/files/" + name, "rule", 4096, 4000,
                                         std::nullopt,      std::nullopt};
                out << *cleanup::encodeJournalLine(line) << '\n';
                // With 100 items a run, items 0, 10, … 90 get a file, so 1,000 runs name 100,000
                // items and leave 10,000 files. The unnamed stream closes at the end of the
                // statement, so no file handles pile up.
                if (i % 10 == 0) std::ofstream(trash + "/files/" + name) << "x";
            }
            auto finish = cleanup::JournalLine::make(cleanup::JournalLine::Event::finished, support::Date{0});
            finish.finish = cleanup::JournalLine::Finish{};
            out << *cleanup::encodeJournalLine(finish) << '\n';
        }
    }
};

// The first load of the process decodes every journal ("first_load_ms"); later loads decode only
// journals that changed (the figure).
void BM_HistoryLoadAll(benchmark::State& state) {
    // Has to stand before firstLoadMs, whose initializer reads these journals. As both are
    // statics, a repeated call of this function keeps the first, cold figure and doesn't replace
    // it with a warm one.
    static Journals journals(1000, 100);
    static const double firstLoadMs = [] {
        const auto cold = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(app::HistoryRun::loadAll(journals.journals).size());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cold).count();
    }();
    state.counters["first_load_ms"] = firstLoadMs;
    for (auto _ : state) {
        auto runs = app::HistoryRun::loadAll(journals.journals);
        benchmark::DoNotOptimize(runs.size());
    }
}
BENCHMARK(BM_HistoryLoadAll)->Unit(benchmark::kMillisecond);

void BM_TrashSummary(benchmark::State& state) {
    // 1,000 runs of 100 items, 10,000 of which are in the Trash.
    static Journals journals(1000, 100);
    // These journals are a separate set from those of BM_HistoryLoadAll, so they need their own
    // untimed first load; without it the first iteration would also pay for decoding them.
    benchmark::DoNotOptimize(app::HistoryRun::loadAll(journals.journals).size());
    for (auto _ : state) {
        // One iteration covers both halves of the summary: the reading of the Trash folder, and a
        // full history load whose runs are asked which of their items are still there.
        app::TrashSummary summary;
        summary.summary = cleanup::UserTrash::summary({journals.trash});
        for (const auto& run : app::HistoryRun::loadAll(journals.journals))
            summary.ownItems += static_cast<std::int64_t>(run.itemsStillInTrash().size());
        benchmark::DoNotOptimize(summary.ownItems);
    }
}
BENCHMARK(BM_TrashSummary)->Unit(benchmark::kMillisecond);

// ---- the scan update after moves ----

// "/data" → 1,000 folders → 40 folders each → 49 files each: 2,000,000 nodes or so, and a Trash.
NodeTable generatedTree() {
    NodeTable table("/data", NodeKind::directory, NodeSizes{}, 0, true);
    // The tree has 1 + 1 + 1,000 + 40,000 + 1,960,000 = 2,001,002 nodes, so room for 2,100,000 is
    // enough for all of them.
    table.reserveCapacity(2'100'000, 30'000'000);
    NodeBatch top;
    // Has to be the first child appended: the loop below skips NodeID(1) as the Trash, which is
    // how it stays empty.
    top.append(".Trash", NodeKind::directory, {}, {}, 0);
    for (int i = 0; i < 1000; ++i) top.append("folder" + std::to_string(i), NodeKind::directory, {}, {}, 0);
    auto topIDs = table.appendChildren(top, NodeID::root);
    std::vector<NodeID> middle;
    NodeBatch batch;
    for (auto id : topIDs) {
        if (id == NodeID(1)) continue;
        // The batch is reused for each parent; without this the children of the earlier folders
        // would be appended again.
        batch.removeAll();
        for (int j = 0; j < 40; ++j) batch.append("sub" + std::to_string(j), NodeKind::directory, {}, {}, 0);
        for (auto child : table.appendChildren(batch, id)) middle.push_back(child);
    }
    for (auto id : middle) {
        batch.removeAll();
        for (int k = 0; k < 49; ++k)
            batch.append("file" + std::to_string(k) + ".dat", NodeKind::file, {}, NodeSizes{4096, 4000, 0}, 0);
        table.appendChildren(batch, id);
    }
    // Folders were appended with empty sizes, so their totals can be summed only once the last
    // file is in: 49 × 4,096 = 200,704 bytes for a "sub" folder, 40 times that for the one above
    // it.
    table.rollUpSizes();
    return table;
}

/// The main executor of the benchmark: runs closures on the benchmark's thread and keeps the
/// longest one's duration.
class TimedExecutor final : public support::Executor {
public:
    void post(support::Closure work) override { pending_.post(std::move(work)); }
    // Runs at most one closure on the calling thread and returns false if none was waiting, which
    // tells the caller to yield. A call that finds nothing is timed too, but hardly moves the
    // maximum.
    bool runOne() {
        const auto start = std::chrono::steady_clock::now();
        const bool ran = pending_.runOne();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        return ran;
    }
    std::chrono::steady_clock::duration longest{};

private:
    support::ManualExecutor pending_;
};

void BM_ScanUpdateAfterMoves(benchmark::State& state) {
    // Built once and const; each iteration makes its own document from it, so the moves of one
    // iteration don't show in the next.
    static const node_model::DiskScan base{generatedTree(), {}};
    static const auto matcher = rules::testing::makeMatcher({rules::testing::makeRule("unused", {"/nowhere"})});
    support::testing::TempFolder folder("pardle-bench-scan");
    double longestMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto main = std::make_shared<TimedExecutor>();
        app::AppModelEnvironment environment;
        environment.mainExecutor = main;
        // A real queue, unlike the main executor: background work goes on by itself while the main
        // closures wait for runOne.
        environment.backgroundExecutor = std::make_shared<support::SerialQueue>("bench background");
        // The clock is a shared object that this pointer doesn't own, hence the deleter that does
        // nothing.
        environment.clock =
            std::shared_ptr<const support::Clock>(&support::SystemClock::shared(), [](const support::Clock*) {});
        // The environment is copied, not moved, because its backgroundExecutor is needed again
        // below.
        auto model = std::make_unique<app::AppModel>(
            app::SnapshotStore{folder.path() + "/Scans"},
            *platform::UserDefaults::suite("org.example.Pardle.bench", folder.path()), std::nullopt, environment);
        model->scan().setDocument(std::make_shared<const app::ScanDocument>(
            app::ScanDocument::make(base, matcher, model->nextRevision(), support::Date{})));
        // 1,000 items moved into the Trash: the first file of every 40th middle folder and more.
        cleanup::CleanupReport report;
        // One file from each top folder, with the subfolder going round by i % 40: i = 41 moves
        // /data/folder41/sub1/file1.dat to /data/.Trash/moved41. The trashed entry reads its Trash
        // path back from the moved entry, so the two lists agree.
        for (int i = 0; i < 1000; ++i) {
            const std::string path =
                "/data/folder" + std::to_string(i) + "/sub" + std::to_string(i % 40) + "/file1.dat";
            report.moved.push_back({NodeID::none, "/data/.Trash/moved" + std::to_string(i)});
            report.trashed.push_back(
                cleanup::TrashedItem{path, path, report.moved.back().trashPath, "r", 4096, 4000, {}, {}});
        }
        state.ResumeTiming();
        bool done = false;
        model->scan().relocateMovedItems(report, {}, [&] { done = true; });
        // The benchmark's thread plays the main thread here: closures posted to it run nowhere
        // else, so without this loop the callback that sets `done` might never come. It yields
        // while the queue is empty to let the background work go on.
        while (!done)
            if (!main->runOne()) std::this_thread::yield();
        // The save runs after the edit, on the same background queue: wait for it too.
        support::Promise<void> saved;
        environment.backgroundExecutor->post([saved]() mutable { saved.resolve(); });
        saved.future().wait();
        // Keeps the model's destruction out of the figure. The timer is started again at the end
        // of the body because the library expects it to be running when an iteration ends.
        state.PauseTiming();
        longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(main->longest).count());
        model.reset();
        state.ResumeTiming();
    }
    state.counters["longest_main_ms"] = longestMs;
}
// The count is fixed because the untimed setup of each iteration is heavy, and the library would
// choose a count from the timed part alone.
BENCHMARK(BM_ScanUpdateAfterMoves)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
