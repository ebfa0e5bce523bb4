#pragma once
// The explanation model of this machine: a local language model server on loopback (the HTTP API
// that common local model servers offer at 127.0.0.1:11434: list the models, then a streamed
// generate request). Each explanation is a fresh request under fixed instructions, with the
// item's facts text as the prompt and the answer shape (ItemGuess) as a JSON schema. The answer
// streams in lines, each adding a piece of the answer text; the text so far becomes a draft
// whenever the reader has taken the last one, and the whole answer is the last draft. A time-out
// on the injected clock ends the stream with `busy`, and the reading stops at the next line or
// piece of the body; the body, a line and the answer text each have a byte cap. Nothing leaves
// the machine: only loopback addresses are accepted.
//
// Availability: the server lists its models; none answering, or no model listed, reads as
// `deviceNotEligible`; a model named in the settings that the server does not list reads as
// `modelNotReady`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explainer/ExplainerModel.h"
#include "support/Clock.h"
#include "support/Json.h"

namespace explainer {

/// Where the local model server is, and which model to use.
struct LocalModelSettings {
    std::string address = "http://127.0.0.1:11434";  ///< must be a loopback address
    std::optional<std::string> model;                ///< the settings' model; else the first listed
    friend bool operator==(const LocalModelSettings&, const LocalModelSettings&) = default;
};

/// The answer shape and reading it while it streams.
namespace ItemGuess {
/// "A plain-language guess at what one file or folder on a computer is"
extern const std::string_view description;
/// The JSON schema of the answer: properties summary, owner, kind, recreation, details, in order.
support::json::Json::string_t schemaText();

/// What the answer text read so far holds: a draft of the fields present (text fields as far as
/// they go, kind and recreation once complete) and whether the object is complete.
struct Partial {
    ExplanationDraft draft;
    bool complete = false;
};
/// Reads an answer text that may be cut off anywhere. An error for text that is not the start of
/// a JSON object, a field of the wrong type, or a kind or recreation that is no raw value
/// ("Unexpected value \"Cache\" for ItemKind").
support::Result<Partial, std::string> readPartial(std::string_view text);
}  // namespace ItemGuess

/// Why a request to the model server failed.
enum class ModelServerError {
    unreachable,   ///< nothing answers, or the address is not loopback
    modelMissing,  ///< the server does not have the model (404)
    busy,          ///< the server is busy or rate-limited (429, 503)
    serverError,   ///< another status, or an error reported in the stream
    badAnswer,     ///< the answer is not what the protocol or the schema says
    tooLarge,      ///< the answer passed its cap
    broken,        ///< the connection broke before the answer ended
    cancelled,     ///< the request was cancelled
};

class OnDeviceExplainer final : public ExplainerModel {
public:
    /// The instructions of every conversation.
    static const std::string instructions;
    /// The context window the requests ask for, in tokens.
    static constexpr std::int64_t contextTokens = 4096;
    /// The most bytes read of one generate answer, of one line of it, and of the answer text.
    static constexpr std::size_t maxAnswerBytes = 4u << 20;
    static constexpr std::size_t maxLineBytes = 1u << 20;
    static constexpr std::size_t maxTextBytes = 256u << 10;
    /// How long the model list may take.
    static constexpr double probeSeconds = 5;

    explicit OnDeviceExplainer(support::Duration timeout, LocalModelSettings settings = {},
                               support::Clock& clock = support::SystemClock::shared());

    support::Duration timeout() const noexcept { return timeout_; }
    const LocalModelSettings& settings() const noexcept { return settings_; }

    ExplainerAvailability availability() const override;
    std::int64_t contextSize() const override { return contextTokens; }
    /// Returns at once; the stream keeps what it needs except the clock, which must outlive it.
    DraftStream explain(const ItemFacts& facts) const override;

    /// The failure that a server error ends the stream with.
    static ExplainerFailure failure(ModelServerError error);

    /// The body of the generate request for a model and facts (ordered keys).
    static std::string generateRequestBody(std::string_view model, const ItemFacts& facts);

private:
    /// The names of the server's models, in its order.
    static support::Result<std::vector<std::string>, ModelServerError> listModels(const LocalModelSettings& settings,
                                                                                  std::stop_token stop);
    static void produce(const LocalModelSettings& settings, const ItemFacts& facts, DraftChannel& channel);

    support::Duration timeout_;
    LocalModelSettings settings_;
    support::Clock& clock_;
};

}  // namespace explainer
