// Explaining an item and the Best guess section: the main thread's part of a request (bar 1 ms),
// the walk for the titles explained inside over 200,000 items (bar 20 ms, off the main thread),
// the section's redraw for one partial answer (bar 2 ms), and scrubbing a usage event of 10
// properties (bar 50 µs).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/bench/GeneratedTree.h"
#include "app/bench/OffscreenApplication.h"
#include "app/core/UsageStatistics.h"
#include "app/inspector/BestGuessSection.h"
#include "app/inspector/ExplainRequests.h"
#include "app/inspector/InspectorFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace app;

/// 5 million nodes under "/" with 200,000 rule items spread over 40 rules (every 24th node).
std::shared_ptr<const ScanDocument> largeDocument() {
    // Built at the first call and shared from then on, so the benchmarks read one tree of 5
    // million nodes and none of them counts its making: each asks for it before its timed loop.
    static const auto document = [] {
        node_model::DiskScan scan{bench::generatedTree(), {}};
        scan.info.rootPath = "/";
        std::vector<rules::Rule> ruleList;
        for (int r = 0; r < 40; ++r) {
            auto rule = rules::testing::makeRule("rule" + std::to_string(r), {"/nowhere" + std::to_string(r)});
            rule.title = "Rule " + std::to_string(r);
            ruleList.push_back(std::move(rule));
        }
        // The rules name paths such as "/nowhere7", which the generated tree doesn't hold, so the
        // matching inside `make` finds nothing and the items can be set by hand below.
        const auto matcher = rules::testing::makeMatcher(ruleList);
        auto made = ScanDocument::make(std::move(scan), matcher, 1, support::Date{});
        std::vector<rules::RuleMatch> matches;
        const auto count = static_cast<std::uint32_t>(made.scan.tree.count());
        // 200,000 steps of 24 from 1100 end near node 4,801,100, so the cap on items stops the
        // loop before the table's end does.
        for (std::uint32_t n = 1100; n < count && matches.size() < 200'000; n += 24)
            matches.push_back({NodeID(n), static_cast<std::int64_t>(n % 40)});
        // Has to use the tree and matcher inside `made`: `scan` was moved from when the document
        // was made.
        made.analysis = rules::RuleAnalysis(made.scan.tree, matches, made.matcher);
        return std::make_shared<const ScanDocument>(std::move(made));
    }();
    return document;
}

/// A model that is always available and never asked (the request's writer drops it).
class IdleModel final : public explainer::ExplainerModel {
public:
    explainer::ExplainerAvailability availability() const override {
        return explainer::ExplainerAvailability::available;
    }
    std::int64_t contextSize() const override { return 4096; }
    explainer::DraftStream explain(const explainer::ItemFacts&) const override {
        // Should a request get here after all, it fails as busy and doesn't wait for an answer.
        return explainer::DraftStream::failing(
            explainer::ExplainerFailure::of(explainer::ExplainerFailure::Reason::busy));
    }
};

// Discards the work it is given without running or keeping it, so repeated requests neither reach
// the model nor pile up in a queue while they are timed.
class Dropping final : public support::Executor {
public:
    void post(support::Closure) override {}
};

// An app model showing the large document, with its files in a temporary folder. The folder is
// declared first so that it is destroyed last, after the model that uses it.
struct Rig {
    support::testing::TempFolder folder{"pardle-explain-bench"};
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::unique_ptr<AppModel> model;

    Rig() {
        AppModelEnvironment env;
        env.mainExecutor = main;
        // Both executors are the one manual queue: posted work waits for `runAll` on the calling
        // thread, and no other thread disturbs the timings.
        env.backgroundExecutor = main;
        env.clock = std::make_shared<support::ManualClock>();
        env.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        env.places.supportFolder = env.places.cacheFolder = folder.path() + "/Support";
        env.bundleIdentifier = "org.example.Pardle";
        env.inspector.explainerModel = std::make_shared<IdleModel>();
        env.inspector.explainerWriter = std::make_shared<Dropping>();
        env.inspector.refreshExplainerAvailability = [](InspectorFeature& f) { f.refreshExplainerAvailability(); };
        model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"},
                                           *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                           std::nullopt, std::move(env));
        model->scan().setDocument(largeDocument());
        // Work may post more work, so the queue is run until a pass finds nothing. What
        // `setDocument` started is then done before a benchmark begins.
        while (main->runAll() > 0) {
        }
    }
};

void BM_ExplainOnTheMainThread(benchmark::State& state) {
    // Static because the library may call this function several times to settle the number of
    // iterations; the model is made once.
    static Rig rig;
    const NodeID node(5000);
    for (auto _ : state) {
        rig.model->inspector().explain(node);
        // Ending the request is left out of the time, but has to happen, or the next `explain`
        // would start with one still open.
        state.PauseTiming();
        rig.model->inspector().endExplaining();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExplainOnTheMainThread)->Unit(benchmark::kMicrosecond);

void BM_ExplainedTitlesInside(benchmark::State& state) {
    const auto document = largeDocument();
    // The root holds every item: each one is walked up to it.
    for (auto _ : state) benchmark::DoNotOptimize(explainedTitlesInside(*document, NodeID::root));
    state.counters["items"] = static_cast<double>(document->analysis.items().size());
}
BENCHMARK(BM_ExplainedTitlesInside)->Unit(benchmark::kMillisecond);

void BM_SectionPerPartialAnswer(benchmark::State& state) {
    // Qt needs the application object before the first widget, which is the section below.
    app_bench::offscreenApplication("explain_bench");
    static Rig rig;
    const NodeID node(5000);
    // The same key goes into the section's place and with each draft, which is how a draft is
    // matched to the item shown.
    const std::string path = explanationPathKey(*largeDocument(), node);
    // The availability is asked and answered through the queue before the section is made, so the
    // loop times redraws and not this first change.
    rig.model->inspector().refreshExplainerAvailability();
    while (rig.main->runAll() > 0) {  // the read and its answer
    }
    BestGuessSection section(rig.model->inspector(), rig.model->scan(), *rig.model,
                             BestGuessPlace{node, false, path, largeDocument()->revision});
    section.resize(320, 300);
    section.show();
    explainer::ExplanationDraft draft;
    std::string summary = "A folder of";
    int i = 0;
    for (auto _ : state) {
        // The counter makes each summary differ from the last ("A folder of 1", "A folder of 2"),
        // so a redraw can't be skipped as unchanged.
        draft.summary = summary + " " + std::to_string(++i);
        rig.model->inspector().showExplanationDraft(draft, path);  // the section redraws in place
    }
}
BENCHMARK(BM_SectionPerPartialAnswer)->Unit(benchmark::kMicrosecond);

void BM_ScrubUsageEvent(benchmark::State& state) {
    // The scrubber knows the app's folder, the user's names and the machine's name. Of the ten
    // properties nine are numbers or booleans; the note is a path with the user name in it, the
    // one text to search.
    const crash_reports::ReportScrubber scrubber("/opt/Pardle.app", {"robin", "Robin Hood"}, {"robins-box"});
    const support::json::Json properties = {{"items", 123456},    {"seconds", 12.3},
                                            {"whole_disk", true}, {"full_disk_access", true},
                                            {"moved", 12},        {"skipped", 1},
                                            {"commands", 2},      {"bytes", 123456789},
                                            {"cancelled", false}, {"note", "/home/robin/Documents/plan.txt"}};
    for (auto _ : state) benchmark::DoNotOptimize(scrubUsageProperties(properties, scrubber));
}
BENCHMARK(BM_ScrubUsageEvent)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
