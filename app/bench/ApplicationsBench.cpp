// The applications feature: the inventory of 300 applications over 30,000 entries of the leftover
// places off the GUI thread (bar 1.5 s), one measured batch of 12 paths into a page of 300 rows
// (bar 1 ms), the review's queries over 5,000 leftovers (bar 1 ms) and the reviewed application's
// processes from the read list (bar 50 µs). Files go under /tmp/pardle-apps-bench-*.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/ApplicationsInventory.h"
#include "app/applications/UninstallReview.h"
#include "app/shell/AppModel.h"
#include "support/testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace app;

// Creates the missing parent folders first, since an ofstream can't make them, then replaces the
// file's content with the given number of 'x' bytes.
void write(const std::string& path, std::size_t bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

/// 300 bundles, each with 100 entries in the home's data folders (30,000 in all).
struct Fixture {
    // Has to stay the first member: root reads folder.path() and home reads root, and members are
    // initialized in the order they are declared.
    support::testing::TempFolder folder{"pardle-apps-bench"};
    std::string root = folder.path() + "/root";
    std::string home = root + "/Users/tester";
    Fixture() {
        const char* places[] = {"/.cache/", "/.config/", "/.local/share/", "/.local/state/"};
        for (int a = 0; a < 300; ++a) {
            const std::string id = "com.bench.app" + std::to_string(a);
            const std::string bundle = root + "/Applications/App " + std::to_string(a) + ".app";
            fs::create_directories(bundle + "/Contents/MacOS");
            std::ofstream(bundle + "/Contents/Info.plist")
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                   "<key>CFBundleIdentifier</key><string>"
                << id << "</string><key>CFBundleName</key><string>App " << a << "</string></dict></plist>";
            write(bundle + "/Contents/MacOS/Main", 1000);
            // Entries go round the four places, 25 to a place for one application. The first four
            // bear the bare identifier, one per place; later ones need the suffix, or e = 4 would
            // land on the folder e = 0 made. For a = 7, e = 5 the file is
            // .config/com.bench.app7.extra5/f under the home.
            for (int e = 0; e < 100; ++e)
                write(home + places[e % 4] + (e < 4 ? id : id + ".extra" + std::to_string(e)) + "/f", 10);
        }
    }
};

void BM_InventoryLoad(benchmark::State& state) {
    // Static, so the tree is written once, before the timed loop, even if the library calls this
    // function again; it is removed when the program ends.
    static Fixture fixture;
    uninstaller::UninstallPlaces places(rules::PathContext(fixture.root, fixture.home), true);
    for (auto _ : state) {
        auto loaded = ApplicationsInventory::load(places, {}, nullptr, std::nullopt, nullptr, {});
        benchmark::DoNotOptimize(loaded.rows.size());
    }
}
// A fixed count of three stops the library from searching for one of its own, which would repeat
// the load over the whole tree.
BENCHMARK(BM_InventoryLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// Builds the page in memory alone: 300 rows with ten leftovers each and no sizes filled in. The
// leftover paths follow the pattern app<row>-<index>, which BM_ApplyMeasuredBatch spells out again
// for its keys, so the two must change together.
ApplicationsPage bigPage() {
    ApplicationsPage page;
    for (int a = 0; a < 300; ++a) {
        AppRow row;
        row.app.path = "/Applications/App " + std::to_string(a) + ".app";
        row.app.bundleID = "com.bench.app" + std::to_string(a);
        for (int l = 0; l < 10; ++l) {
            uninstaller::Leftover leftover;
            leftover.path = "/home/u/.cache/app" + std::to_string(a) + "-" + std::to_string(l);
            row.leftovers.push_back(std::move(leftover));
        }
        page.rows.push_back(std::move(row));
    }
    return page;
}

/// A model on manual executors, for the services and the features an applications feature takes.
std::unique_ptr<AppModel> benchModel(const std::string& folder) {
    AppModelEnvironment env;
    // No benchmark here drives these executors or moves the clock.
    env.mainExecutor = std::make_shared<support::ManualExecutor>();
    env.backgroundExecutor = std::make_shared<support::ManualExecutor>();
    env.clock = std::make_shared<support::ManualClock>();
    return std::make_unique<AppModel>(SnapshotStore{folder + "/Scans"},
                                      *platform::UserDefaults::suite("org.example.Pardle", folder), std::nullopt,
                                      std::move(env));
}

void BM_ApplyMeasuredBatch(benchmark::State& state) {
    // Declared before the model and the feature so that it is destroyed after them; the model's
    // snapshots and defaults live in this folder.
    support::testing::TempFolder folder{"pardle-apps-bench"};
    auto model = benchModel(folder.path());
    // A feature of its own beside the model's, so that no view or relay of the model observes it.
    const ApplicationsEnvironment environment;
    ApplicationsFeature feature(*model, environment, model->scan(), model->mapTools(), model->cleanup(),
                                model->settings(), model->helper());
    feature.setApplicationsPage(bigPage());
    // The keys have to equal paths from bigPage. With i from 0 to 11 they name the fourth leftover
    // of rows 0, 20, 40 and so on to 220, for example /home/u/.cache/app40-3, so the batch is
    // spread over the page instead of sitting in its first rows.
    std::map<std::string, node_model::NodeSizes> batch;
    for (int i = 0; i < 12; ++i)
        batch["/home/u/.cache/app" + std::to_string(i * 20) + "-3"] = node_model::NodeSizes{4096, 4000, 4096};
    // The page is set once, outside the loop, so from the second iteration on the feature receives
    // sizes it was already given.
    for (auto _ : state) feature.applyMeasuredSizes(batch);
}
BENCHMARK(BM_ApplyMeasuredBatch)->Unit(benchmark::kMicrosecond);

// Builds a review whose leftovers mix kinds, evidence and problems on different cycles, so that
// the combinations vary. Of the 5,000, 1,667 have similar-name evidence (l divisible by 3) and 715
// have a problem (l divisible by 7); 239 have both, such as l = 21.
UninstallReview bigReview() {
    UninstallReview review;
    review.subject.bundleID = "com.acme.editor";
    review.subject.app = app_evidence::AppIdentity{};
    review.subject.app->path = "/Applications/Editor.app";
    // Copied after the path is set, so that the identity carries it too.
    review.identity = review.subject.app;
    review.helperCanVouch = true;
    for (int l = 0; l < 5000; ++l) {
        uninstaller::Leftover leftover;
        leftover.path = "/home/u/.cache/item" + std::to_string(l);
        leftover.logicalPath = "~/.cache/item" + std::to_string(l);
        leftover.kind = static_cast<app_evidence::LeftoverKind>(l % 16);
        leftover.evidence = {l % 3 == 0 ? uninstaller::Evidence::similarName("x")
                                        : uninstaller::Evidence::bundleID("x")};
        // The cast comes before the multiplication, so the product is formed in 64 bits. The first
        // size grows with l, from 0 up to 20,475,904 for l = 4999, which gives the items distinct
        // sizes.
        leftover.sizes = node_model::NodeSizes{static_cast<std::uint64_t>(l) * 4096, 1, 1};
        // Reads the path as the key, so it must come before the leftover is moved into the list.
        if (l % 7 == 0) review.problems[leftover.path] = cleanup::CleanupProblem::inUse;
        review.leftovers.push_back(std::move(leftover));
    }
    // Runs once all leftovers and problems are in. The benchmarks that hold the review as const
    // rely on this call, as they make none of their own.
    review.preselect();
    return review;
}

void BM_ReviewPreselect(benchmark::State& state) {
    auto review = bigReview();
    // bigReview has already preselected, so even the first iteration repeats the choice over an
    // earlier one.
    for (auto _ : state) review.preselect();
}
BENCHMARK(BM_ReviewPreselect)->Unit(benchmark::kMicrosecond);

// Both queries run in each iteration, so the reported time is their sum.
void BM_ReviewBytesAndAdministrator(benchmark::State& state) {
    const auto review = bigReview();
    for (auto _ : state) {
        benchmark::DoNotOptimize(review.bytesToMove(node_model::SizeMode::allocated, false));
        benchmark::DoNotOptimize(review.chosenNeedingAdministrator());
    }
}
BENCHMARK(BM_ReviewBytesAndAdministrator)->Unit(benchmark::kMicrosecond);

void BM_ReviewSections(benchmark::State& state) {
    const auto review = bigReview();
    for (auto _ : state) benchmark::DoNotOptimize(review.sections(node_model::SizeMode::allocated).size());
}
BENCHMARK(BM_ReviewSections)->Unit(benchmark::kMicrosecond);

void BM_ReviewedAppInstances(benchmark::State& state) {
    support::testing::TempFolder folder{"pardle-apps-bench"};
    AppModelEnvironment env;
    env.mainExecutor = std::make_shared<support::ManualExecutor>();
    env.backgroundExecutor = std::make_shared<support::ManualExecutor>();
    env.clock = std::make_shared<support::ManualClock>();
    std::vector<ApplicationsEnvironment::RunningInstance> processes;
    // These 300 have paths outside the reviewed application. The one added after them has another
    // identifier than the application but a path inside its bundle.
    for (int p = 0; p < 300; ++p)
        processes.push_back({p + 100, "org.example.app" + std::to_string(p), "/opt/App" + std::to_string(p) + ".app"});
    processes.push_back({9000, "com.acme.editor.helper", "/Applications/Editor.app/Contents/Helpers/H.app"});
    // The lambda keeps its own copy of the list and returns a fresh copy of all 301 entries on
    // every call. It has to be in place before the model is built from env.
    env.applications.runningInstances = [processes] { return processes; };
    AppModel model(SnapshotStore{folder.path() + "/Scans"},
                   *platform::UserDefaults::suite("org.example.Pardle", folder.path()), std::nullopt, env);
    auto review = UninstallReview::of("com.acme.editor", UninstallReview::Phase::ready());
    // The optional must hold a value before the next lines write through it.
    review.subject.app = app_evidence::AppIdentity{};
    review.subject.app->path = "/Applications/Editor.app";
    review.subject.app->bundleID = "com.acme.editor";
    model.applications().setUninstallReview(review);
    for (auto _ : state) benchmark::DoNotOptimize(model.applications().reviewedAppInstances(model).size());
}
BENCHMARK(BM_ReviewedAppInstances)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, so it stands outside the unnamed namespace. It runs the benchmarks that the
// BENCHMARK lines registered during static initialization.
BENCHMARK_MAIN();
