// Explaining an item: one request at a time, the limits by context size, the titles inside, the
// partial answers, success stored in the cache, failures told, and the cache restored.

#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <QMimeType>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/inspector/ExplainRequests.h"
#include "app/inspector/InspectorFeature.h"
#include "app/inspector/tests/ScriptedExplainerModel.h"
#include "app/scan/ScanFeature.h"
#include "app/testing/ModelFixture.h"
#include "explainer/ExplanationStore.h"

namespace app {
namespace {

using explainer::ExplainerAvailability;
using explainer::ExplainerFailure;
using explainer::Explanation;
using explainer::ExplanationDraft;
using testing::draft;
using testing::ModelFixture;
using testing::ScriptedModel;

struct ExplainRig {
    ModelFixture fixture;
    std::shared_ptr<ScriptedModel> fake = std::make_shared<ScriptedModel>();
    std::shared_ptr<support::ManualExecutor> writer = std::make_shared<support::ManualExecutor>();
    std::vector<std::string> announced;
    std::vector<std::string> events;
    bool statistics = true;
    std::unique_ptr<AppModel> model;

    ExplainRig() {
        auto env = fixture.environment();
        // Both folders lie inside the fixture's own folder, so the explanation cache of one test
        // is kept there and not among the user's files.
        env.places.supportFolder = env.places.cacheFolder = fixture.folder.path() + "/Support";
        env.inspector.explainerModel = fake;
        env.inspector.explainerWriter = writer;
        // Passes the request on to the feature's real method, so that reads reach the fake and are
        // counted in availabilityReads.
        env.inspector.refreshExplainerAvailability = [](InspectorFeature& f) { f.refreshExplainerAvailability(); };
        // Knows a single application; every other identifier reads as not installed, which the
        // tests of gone applications rely on.
        env.inspector.installedApplication = [](const std::string& id) -> std::optional<std::string> {
            if (id == "org.example.Editor") return "Editor";
            return std::nullopt;
        };
        env.announce = [this](const std::string& text) { announced.push_back(text); };
        // The flag is read at each call, so a test can turn statistics off after the model has
        // been made.
        env.usageStatisticsOn = [this] { return statistics; };
        env.sendUsageEvent = [this](const std::string& name, const support::json::Json& properties) {
            // Holds for each event of each test: an event carries an empty object, so no path or
            // name of an item goes out with it.
            EXPECT_TRUE(properties.is_object() && properties.empty());
            events.push_back(name);
        };
        model = std::make_unique<AppModel>(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(),
                                           std::nullopt, std::move(env));
        ModelFixture::install(*model, testing::homeDocument(1));
    }
    const ExplainingState& state() const { return model->inspector().explaining(); }
    /// Runs the writer's request, then the main thread's work.
    void finish() {
        // The writer goes first because its request posts the drafts and the outcome that the main
        // thread then applies. In the other order they would still be waiting when finish()
        // returns.
        writer->runAll();
        fixture.runAll();
    }
};

// The boundary is 4096: that size gets 8 entries and 6 extensions, while 4095 and 0 get 5 and 4.
// The walk limit is the same for all of them.
TEST(ExplainRequests, LimitsFollowTheContextSize) {
    struct Case {
        std::int64_t context;
        std::int64_t entries, extensions;
    };
    for (Case c : {Case{4096, 8, 6}, Case{8192, 8, 6}, Case{4095, 5, 4}, Case{0, 5, 4}}) {
        auto limits = explainLimits(c.context);
        EXPECT_EQ(limits.entries, c.entries) << c.context;
        EXPECT_EQ(limits.extensions, c.extensions) << c.context;
        EXPECT_EQ(limits.walk, 200000);
    }
    ExplainRig rig;
    // One below the boundary, so the request itself has to use the smaller limits and not just the
    // function that computes them.
    rig.fake->context = 4095;
    rig.fake->drafts = {draft("Cached downloads.", true)};
    rig.model->inspector().explain(testing::nodeAt(*rig.model, ".cache"));
    rig.finish();
    ASSERT_EQ(rig.fake->asked.size(), 1u);
    // An upper bound and not an equality, since the folder may hold fewer entries than the limit
    // allows.
    EXPECT_LE(rig.fake->asked[0].largest.size(), 5u);
}

// Follows one request through its stages: the state set at once by explain(), the refusal of a
// second request, the drafts, the stored answer and the end.
TEST(ExplainRequests, SuccessShowsDraftsThenStoresAndEnds) {
    ExplainRig rig;
    rig.fake->drafts = {draft("Cached"), draft("Cached downloads of Python packages.", true)};
    NodeID node = testing::nodeAt(*rig.model, ".cache/pip");
    rig.model->inspector().explain(node);
    const std::string path = "~/.cache/pip";
    EXPECT_EQ(rig.state().explainingPath, path);
    // The empty writing state is there before the writer has run, so the section can show progress
    // immediately.
    EXPECT_EQ(rig.state().explanations.at(path), ExplanationState(ExplanationWriting{}));
    EXPECT_EQ(rig.events, std::vector<std::string>{"explain_asked"});
    // Explaining reads the availability again, off the main thread.
    EXPECT_EQ(rig.fake->availabilityReads.load(), 0);
    rig.fixture.background->runAll();
    // At least one read is enough here; the exact number is the concern of the test of one read at
    // a time.
    EXPECT_GE(rig.fake->availabilityReads.load(), 1);

    // A second request, for this or another item, does nothing while the first is written.
    rig.model->inspector().explain(testing::nodeAt(*rig.model, "Documents"));
    // The refused request leaves no trace: no second event, no state for its path, and still one
    // task with the writer.
    EXPECT_EQ(rig.events.size(), 1u);
    EXPECT_FALSE(rig.state().explanations.contains("~/Documents"));
    EXPECT_EQ(rig.writer->pendingCount(), 1u);

    std::vector<ExplanationState> seen;
    QObject::connect(&rig.model->inspector(), &InspectorFeature::explainingChanged, [&] {
        // The signal covers the whole explaining state, availability included, so the handler
        // picks out the value of this path.
        if (rig.state().explanations.contains(path)) seen.push_back(rig.state().explanations.at(path));
    });
    rig.finish();
    ASSERT_TRUE(std::holds_alternative<Explanation>(rig.state().explanations.at(path)));
    EXPECT_EQ(std::get<Explanation>(rig.state().explanations.at(path)).summary, "Cached downloads of Python packages.");
    EXPECT_FALSE(rig.state().explainingPath);
    // A finished explanation is not announced by the request; a failure is, as the next test
    // shows.
    EXPECT_TRUE(rig.announced.empty());
    ASSERT_FALSE(seen.empty());
    // The first value seen must still be a writing one, so the answer did not replace the state
    // without anything shown before it.
    EXPECT_TRUE(std::holds_alternative<ExplanationWriting>(seen.front()));

    // The cache holds it under the path key.
    explainer::ExplanationStore reread(rig.model->explainer().storeURL, 500);
    auto stored = reread.explanation(path).get();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->summary, "Cached downloads of Python packages.");
}

// A failure ends the request as a success does, but stays as the state of the path and is also
// announced. With statistics off, no event is sent.
TEST(ExplainRequests, FailuresAreShownAnnouncedAndEnd) {
    ExplainRig rig;
    rig.statistics = false;
    rig.fake->failure = ExplainerFailure::of(ExplainerFailure::Reason::busy);
    rig.model->inspector().explain(testing::nodeAt(*rig.model, "Documents"));
    // Checked before finish() because the event is sent when the question is asked, not when it is
    // answered.
    EXPECT_TRUE(rig.events.empty());
    rig.finish();
    // The state keeps the failure itself; the sentence is made from it, as the announcement below
    // shows.
    EXPECT_EQ(rig.state().explanations.at("~/Documents"), ExplanationState(*rig.fake->failure));
    EXPECT_EQ(rig.announced, std::vector<std::string>{"The local model is busy. Try again in a moment."});
    EXPECT_FALSE(rig.state().explainingPath);

    // Asking again goes back to writing.
    rig.fake->failure.reset();
    rig.fake->drafts = {draft("Letters and reports.", true)};
    rig.model->inspector().explain(testing::nodeAt(*rig.model, "Documents"));
    // The writing state replaces the failure at once, before the writer runs, so the old sentence
    // does not stay beside a new request.
    EXPECT_TRUE(std::holds_alternative<ExplanationWriting>(rig.state().explanations.at("~/Documents")));
    rig.finish();
    EXPECT_TRUE(std::holds_alternative<Explanation>(rig.state().explanations.at("~/Documents")));
}

// Nodes are numbered from zero, so the count itself is the first number outside the tree; a number
// far beyond it is refused the same way.
TEST(ExplainRequests, IgnoredWithoutADocumentOrForANodeOutsideIt) {
    ExplainRig rig;
    const auto count = rig.model->scan().document()->scan.tree.count();
    rig.model->inspector().explain(NodeID(static_cast<std::uint32_t>(count)));
    rig.model->inspector().explain(NodeID(static_cast<std::uint32_t>(count + 1000)));
    EXPECT_FALSE(rig.state().explainingPath);
    EXPECT_TRUE(rig.state().explanations.empty());
    rig.model->scan().setDocument(nullptr);
    // The root exists in any document, so only the absence of a document can stop this request.
    rig.model->inspector().explain(NodeID::root);
    EXPECT_TRUE(rig.state().explanations.empty());
    EXPECT_TRUE(rig.events.empty());
    // A refused request must not reach the writer, or it would block later ones until it ended.
    EXPECT_EQ(rig.writer->pendingCount(), 0u);
}

TEST(ExplainRequests, AvailabilityIsReadAndKept) {
    ExplainRig rig;
    EXPECT_EQ(rig.state().availability, ExplainerAvailability::unavailable);
    // Each answer differs from the one before it, beginning with the initial unavailable, so a
    // read that was not kept would show.
    for (auto a : {ExplainerAvailability::available, ExplainerAvailability::modelNotReady,
                   ExplainerAvailability::deviceNotEligible}) {
        rig.fake->answer = a;
        rig.model->inspector().refreshExplainerAvailability();
        rig.fixture.runAll();
        EXPECT_EQ(rig.state().availability, a);
    }
    // An unavailable model still takes the request and ends in its failure sentence.
    rig.fake->answer = ExplainerAvailability::deviceNotEligible;
    rig.model->inspector().explain(testing::nodeAt(*rig.model, "proj"));
    rig.finish();
    // No failure is scripted here, so this one comes from the availability, and it carries the
    // value that was read.
    EXPECT_EQ(rig.state().explanations.at("~/proj"),
              ExplanationState(ExplainerFailure::unavailable(ExplainerAvailability::deviceNotEligible)));
    EXPECT_EQ(rig.announced, std::vector<std::string>{"The local model isn't available on this computer."});
}

// Steps through the queues one at a time. Three asks in a row lead to two reads: the first ask
// starts one, and the other two share the read that follows it.
TEST(ExplainRequests, AvailabilityIsReadOffTheMainThreadOneReadAtATime) {
    ExplainRig rig;
    rig.fake->answer = ExplainerAvailability::available;
    // Empties whatever making the model has queued, so that the counts below belong to the asks of
    // this test.
    rig.fixture.runAll();
    ASSERT_EQ(rig.fixture.background->pendingCount(), 0u);
    // Launch, an activation and a click in a row, while the server takes its time.
    for (int ask = 0; ask < 3; ++ask) rig.model->inspector().refreshExplainerAvailability();
    EXPECT_EQ(rig.fake->availabilityReads.load(), 0) << "read on the calling thread";
    EXPECT_EQ(rig.fixture.background->pendingCount(), 1u) << "one read at a time";
    rig.fixture.background->runAll();
    EXPECT_EQ(rig.fake->availabilityReads.load(), 1);
    // The answer is now waiting in the main queue; until that runs, the state keeps its initial
    // value.
    EXPECT_EQ(rig.state().availability, ExplainerAvailability::unavailable) << "kept on the main thread only";

    // The answer is kept; the asks made meanwhile are answered by one more read.
    rig.fake->answer = ExplainerAvailability::modelNotReady;
    // The first read has already taken its answer, so the change to modelNotReady can be seen only
    // by the second. This tells the two apart: available lands first.
    rig.fixture.main->runAll();
    EXPECT_EQ(rig.state().availability, ExplainerAvailability::available);
    // The second read is queued only when the first answer lands, which keeps two reads from
    // running together.
    EXPECT_EQ(rig.fixture.background->pendingCount(), 1u);
    rig.fixture.runAll();
    EXPECT_EQ(rig.fake->availabilityReads.load(), 2);
    EXPECT_EQ(rig.state().availability, ExplainerAvailability::modelNotReady);
    EXPECT_EQ(rig.fixture.background->pendingCount(), 0u);

    // A later ask reads again.
    rig.model->inspector().refreshExplainerAvailability();
    rig.fixture.runAll();
    // Two reads before and one now: the merged asks were used up and do not cause a fourth.
    EXPECT_EQ(rig.fake->availabilityReads.load(), 3);
}

// Availabilities that the user cannot act on share one sentence, among them a failure that reports
// the model as available. Model off and model not ready have their own, since something can be
// done or awaited.
TEST(ExplainRequests, FailureSentencesSpeakOfThisComputer) {
    using R = ExplainerFailure::Reason;
    using A = ExplainerAvailability;
    const std::vector<std::pair<ExplainerFailure, std::string>> cases = {
        {ExplainerFailure::unavailable(A::appleIntelligenceOff),
         "The local model is off. Turn it on in Settings to get a guess."},
        {ExplainerFailure::unavailable(A::modelNotReady),
         "The local model is still getting ready on this computer. Try again in a while."},
        {ExplainerFailure::unavailable(A::available), "The local model isn't available on this computer."},
        {ExplainerFailure::unavailable(A::deviceNotEligible), "The local model isn't available on this computer."},
        {ExplainerFailure::unavailable(A::unavailable), "The local model isn't available on this computer."},
        {ExplainerFailure::of(R::tooMuchToDescribe),
         "There was too much here to describe at once. Try a folder inside it."},
        {ExplainerFailure::of(R::declined), "The local model didn't answer for this item."},
        {ExplainerFailure::of(R::unsupportedLanguage), "The local model doesn't support this computer's language yet."},
        {ExplainerFailure::of(R::busy), "The local model is busy. Try again in a moment."},
        {ExplainerFailure::of(R::unusableAnswer), "The answer didn't say clearly what this is. Try again."},
        {ExplainerFailure::of(R::failed), "The guess couldn't be written. Try again."},
    };
    for (const auto& [failure, text] : cases) {
        const std::string message = explainerFailureMessage(failure);
        EXPECT_EQ(message, text);
        // The match is on the exact text, so "Settings" alone is allowed while "System Settings"
        // is not.
        for (const char* word : {"Mac", "Apple", "System Settings"})
            EXPECT_EQ(message.find(word), std::string::npos) << message;
    }
}

// Builds the expected list from the rule analysis in its own way and compares it with the
// function's result for the root.
TEST(ExplainRequests, TitlesInsideAreDistinctLargestFirstAtMostFour) {
    ExplainRig rig;
    const ScanDocument& document = *rig.model->scan().document();
    // Every rule item strictly below the root, by size, each title once.
    std::vector<const rules::RuleAnalysis::Item*> items;
    for (const auto& item : document.analysis.items())
        if (item.node != NodeID::root) items.push_back(&item);
    // A stable sort keeps items of equal size in the order of the analysis, so ties give the same
    // list on each run.
    std::stable_sort(items.begin(), items.end(),
                     [](auto* a, auto* b) { return a->sizes.allocated > b->sizes.allocated; });
    std::vector<std::string> expected;
    // Repeats are dropped before the limit counts: the titles A, A, B, C, D, E give A, B, C, D,
    // and not just three of them.
    for (auto* item : items)
        if (expected.size() < 4 && std::find(expected.begin(), expected.end(), item->rule->title) == expected.end())
            expected.push_back(item->rule->title);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(explainedTitlesInside(document, NodeID::root), expected);

    // The item at the node itself does not count; a leaf has none inside.
    const NodeID modules = testing::nodeAt(*rig.model, "proj/node_modules");
    ASSERT_TRUE(document.index.itemByNode.contains(modules));
    // itemByNode gives a position in items(), so this is the rule item that sits at the folder
    // itself.
    const auto own = document.analysis.items()[static_cast<std::size_t>(document.index.itemByNode.at(modules))];
    for (const auto& title : explainedTitlesInside(document, modules)) EXPECT_NE(title, own.rule->title);
    EXPECT_TRUE(explainedTitlesInside(document, testing::nodeAt(*rig.model, "Documents/report.pdf")).empty());
}

// The identifier is the folder name below Caches. A path outside such places has no owner at all,
// which differs from an owner that is not installed.
TEST(ExplainRequests, OwningAppOfLibraryPaths) {
    ExplainRig rig;
    EXPECT_FALSE(owningApp(rig.model->inspector().environment(), "~/Documents/report.pdf"));
    auto installed = owningApp(rig.model->inspector().environment(), "~/Library/Caches/org.example.Editor/x");
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->bundleID, "org.example.Editor");
    EXPECT_EQ(installed->name, "Editor");
    EXPECT_TRUE(installed->isInstalled);
    auto gone = owningApp(rig.model->inspector().environment(), "~/Library/Caches/org.example.Gone/x");
    ASSERT_TRUE(gone);
    // The identifier is still known for an application that is gone; only its name is missing,
    // because the lookup found nothing.
    EXPECT_FALSE(gone->name);
    EXPECT_FALSE(gone->isInstalled);
}

TEST(ExplainRequests, AFlatpakAppsDataFolderNamesItsApp) {
    ExplainRig rig;
    auto installed = owningApp(rig.model->inspector().environment(), "~/.var/app/org.example.Editor/cache/thumbnails");
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->bundleID, "org.example.Editor");
    EXPECT_EQ(installed->name, "Editor");
    EXPECT_TRUE(installed->isInstalled);
    // Here the path ends at the application's own folder, with nothing below it, and still names
    // its owner.
    auto gone = owningApp(rig.model->inspector().environment(), "~/.var/app/org.example.Gone");
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->isInstalled);
    // The identifier is that of the installed application, yet the folder above it is not app, so
    // the place decides and not the name.
    EXPECT_FALSE(owningApp(rig.model->inspector().environment(), "~/.var/data/org.example.Editor"));
}

/// The facts the model is asked about carry the kind of a file, as the desktop's type database
/// describes its extension, and none for a folder.
TEST(ExplainRequests, TheFactsCarryTheKindOfAFile) {
    ExplainRig rig;
    rig.fake->drafts = {draft("A report.", true)};
    rig.model->inspector().explain(testing::nodeAt(*rig.model, "Documents/report.pdf"));
    rig.finish();
    ASSERT_EQ(rig.fake->asked.size(), 1u);
    // Looked up by extension alone, since no file of this name needs to exist. The expected text
    // comes from the database because its wording can differ between systems.
    const QMimeType pdf = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.pdf"), QMimeDatabase::MatchExtension);
    // An unknown extension gives the default type, and comparing its description would prove
    // nothing about PDF files.
    ASSERT_FALSE(pdf.isDefault()) << "the type database knows PDF files";
    EXPECT_EQ(rig.fake->asked[0].fileKind, pdf.comment().toStdString());
    EXPECT_FALSE(rig.fake->asked[0].isFolder);

    rig.fake->drafts = {draft("Downloads of Python packages.", true)};
    rig.model->inspector().explain(testing::nodeAt(*rig.model, ".cache/pip"));
    rig.finish();
    // The second request is accepted only because finish() has ended the first.
    ASSERT_EQ(rig.fake->asked.size(), 2u);
    EXPECT_TRUE(rig.fake->asked[1].isFolder);
    EXPECT_FALSE(rig.fake->asked[1].fileKind);
}

// A stored explanation fills only a path that has no state yet; one being written is left alone.
TEST(ExplainRequests, RestoresTheCacheUnlessARequestStarted) {
    ExplainRig rig;
    Explanation cached;
    cached.summary = "Package downloads.";
    cached.kind = Explanation::Kind::download;
    cached.recreation = Explanation::Recreation::likely;
    cached.written = support::Date::fromUnix(1'700'000'000);
    // Waiting makes sure the entry is in the store before anything asks for it.
    rig.model->explainer().store->store(cached, "~/.npm").wait();
    rig.model->explainer().store->store(cached, "~/proj").wait();

    // Restored as written, its recreation checked (a download is not a cache: likely reads unclear).
    rig.model->inspector().loadStoredExplanation("~/.npm");
    // The store answers in its own time, so the test keeps running the queues until the state
    // appears.
    ASSERT_TRUE(rig.fixture.runUntil([&] { return rig.state().explanations.contains("~/.npm"); }));
    EXPECT_EQ(std::get<Explanation>(rig.state().explanations.at("~/.npm")).recreation,
              Explanation::Recreation::unclear);

    // Nothing cached: nothing shown.
    rig.model->inspector().loadStoredExplanation("~/Documents");

    // A request that starts before the restore lands keeps its state.
    rig.fake->drafts = {draft("Project files.", true)};
    // The order is the point: the restore is asked for first, but explain() sets its writing state
    // at once, so the restored text finds the path taken.
    rig.model->inspector().loadStoredExplanation("~/proj");
    rig.model->inspector().explain(testing::nodeAt(*rig.model, "proj"));
    rig.model->explainer().store->explanation("~/proj").wait();  // the store has answered the restore
    rig.fixture.runAll();
    // The writer has not run yet, so a writing state here means that the restore changed nothing.
    EXPECT_TRUE(std::holds_alternative<ExplanationWriting>(rig.state().explanations.at("~/proj")));
    EXPECT_FALSE(rig.state().explanations.contains("~/Documents"));
    rig.finish();
    // The text is the new answer and not the cached "Package downloads.", so the restore did not
    // come back later either.
    EXPECT_EQ(std::get<Explanation>(rig.state().explanations.at("~/proj")).summary, "Project files.");
}

}  // namespace
}  // namespace app
