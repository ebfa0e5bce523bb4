#pragma once
// A model over a small real document (a home folder analysed with the real rules catalog), with
// manual executors, a manual clock and fakes for the desktop's seams that record their calls; the
// cleanup rules, the item sheet and the rescan are the model's own.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/NodePaint.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/testing/TestEnvironment.h"
#include "app/testing/TestKit.h"
#include "rules/RuleCatalog.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace app::testing {

inline constexpr std::uint32_t fixtureTime = 800'000'000;  // 1995, long before the clock's now

//// Places the catalog explains but no cleanup may offer, each for its own reason: Ollama's models
/// (a rule that only explains: they go with ollama rm) and a project's node_modules inside OneDrive
/// (a kind of folder the catalog removes, in a place never removed). With them, "Documents" stands
/// for what no rule explains.
inline std::vector<rules::testing::Entry> unofferedEntries() {
    using namespace rules::testing;
    return {file(".ollama/models/blobs/sha256-1", 40'000'000, fixtureTime),
            file("OneDrive/site/package.json", 100, fixtureTime),
            file("OneDrive/site/node_modules/y/index.js", 10'000'000, fixtureTime)};
}

// The home folder "/home/bob": a pip cache, an npm cache, a project with its node_modules, two
/// documents (one whose name is not UTF-8) and a cloud file whose data is not on the disk.
inline std::shared_ptr<const ScanDocument> homeDocument(std::int64_t revision,
                                                        std::vector<rules::testing::Entry> extra = {}) {
    using namespace rules::testing;
    std::vector<Entry> entries = {
        file(".cache/pip/http/a", 30'000'000, fixtureTime),
        file(".npm/_cacache/b", 20'000'000, fixtureTime),
        file("proj/package.json", 100, fixtureTime),
        file("proj/node_modules/x/index.js", 50'000'000, fixtureTime),
        file("Documents/report.pdf", 5'000, fixtureTime),
        file("Documents/caf\xE9.txt", 7'000, fixtureTime),
    };
    Entry cloud = file("Documents/cloud.key", 9'000, fixtureTime);
    cloud.flags = node_model::NodeFlags::dataless;
    entries.push_back(cloud);
    for (auto& e : extra) entries.push_back(std::move(e));
    node_model::DiskScan scan{buildTree("/home/bob", entries), {}};
    scan.info.rootPath = "/home/bob";
    scan.info.startedAt = support::Date{788918400.0 - 3 * 3600};
    rules::RuleMatcher matcher(realCatalog(), rules::PathContext("/", "/home/bob"), rules::Denylist::builtIn(),
                               support::Date::fromUnix(fixtureTime + 86400.0 * 365));
    return std::make_shared<const ScanDocument>(
        ScanDocument::make(std::move(scan), matcher, revision, support::Date::fromUnix(fixtureTime), makeNodePaint));
}

struct ModelFixture : ManualExecutors {
    support::testing::TempFolder folder;
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();

    // What the fakes saw and answer.
    std::vector<std::string> revealed;
    std::vector<std::string> copied;
    int baselineLoads = 0;
    int searches = 0;
    int tableBuilds = 0;
    std::optional<GrowthBaseline> baseline;
    bool seamsThrow = false;

    AppModelEnvironment environment() {
        AppModelEnvironment env;
        env.mainExecutor = main;
        env.backgroundExecutor = background;
        env.clock = clock;
        env.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        env.bundleIdentifier = "org.example.Pardle";
        env.scan.paint = makeNodePaint;
        env.nameSearch = [this](const ScanDocument& document, const std::string& text, node_model::SizeMode mode,
                                std::stop_token stop) {
            ++searches;
            return document.searchNames(text, mode, 500, stop);
        };
        env.scan.breakdownTables = [this](const ScanDocument& document, node_model::SizeMode, const SpaceMeter*) {
            ++tableBuilds;
            return BreakdownTables{{SidebarItem::systemData, BreakdownTable{document.revision, 1, 0, {}}}};
        };
        env.revealInFileManager = [this](const std::string& url) {
            if (seamsThrow) throw std::runtime_error("reveal");
            revealed.push_back(url);
        };
        env.copyToClipboard = [this](const std::string& text) { copied.push_back(text); };
        env.loadGrowthBaseline = [this](const node_model::NodeTable&, support::Date) {
            ++baselineLoads;
            return baseline;
        };
        env.classifyGrowth = [](const node_model::NodeTable& tree, node_model::SizeMode mode, const GrowthBaseline&) {
            return std::vector<std::uint8_t>(tree.count(), mode == node_model::SizeMode::logical ? 2 : 1);
        };
        return env;
    }

    platform::UserDefaults defaults() const {
        return *platform::UserDefaults::suite("org.example.Pardle", folder.path());
    }

    std::unique_ptr<AppModel> model() {
        return std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"}, defaults(), std::nullopt,
                                          environment());
    }

    /// Puts the document in place as an install does (focus and selection reset, tools rebuilt).
    static void install(AppModel& model, std::shared_ptr<const ScanDocument> document) {
        model.scan().setDocument(std::move(document));
        model.mapTools().setMapFocus(NodeID::root);
        model.mapTools().setSelection(std::nullopt);
        model.mapTools().rebuildMapTools();
    }

    /// Runs both executors until nothing is pending (the clock past any search pause first).
    void runAll() {
        clock->advance(MapToolsFeature::searchPause);
        ManualExecutors::runAll();
    }
};

/// The items of the open review's plan, in plan order, once its planning ran; none without a review.
inline std::vector<std::int64_t> reviewedItems(const AppModel& model) {
    std::vector<std::int64_t> items;
    if (!model.cleanup().review()) return items;
    for (const auto& step : model.cleanup().review()->plan.steps)
        if (step.itemIndex) items.push_back(*step.itemIndex);
    return items;
}

/// The node at a path below "/home/bob".
inline NodeID nodeAt(const AppModel& model, const std::string& relative) {
    auto node = model.scan().document()->scan.tree.nodeAtPath("/home/bob/" + relative);
    EXPECT_TRUE(node.has_value()) << relative;
    return node.value_or(NodeID::root);
}

}  // namespace app::testing
