/*
 * Runs ExplainerModel::writeExplanation() against a scripted model, then DraftChannel and
 * DraftStream by themselves. The model answers availability() from a list and, in explain(),
 * starts a thread that writes drafts into a channel; writeExplanation() reads them through the
 * stream, hands filtered drafts to a callback and returns an Explanation or an ExplainerFailure.
 * The channel holds one waiting draft at a time, so the scripted thread waits until the reader
 * wants the next one; otherwise the drafts shown would depend on timing. Scripts must be set
 * before the call, because the thread reads the model's fields without a lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "explainer/ExplainerModel.h"

namespace explainer {
namespace {

using Kind = Explanation::Kind;
using Recreation = Explanation::Recreation;
using Reason = ExplainerFailure::Reason;

/// A model whose availability readings, drafts and end are scripted.
class ScriptedModel final : public ExplainerModel {
public:
    // One reading for each call of availability(), with the last one repeated after that. It must
    // hold at least one entry, since the index is limited to size() - 1.
    std::vector<ExplainerAvailability> readings{ExplainerAvailability::available};
    std::vector<ExplanationDraft> drafts;
    std::optional<StreamError> error;
    bool hangAfterDrafts = false;
    // The counters and the flag are mutable because the overridden methods are const, and atomic
    // because the producer thread and the test both touch the model.
    mutable std::atomic<int> availabilityReads{0};
    mutable std::atomic<int> streamsStarted{0};
    mutable std::atomic<bool> producerStopped{false};

    ExplainerAvailability availability() const override {
        const auto i = static_cast<std::size_t>(availabilityReads++);
        return readings[std::min(i, readings.size() - 1)];
    }
    std::int64_t contextSize() const override { return 4096; }
    // The facts are ignored; the script alone decides the answer. The thread keeps its own
    // reference to the channel but only a plain pointer to this model, so the model must outlive
    // the stream.
    DraftStream explain(const ItemFacts&) const override {
        ++streamsStarted;
        auto channel = std::make_shared<DraftChannel>();
        std::vector<std::jthread> tasks;
        tasks.emplace_back([this, channel] {
            // The wait for the reader also watches the stop token, or a reader that has gone away
            // would leave this thread spinning for good.
            for (const auto& d : drafts) {
                // One draft at a time, as the reader takes them (a newer one would replace it).
                while (!channel->wantsDraft() && !channel->stopToken().stop_requested()) std::this_thread::yield();
                channel->yield(d);
            }
            if (hangAfterDrafts) {
                std::mutex m;
                std::condition_variable_any cv;
                std::unique_lock lock(m);
                // The predicate is always false, so only a stop request ends the wait. The channel
                // is then neither failed nor finished by this thread, as with a model that never
                // answers.
                cv.wait(lock, channel->stopToken(), [] { return false; });
                producerStopped = true;
                return;
            }
            if (error)
                channel->fail(*error);
            else
                channel->finish();
        });
        return DraftStream(std::move(channel), std::move(tasks));
    }
};

// The app's name and identifier are what answers can be checked against, and the 777 bytes must
// come back in the finished Explanation.
ItemFacts facts(std::string path = "~/.cache/tool") {
    ItemFacts f;
    f.path = std::move(path);
    f.isFolder = true;
    f.bytes = 777;
    f.app = ItemFacts::App{"com.example.tool", std::string("Tool"), true};
    return f;
}

TEST(WriteExplanation, Availability) {
    const struct {
        std::vector<ExplainerAvailability> readings;
        std::optional<ExplainerFailure> failure;
        // How often explain() may be called: a model that stays unavailable must not be started at
        // all.
        int streams;
    } cases[] = {
        {{ExplainerAvailability::appleIntelligenceOff},
         ExplainerFailure::unavailable(ExplainerAvailability::appleIntelligenceOff),
         0},
        {{ExplainerAvailability::deviceNotEligible, ExplainerAvailability::modelNotReady},
         ExplainerFailure::unavailable(ExplainerAvailability::modelNotReady),
         0},
        // Available at the second reading: the call goes on, never "unavailable" carrying "available".
        {{ExplainerAvailability::modelNotReady, ExplainerAvailability::available}, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        ScriptedModel model;
        model.readings = c.readings;
        model.drafts = {{"A cache.", std::nullopt, Kind::cache, Recreation::likely, ""}};
        support::ManualClock clock;
        auto result = model.writeExplanation(facts(), {}, {}, clock);
        if (c.failure) {
            ASSERT_FALSE(result);
            // With two different readings the failure carries the second: deviceNotEligible
            // followed by modelNotReady reports modelNotReady.
            EXPECT_EQ(result.error(), *c.failure);
        } else {
            EXPECT_TRUE(result);
        }
        EXPECT_EQ(model.streamsStarted, c.streams);
    }
}

TEST(WriteExplanation, DraftsAreShownFilteredAndTheLastIsMadeWhole) {
    ScriptedModel model;
    model.drafts = {
        {"It is", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"It is a cache. You can delete it.", "Tool (com.example.tool)", Kind::cache, std::nullopt, std::nullopt},
        {"It is a cache. You can delete it.", "Tool (com.other.tool)", Kind::appData, Recreation::likely,
         "It is safe to remove. The app com.example.tool writes it."},
    };
    // The fraction shows that the finished explanation's date is cut to whole seconds: 800000000.9
    // becomes 800000000.
    support::ManualClock clock(support::Date{800000000.9});
    std::vector<ExplanationDraft> shown;
    auto result = model.writeExplanation(
        facts(), [&](const ExplanationDraft& d) { shown.push_back(d); }, {}, clock);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], (ExplanationDraft{"It is", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    // The advice to delete is removed from the summary, while the app stays as written because its
    // identifier is the one in the facts.
    EXPECT_EQ(shown[1],
              (ExplanationDraft{"It is a cache.", "Tool (com.example.tool)", Kind::cache, std::nullopt, std::nullopt}));
    // com.other.tool is not in the facts, so the parentheses go and only the name "Tool" stays.
    EXPECT_EQ(shown[2], (ExplanationDraft{"It is a cache.", "Tool", Kind::appData, Recreation::likely,
                                          "The app com.example.tool writes it."}));
    ASSERT_TRUE(result);
    // The last draft was shown with Recreation::likely, yet the result for this appData item says
    // unclear: finishing changes more than the filter for shown drafts does.
    EXPECT_EQ(*result, (Explanation{"It is a cache.", "Tool", Kind::appData, Recreation::unclear,
                                    "The app com.example.tool writes it.", support::Date{800000000}, 777}));
}

TEST(WriteExplanation, Failures) {
    const struct {
        const char* name;
        std::vector<ExplanationDraft> drafts;
        // Without an error the stream ends normally, and the failure must then come from the
        // drafts having no usable text. Kind and recreation alone are not enough for an answer.
        std::optional<StreamError> error;
        ExplainerFailure failure;
    } cases[] = {
        {"no draft at all", {}, std::nullopt, ExplainerFailure::of(Reason::unusableAnswer)},
        {"only kind and recreation",
         {{std::nullopt, std::nullopt, Kind::cache, Recreation::likely, std::nullopt}},
         std::nullopt,
         ExplainerFailure::of(Reason::unusableAnswer)},
        {"everything filtered",
         {{"Junk.", std::nullopt, Kind::cache, Recreation::likely, "Feel free to delete it."}},
         std::nullopt,
         ExplainerFailure::of(Reason::unusableAnswer)},
        {"a failure of the model",
         {{"Partial.", {}, {}, {}, {}}},
         StreamError{ExplainerFailure::of(Reason::tooMuchToDescribe), ""},
         ExplainerFailure::of(Reason::tooMuchToDescribe)},
        {"another error", {}, StreamError{std::nullopt, "socket closed"}, ExplainerFailure::of(Reason::failed)},
    };
    for (const auto& c : cases) {
        ScriptedModel model;
        model.drafts = c.drafts;
        model.error = c.error;
        support::ManualClock clock;
        auto result = model.writeExplanation(facts(), {}, {}, clock);
        ASSERT_FALSE(result) << c.name;
        // An error of the stream wins over drafts already received, so "Partial." is not returned.
        // A StreamError without a failure of its own, such as "socket closed", becomes
        // Reason::failed.
        EXPECT_EQ(result.error(), c.failure) << c.name;
    }
}

TEST(WriteExplanation, CancellingTheCallerEndsWithFailedAndStopsTheModel) {
    ScriptedModel model;
    // Just one draft, because the callback fulfils a promise and a second set_value() would throw.
    model.drafts = {{"First.", {}, {}, {}, {}}};
    model.hangAfterDrafts = true;
    std::stop_source stop;
    support::ManualClock clock;
    std::promise<void> firstShown;
    // The launch policy is needed: a deferred call would start only at get(), and the wait for the
    // first draft would never end.
    auto call = std::async(std::launch::async, [&] {
        return model.writeExplanation(
            facts(), [&](const ExplanationDraft&) { firstShown.set_value(); }, stop.get_token(), clock);
    });
    firstShown.get_future().wait();
    // The producer waits on the channel's stop token, not on this one, so writeExplanation() has
    // to pass the request on.
    stop.request_stop();
    auto result = call.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ExplainerFailure::of(Reason::failed));
    EXPECT_TRUE(model.producerStopped) << "the stream's end stopped the model's work before the call returned";
}

TEST(DraftStream, EndsOnceAndDeliversWhatWasWritten) {
    auto channel = std::make_shared<DraftChannel>();
    // No producer threads are given; the test writes and reads on its own thread, so yield() must
    // not block.
    DraftStream stream(channel, {});
    EXPECT_TRUE(channel->yield({"a", {}, {}, {}, {}}));
    channel->fail(ExplainerFailure::of(Reason::busy));
    channel->finish();  // too late: the first end decides
    EXPECT_FALSE(channel->yield({"b", {}, {}, {}, {}}));
    EXPECT_TRUE(channel->stopToken().stop_requested());
    // The draft written before the end is still delivered, and the end comes after it.
    auto first = stream.next();
    ASSERT_TRUE(std::holds_alternative<ExplanationDraft>(first));
    auto end = stream.next();
    ASSERT_TRUE(std::holds_alternative<DraftStream::End>(end));
    EXPECT_EQ(std::get<DraftStream::End>(end).error, (StreamError{ExplainerFailure::of(Reason::busy), ""}));
}

TEST(DraftStream, OnlyTheNewestDraftWaitsForTheReader) {
    auto channel = std::make_shared<DraftChannel>();
    DraftStream stream(channel, {});
    EXPECT_TRUE(channel->wantsDraft());
    // The drafts have 0 to 999 letters. Each yield() succeeds though nobody reads, replacing the
    // draft before it, so the reader finds the one with 999.
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(channel->yield({std::string(static_cast<std::size_t>(i), 'a'), {}, {}, {}, {}}));
    // False while a draft is waiting, which is what the scripted model's thread relies on to pace
    // itself.
    EXPECT_FALSE(channel->wantsDraft());
    channel->fail(ExplainerFailure::of(Reason::busy));
    auto first = stream.next();
    ASSERT_TRUE(std::holds_alternative<ExplanationDraft>(first));
    EXPECT_EQ(std::get<ExplanationDraft>(first).summary, std::string(999, 'a'));
    auto end = stream.next();
    ASSERT_TRUE(std::holds_alternative<DraftStream::End>(end)) << "the time-out is not held up by older drafts";
    EXPECT_EQ(std::get<DraftStream::End>(end).error, (StreamError{ExplainerFailure::of(Reason::busy), ""}));
}

}  // namespace
}  // namespace explainer
