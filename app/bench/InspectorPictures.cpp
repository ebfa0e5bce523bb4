// The inspector column's pictures for app_screenshots: a small home folder laid out in a temporary
// folder, scanned with the real scanner and the shipped catalog, and the node card of the root, of
// an item, of a node inside an item and of an unexplained folder, each before and after its
// evidence; the rule, group, snapshots and unexplained cards; a hub page's selection summary and
// the empty state; light and dark.

#include "app/bench/InspectorPictures.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/bench/PictureSupport.h"
#include "app/core/Appearance.h"
#include "app/hubs/HubsFeature.h"
#include "app/inspector/ExplainRequests.h"
#include "app/inspector/InspectorFeature.h"
#include "app/inspector/InspectorView.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/shell/InspectorActions.h"
#include "rules/RuleCatalog.h"
#include "scanner/DiskScanner.h"
#include "support/testing/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Seconds since the Unix epoch with their fraction, the form that support::Date::fromUnix takes
// here.
double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

namespace app {

namespace {

/// The Best guess section of a file in each of its states, on its card, light and dark.
bool writeBestGuessPictures(AppModel& model, NodeID node, const fs::path& out) {
    using A = ExplainingState::Availability;
    const auto document = model.scan().document();
    // The same key serves as the entry in `explanations` and as the path being written, so both
    // refer to the file on the card.
    const std::string path = explanationPathKey(*document, node);
    explainer::Explanation written;
    // The model's answers are its own words, not texts of the program.
    app_bench::passOverFixtureTexts({"A report saved from a web page, probably a bank statement.",
                                     "PDF files like this are documents you opened or downloaded yourself.",
                                     "Document Viewer", "A report saved from a web page"});
    written.summary = "A report saved from a web page, probably a bank statement.";
    written.details = "PDF files like this are documents you opened or downloaded yourself.";
    written.kind = explainer::Explanation::Kind::documents;
    written.owner = "Document Viewer";
    written.recreation = explainer::Explanation::Recreation::unlikely;
    written.bytes = 100'000;  // much smaller when it was written: the note on a change of size
    // A fixed moment, so the stored time is the same in every run.
    written.written = support::Date::fromUnix(1797508800.0);
    // Only the summary is filled in, as when an answer has begun to arrive but its other parts
    // haven't.
    explainer::ExplanationDraft partial;
    partial.summary = "A report saved from a web page";
    // A shot without a `state` puts no entry for the file into the model. `writingAbout` is the
    // path an answer is being written for, which needn't be this file.
    struct Shot {
        std::string name;
        A availability;
        std::optional<ExplanationState> state;
        std::optional<std::string> writingAbout;
    };
    // "intro" and "another-written" differ only in the path being written: "~/elsewhere" isn't
    // this file's key, so the second shows the card while another file has its turn. In the two
    // "writing" shots the path and the state both belong to this file.
    const std::vector<Shot> shots = {
        {"intro", A::available, std::nullopt, std::nullopt},
        {"off", A::appleIntelligenceOff, std::nullopt, std::nullopt},
        {"not-ready", A::modelNotReady, std::nullopt, std::nullopt},
        {"writing", A::available, ExplanationState(ExplanationWriting{}), path},
        {"writing-partial", A::available, ExplanationState(ExplanationWriting{partial}), path},
        {"written", A::available, ExplanationState(written), std::nullopt},
        {"failed", A::available,
         ExplanationState(explainer::ExplainerFailure::of(explainer::ExplainerFailure::Reason::busy)), std::nullopt},
        {"another-written", A::available, std::nullopt, std::string("~/elsewhere")},
    };
    bool ok = true;
    for (const bool dark : {false, true}) {
        applyAppearance(dark ? AppAppearance::dark : AppAppearance::light);
        for (const auto& shot : shots) {
            // Starts from an empty state for each shot and replaces the model's whole state, so an
            // answer from the shot before can't remain.
            ExplainingState state;
            state.availability = shot.availability;
            state.explainingPath = shot.writingAbout;
            if (shot.state) state.explanations.emplace(path, *shot.state);
            model.inspector().setExplaining(state);
            InspectorView view(model.scan(), model.mapTools(), model.settings(), model.cleanup(), model.itemSheet(),
                               model.inspector(), model.hubs(), model.spaceHistory(), model.applications(), model,
                               inspectorPage(model), inspectorContext(model));
            // Set before refresh, which is when the card is to be filled. The node is captured by
            // value.
            view.subject = [node] { return CardSubject{CardSubject::Kind::node, node, {}}; };
            view.resize(340, 860);
            view.refresh();
            view.show();
            QApplication::processEvents();
            const fs::path file = out / ("inspector-best-guess-" + shot.name + (dark ? "-dark" : "-light") + ".png");
            // A failed save is reported and remembered, but the texts are still checked and the
            // remaining shots still taken.
            if (!view.grab().save(QString::fromStdString(file.string()))) {
                std::fprintf(stderr, "Inspector pictures: could not write %s\n", file.c_str());
                ok = false;
            }
            ok &= app_bench::textsTranslated(view, out, file.filename().string());
        }
    }
    // Takes the last shot's state out of the model again.
    model.inspector().setExplaining({});
    return ok;
}

}  // namespace

// Works on an AppModel of its own over the temporary home. It gives up before the first picture if
// the scan or the catalog fails; after that, failures are counted and the result is true only if
// there were none.
bool writeInspectorPictures(const fs::path& out) {
    fs::create_directories(out);
    support::testing::TempFolder folder("pardle-inspector-shots");
    const fs::path home = fs::path(folder.path()) / "home";
    app_bench::writeBytes(home / ".cache/pip/http/wheels/a1/numpy.whl", 3'000'000);
    app_bench::writeBytes(home / ".npm/_cacache/content-v2/sha512/ab/cd", 900'000);
    // The seven folders differ in size, from 250,000 bytes for site0 in steps of 90,000 to 790,000
    // for site6, so their order by size is clear.
    for (int i = 0; i < 7; ++i)
        app_bench::writeBytes(home / "Projects" / ("site" + std::to_string(i)) / "node_modules/pkg/index.js",
                              250'000 + 90'000 * static_cast<std::size_t>(i));
    // This is the file of the Best guess pictures. Its 700,000 bytes are seven times the size
    // recorded in the explanation there, which is what brings up the note on a change of size.
    app_bench::writeBytes(home / "Documents/Report.pdf", 700'000);
    app_bench::writeBytes(home / "Library/Application Support/org.example.Tool/data.db", 200'000);

    auto scanned = scanner::DiskScanner::scan(home.string(), scanner::ScanOptions{});
    auto catalog = rules::RuleCatalog::loadBundled();
    if (!scanned || !catalog) {
        std::fprintf(stderr, "Inspector pictures: the scan or the catalog failed\n");
        return false;
    }
    // The temporary folder is given as the home, so rules written for a home folder can match the
    // files laid out above.
    rules::RuleMatcher matcher(std::move(catalog).value(), rules::PathContext("/", home.string()),
                               rules::Denylist::builtIn(), support::Date::fromUnix(nowSeconds()));
    auto document = std::make_shared<const ScanDocument>(
        ScanDocument::make(std::move(scanned).value(), matcher, 1, support::Date::fromUnix(nowSeconds())));

    // Work handed to these executors waits until runAll is called. That lets a card be pictured
    // while its evidence is still loading, without racing a thread.
    auto main = std::make_shared<support::ManualExecutor>();
    auto background = std::make_shared<support::ManualExecutor>();
    AppModelEnvironment environment;
    environment.mainExecutor = main;
    environment.backgroundExecutor = background;
    // The clock is set once, when the model is made, and doesn't move on while the pictures are
    // taken.
    environment.clock = std::make_shared<support::ManualClock>(support::Date::fromUnix(nowSeconds()));
    environment.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
    // Gives the same answer for any path, 30 days before now, so the cards don't depend on what
    // the system knows of the temporary files.
    environment.lastOpened = [](const std::string&) {
        return std::optional(support::Date::fromUnix(nowSeconds() - 86400 * 30));
    };
    // Snapshots and settings are both kept inside the temporary folder, apart from those of the
    // person running it. The environment is moved in, while `main` and `background` remain as
    // shared handles for driving the work below.
    AppModel model(SnapshotStore{folder.path() + "/Scans"},
                   *platform::UserDefaults::suite("org.example.Pardle", folder.path()), std::nullopt,
                   std::move(environment));
    model.scan().setDocument(document);
    model.setSection(SidebarItem::overview);

    // Takes a path relative to the home, with an empty one meaning the home itself. A path that
    // isn't in the scan falls back to the root, so a misspelt one gives a picture of the root's
    // card and no error.
    auto nodeAt = [&](const std::string& relative) {
        return document->scan.tree.nodeAtPath(home.string() + (relative.empty() ? "" : "/" + relative))
            .value_or(NodeID::root);
    };
    const auto item = nodeAt(".cache/pip");
    const auto itemIndex = document->itemContaining(item);
    // If no item contains the folder, both ids stay empty and the rule and group shots are taken
    // with an empty id.
    const std::string ruleID =
        itemIndex ? document->analysis.items()[static_cast<std::size_t>(*itemIndex)].rule->id : "";
    const std::string groupID =
        itemIndex ? document->analysis.items()[static_cast<std::size_t>(*itemIndex)].rule->group : "";
    using Kind = CardSubject::Kind;
    // `name` becomes part of the file name, and its ending matters too: "-loading" makes the save
    // expect a busy bar. Such a shot must therefore leave `withEvidence` off.
    struct Shot {
        std::string name;
        std::optional<CardSubject> subject;
        bool withEvidence = false;
        std::optional<SidebarItem> page = SidebarItem::overview;
    };
    // The node cards come in pairs with the same subject, once before the queued loads have run
    // and once after.
    const std::vector<Shot> shots = {
        {"node-root-loading", CardSubject{Kind::node, NodeID::root, {}}, false},
        {"node-root", CardSubject{Kind::node, NodeID::root, {}}, true},
        {"node-item-loading", CardSubject{Kind::node, item, {}}, false},
        {"node-item", CardSubject{Kind::node, item, {}}, true},
        {"node-inside-item-loading", CardSubject{Kind::node, nodeAt(".cache/pip/http/wheels"), {}}, false},
        {"node-inside-item", CardSubject{Kind::node, nodeAt(".cache/pip/http/wheels"), {}}, true},
        {"node-unexplained-loading", CardSubject{Kind::node, nodeAt("Projects"), {}}, false},
        {"node-unexplained", CardSubject{Kind::node, nodeAt("Projects"), {}}, true},
        {"rule", CardSubject{Kind::rule, {}, ruleID}, false},
        {"group", CardSubject{Kind::group, {}, groupID}, false},
        {"snapshots", CardSubject{Kind::snapshots, {}, {}}, false},
        {"unexplained", CardSubject{Kind::unexplained, {}, {}}, false},
        {"hub-summary", std::nullopt, false, SidebarItem::caches},
        {"empty", std::nullopt, false},
    };
    // The selection belongs to the caches page alone. Of the two shots without a subject,
    // "hub-summary" is on that page and has something to sum up, while "empty" is on the overview
    // and has not.
    model.hubs().setHubSelection({{SidebarItem::caches, {"a", "b", "c"}}});

    int failures = 0;
    for (const bool dark : {false, true}) {
        applyAppearance(dark ? AppAppearance::dark : AppAppearance::light);
        for (const auto& shot : shots) {
            // Comes before the view is built, because inspectorPage(model) is called for its
            // constructor.
            model.setSection(shot.page);
            InspectorView view(model.scan(), model.mapTools(), model.settings(), model.cleanup(), model.itemSheet(),
                               model.inspector(), model.hubs(), model.spaceHistory(), model.applications(), model,
                               inspectorPage(model), inspectorContext(model));
            const auto subject = shot.subject;
            view.subject = [subject] { return subject; };
            view.resize(340, 860);
            view.refresh();
            if (shot.withEvidence) {
                // A load on one executor can queue work on the other, so both are run until a
                // round finds nothing to do. The order of the two calls within the sum isn't
                // fixed, and the repetition makes up for that.
                while (background->runAll() + main->runAll() > 0) {
                }
            }
            view.show();
            QApplication::processEvents();
            // A card whose evidence is still loading shows its busy bar.
            const auto waiting =
                shot.name.ends_with("-loading") ? app_bench::Waiting::shown : app_bench::Waiting::notShown;
            // The expectation passed along is that a "-loading" card shows its busy bar and that
            // the others don't.
            if (!app_bench::save(view, out, "inspector-" + shot.name + (dark ? "-dark" : "-light") + ".png", waiting))
                ++failures;
            // Loads left waiting belong to this view only.
            while (background->runAll() + main->runAll() > 0) {
            }
        }
    }
    // Runs last, on the same model, and adds one failure at most however many of its pictures
    // fail.
    failures += writeBestGuessPictures(model, nodeAt("Documents/Report.pdf"), out) ? 0 : 1;
    applyAppearance(AppAppearance::light);
    return failures == 0;
}

}  // namespace app
