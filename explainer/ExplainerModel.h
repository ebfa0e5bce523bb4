#pragma once
// The front door of the explainer: an explanation model (ExplainerModel), the words in which it
// reports whether it can be used (ExplainerAvailability) and how a request failed
// (ExplainerFailure), the stream of drafts a model writes (DraftStream), and writeExplanation,
// which turns that stream into one filtered explanation or exactly one failure.
//
// A stream is written by the model's tasks through a DraftChannel and read by one reader. The
// channel holds one draft, the newest: a draft written before the reader took the last one replaces
// it (each draft holds the whole answer so far, so nothing is lost but copies). It ends once:
// normally, with an error, or when its reader goes away; whichever comes first decides, and later
// ends change nothing. Its end, for whatever reason, stops the channel's stop token, which the
// model's tasks watch; the stream joins its tasks when it is destroyed.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "explainer/Explanation.h"
#include "explainer/ItemFacts.h"
#include "support/Clock.h"
#include "support/Result.h"

namespace explainer {

enum class ExplainerAvailability {
    available,             ///< the model can be used now
    deviceNotEligible,     ///< this computer has no model to use (no local model server answers)
    appleIntelligenceOff,  ///< the model is turned off
    modelNotReady,         ///< the model is not ready yet
    unavailable,           ///< the model cannot be used for another reason
};

struct ExplainerFailure {
    enum class Reason {
        unavailable,          ///< with the availability read when writing began
        tooMuchToDescribe,    ///< the instructions and facts did not fit the model's context
        declined,             ///< the model refused
        unsupportedLanguage,  ///< the model does not support the language
        busy,                 ///< busy or rate-limited, or the time-out ran out
        unusableAnswer,       ///< nothing of the answer's summary and details survived filtering
        failed,               ///< anything else, cancellation included
    };
    Reason reason = Reason::failed;
    /// Only for `unavailable`.
    std::optional<ExplainerAvailability> availability;

    static ExplainerFailure unavailable(ExplainerAvailability a) { return {Reason::unavailable, a}; }
    static ExplainerFailure of(Reason r) { return {r, std::nullopt}; }

    friend bool operator==(const ExplainerFailure&, const ExplainerFailure&) = default;
};

std::string_view toString(ExplainerAvailability availability);
std::string_view toString(ExplainerFailure::Reason reason);

/// How a stream ended with an error: an ExplainerFailure, or an error of another kind.
struct StreamError {
    std::optional<ExplainerFailure> failure;
    std::string description;
    friend bool operator==(const StreamError&, const StreamError&) = default;
};

/// The writing end of a draft stream, shared by the model's tasks. Safe from any thread.
class DraftChannel {
public:
    /// Makes the draft the newest (replacing one not yet read); false once the stream has ended,
    /// when nothing more is read.
    bool yield(ExplanationDraft draft);
    /// Whether the reader has taken every draft written (a writer may skip making a draft until then).
    bool wantsDraft() const;
    /// Ends the stream normally; nothing when it has ended already.
    void finish();
    /// Ends the stream with an error; nothing when it has ended already.
    void fail(StreamError error);
    void fail(ExplainerFailure failure) { fail(StreamError{failure, {}}); }
    /// Stopped once the stream has ended, for whatever reason (the tasks' cancellation).
    std::stop_token stopToken() const { return ended_.get_token(); }

private:
    friend class DraftStream;
    struct End {
        std::optional<StreamError> error;
        bool abandoned = false;
    };
    /// Ends the stream because its reader went away.
    void abandon();
    void end(End how);

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<ExplanationDraft> draft_;
    std::optional<End> end_;
    std::stop_source ended_;
};

/// The reading end: drafts in order, then the end.
class DraftStream {
public:
    /// What next() gives when no draft is left: how the stream ended.
    struct End {
        std::optional<StreamError> error;  ///< none: ended normally
        bool abandoned = false;            ///< the reader stopped reading
    };

    DraftStream(std::shared_ptr<DraftChannel> channel, std::vector<std::jthread> tasks);
    DraftStream(DraftStream&&) noexcept = default;
    DraftStream& operator=(DraftStream&&) noexcept = delete;
    /// Abandons the stream (when it has not ended) and joins its tasks.
    ~DraftStream();

    /// A stream that has already ended with the error (and has no tasks).
    static DraftStream failing(ExplainerFailure failure);

    /// Blocks for the newest draft or the end. A stopped token abandons the stream: the end then
    /// says so, and the tasks are told to stop. The newest draft written before the end is delivered
    /// before it.
    std::variant<ExplanationDraft, End> next(std::stop_token stop = {});

private:
    std::shared_ptr<DraftChannel> channel_;
    std::vector<std::jthread> tasks_;
};

using DraftCallback = std::function<void(const ExplanationDraft&)>;

class ExplainerModel {
public:
    virtual ~ExplainerModel() = default;

    /// Read fresh on every call.
    virtual ExplainerAvailability availability() const = 0;
    /// The model's context window in tokens.
    virtual std::int64_t contextSize() const = 0;
    /// The stream of drafts for the facts; it returns at once. Ending the stream, for whatever
    /// reason, stops the model's work.
    virtual DraftStream explain(const ItemFacts& facts) const = 0;

    /// Checks availability, passes the filtered copy of every draft to onDraft (on this thread, in
    /// order, one at a time) and makes the explanation from the last draft, written at the clock's
    /// time; or fails with exactly one failure. A stopped token ends it with `failed`.
    support::Result<Explanation, ExplainerFailure> writeExplanation(
        const ItemFacts& facts, const DraftCallback& onDraft, std::stop_token stop = {},
        support::Clock& clock = support::SystemClock::shared()) const;
};

}  // namespace explainer

template <>
struct std::hash<explainer::ExplainerFailure> {
    size_t operator()(const explainer::ExplainerFailure& v) const noexcept {
        return support::hashValues(v.reason, v.availability);
    }
};
