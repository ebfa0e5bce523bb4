/*
 * Carries drafts from a model's tasks to a single reader and turns what arrives into one
 * explanation or one failure. Writers and reader meet at two slots, the newest draft and the end,
 * both guarded by the channel's mutex. Filling either slot wakes the reader, and filling the end
 * also stops the token the tasks watch. writeExplanation reads until the end comes and then builds
 * its result from the last draft it took.
 */
#include "explainer/ExplainerModel.h"

namespace explainer {

std::string_view toString(ExplainerAvailability availability) {
    // Indexed by the enum's value, so the order must follow the declaration: modelNotReady is 3
    // and picks the fourth name.
    static constexpr std::string_view names[] = {"available", "deviceNotEligible", "appleIntelligenceOff",
                                                 "modelNotReady", "unavailable"};
    return names[static_cast<std::size_t>(availability)];
}

std::string_view toString(ExplainerFailure::Reason reason) {
    static constexpr std::string_view names[] = {"unavailable", "tooMuchToDescribe", "declined", "unsupportedLanguage",
                                                 "busy",        "unusableAnswer",    "failed"};
    return names[static_cast<std::size_t>(reason)];
}

// ---- the channel ----

bool DraftChannel::yield(ExplanationDraft draft) {
    {
        std::lock_guard lock(mutex_);
        if (end_) return false;
        draft_ = std::move(draft);
    }
    changed_.notify_all();
    return true;
}

bool DraftChannel::wantsDraft() const {
    std::lock_guard lock(mutex_);
    return !draft_ && !end_;
}

void DraftChannel::finish() {
    end(End{});
}

void DraftChannel::fail(StreamError error) {
    end(End{std::move(error), false});
}

void DraftChannel::abandon() {
    end(End{std::nullopt, true});
}

void DraftChannel::end(End how) {
    {
        std::lock_guard lock(mutex_);
        // The first end stays: a finish() that comes after abandon() returns here and the stream
        // remains abandoned.
        if (end_) return;
        end_ = std::move(how);
    }
    changed_.notify_all();
    // Called after the mutex is released, because stop callbacks run on this thread and one that
    // used the channel would deadlock.
    ended_.request_stop();
}

// ---- the stream ----

DraftStream::DraftStream(std::shared_ptr<DraftChannel> channel, std::vector<std::jthread> tasks)
    : channel_(std::move(channel)), tasks_(std::move(tasks)) {}

DraftStream::~DraftStream() {
    // A moved-from stream has no channel. Abandoning must come before the joins, or a task that
    // watches only the channel's token would keep the destructor waiting.
    if (channel_) channel_->abandon();
    // The tasks watch the channel's token; the jthreads join here.
}

DraftStream DraftStream::failing(ExplainerFailure failure) {
    auto channel = std::make_shared<DraftChannel>();
    channel->fail(failure);
    return DraftStream(std::move(channel), {});
}

std::variant<ExplanationDraft, DraftStream::End> DraftStream::next(std::stop_token stop) {
    DraftChannel& c = *channel_;
    std::unique_lock lock(c.mutex_);
    c.changed_.wait(lock, stop, [&] { return c.draft_.has_value() || c.end_.has_value(); });
    // The draft is looked at before the end: after yield(A), yield(B), finish(), the first call
    // gives B and the second the end. A waiting draft is handed out even when the token is
    // stopped.
    if (c.draft_) {
        ExplanationDraft draft = std::move(*c.draft_);
        c.draft_.reset();
        return draft;
    }
    if (!c.end_) {
        // The reader was stopped while the stream still ran.
        lock.unlock();
        // abandon() takes the same mutex, hence the unlock. A writer may end the stream in that
        // gap; its end then stands and is the one returned below.
        c.abandon();
        lock.lock();
    }
    return End{c.end_->error, c.end_->abandoned};
}

// ---- writing an explanation ----

support::Result<Explanation, ExplainerFailure> ExplainerModel::writeExplanation(const ItemFacts& facts,
                                                                                const DraftCallback& onDraft,
                                                                                std::stop_token stop,
                                                                                support::Clock& clock) const {
    using Reason = ExplainerFailure::Reason;
    const ExplainerAvailability first = availability();
    if (first != ExplainerAvailability::available) {
        // Read once more; go on when the model has become available meanwhile, and never report
        // "unavailable" carrying "available".
        const ExplainerAvailability second = availability();
        if (second != ExplainerAvailability::available)
            return support::unexpected(ExplainerFailure::unavailable(second));
    }
    // Each return below destroys the stream, which waits for its tasks.
    DraftStream stream = explain(facts);
    ExplanationDraft latest;
    while (true) {
        auto item = stream.next(stop);
        if (auto* draft = std::get_if<ExplanationDraft>(&item)) {
            // The callback gets a filtered copy, while `latest` keeps the raw draft, which
            // fromDraft filters itself.
            if (onDraft) onDraft(draft->grounded(facts));
            latest = std::move(*draft);
            continue;
        }
        const auto& end = std::get<DraftStream::End>(item);
        if (end.abandoned) return support::unexpected(ExplainerFailure::of(Reason::failed));
        if (end.error) {
            if (end.error->failure) return support::unexpected(*end.error->failure);
            return support::unexpected(ExplainerFailure::of(Reason::failed));
        }
        break;
    }
    // The stream may have ended normally just as the token was stopped; cancellation still wins.
    if (stop.stop_requested()) return support::unexpected(ExplainerFailure::of(Reason::failed));
    auto explanation = Explanation::fromDraft(latest, facts, clock.now());
    if (!explanation) return support::unexpected(ExplainerFailure::of(Reason::unusableAnswer));
    return std::move(*explanation);
}

}  // namespace explainer
