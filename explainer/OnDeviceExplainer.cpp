/*
 * Asks a language model server on this machine what one file or folder most likely is, and streams
 * the growing answer as drafts. explain() starts a producer thread and a time-out thread that
 * share one DraftChannel, and whichever ends the channel first stops the other. The producer posts
 * the facts with a JSON schema, splits the reply into lines, joins their text pieces into one
 * answer, and rereads that answer from its start with PartialReader for each draft. Only an answer
 * whose object is closed and whose required properties are present finishes the stream; other
 * endings become an ExplainerFailure. availability() lists the models under a short deadline of
 * its own.
 */
#include "explainer/OnDeviceExplainer.h"

#include <thread>

#include "platform/http/LoopbackHttp.h"

namespace explainer {

namespace json = support::json;
using Ordered = nlohmann::ordered_json;
using platform::HttpError;
using platform::HttpRequest;

// Sent as the "system" text of each generate request. The limit of 20 words also stands in the
// description of "summary" in schema(), and the paragraph on what an app makes again governs the
// "recreation" property, so a change here may need one there.
const std::string OnDeviceExplainer::instructions =
    "You help people understand what is using space on their computer. You get facts about one file or folder "
    "that no known description covers: its path, its size, the largest items and kinds of files inside it, dates, "
    "and any app its path names.\n\n"
    "Say what it most likely is and which app, tool or part of the system most likely made it. Base every "
    "statement on the facts. When they don't settle it, say what it could be and that it isn't certain. Point to "
    "the evidence, such as a bundle ID or file names, but don't list the sizes, counts and dates back: say what "
    "they suggest. Name an app by its name, which follows its bundle ID in parentheses, rather than by the bundle "
    "ID.\n\n"
    "Say that its app would make it again only for a cache, logs or temporary files the app rebuilds by itself. "
    "The person's own documents, photos, videos, music, code and downloads, and anything uncertain, are not made "
    "again.\n\n"
    "Keep the summary to one sentence of at most 20 words. In the details, give only the evidence and what's "
    "uncertain, without repeating the summary.\n\n"
    "Write plain, calm US English in the style of the system's help pages, in short sentences. Never say whether "
    "it's safe or unsafe to delete or remove, never suggest deleting or removing anything, and never give terminal "
    "commands. Don't use the words junk, clutter or bloat, and don't use exclamation marks.";

// ---- the answer shape ----

const std::string_view ItemGuess::description = "A plain-language guess at what one file or folder on a computer is";

namespace {

// Builds the schema with an ordered JSON type, so the text lists the properties in the order they
// are added here: summary first, details last. PartialReader accepts just these five names as
// parts of the answer, so a new property needs a branch there too.
Ordered schema() {
    // Turns a list of names into a string type limited to those names. The answer's value later
    // goes through kindFromString or recreationFromString, and a name they don't accept ends the
    // reading with an error.
    auto choice = [](const auto& names) {
        Ordered values = Ordered::array();
        for (auto name : names) values.push_back(std::string(name));
        return Ordered{{"type", "string"}, {"enum", values}};
    };
    Ordered properties = Ordered::object();
    // A braced list of pairs that each start with a string becomes a JSON object, here with the
    // keys "type" and "description".
    properties["summary"] = {{"type", "string"},
                             {"description", "One plain sentence of at most 20 words: what this most likely is"}};
    properties["owner"] = {
        {"type", "string"},
        {"description",
         "The app, tool or part of the system that most likely made it, or nothing when the facts don't say"}};
    properties["kind"] = choice(Explanation::kindNames);
    properties["kind"]["description"] = "What kind of item it most likely is";
    properties["recreation"] = choice(Explanation::recreationNames);
    properties["recreation"]["description"] =
        "Whether the app or tool that made it would make it again by itself if it were gone";
    properties["details"] = {{"type", "string"},
                             {"description",
                              "Two or three plain sentences: the evidence for it and what's uncertain, without "
                              "repeating the summary"}};
    Ordered root = Ordered::object();
    root["type"] = "object";
    root["description"] = std::string(ItemGuess::description);
    root["properties"] = std::move(properties);
    // Four plain strings, not pairs, so this becomes an array. "owner" is left out because the
    // facts may not tell who made the item. produce() tests for the same four before it accepts an
    // answer, so the two lists must agree.
    root["required"] = {"summary", "kind", "recreation", "details"};
    return root;
}

/// A reader of JSON text that may stop anywhere.
class PartialReader {
public:
    // Keeps only a view, so the text must outlive the reader.
    explicit PartialReader(std::string_view text) : s_(text) {}

    // Walks the object once from the start and returns what it holds so far. Text that merely
    // stops early is no error: the draft comes back with complete left unset. An error means that
    // more text could not mend what was already read.
    support::Result<ItemGuess::Partial, std::string> read() {
        ItemGuess::Partial out;
        skipSpace();
        // Empty or blank text gives an empty draft, which is normal before the first piece of the
        // answer arrives.
        if (atEnd()) return out;
        if (s_[i_] != '{') return support::unexpected(std::string("the answer is not a JSON object"));
        ++i_;
        while (true) {
            skipSpace();
            if (atEnd()) return out;
            if (s_[i_] == '}') {
                ++i_;
                // Only white space may follow the closing brace. A model that adds a remark after
                // its JSON gets an error here rather than a complete answer.
                skipSpace();
                if (!atEnd()) return support::unexpected(std::string("text after the answer"));
                out.complete = true;
                return out;
            }
            // Commas are skipped wherever a property name could stand, so a trailing or doubled
            // comma does not spoil the answer.
            if (s_[i_] == ',') {
                ++i_;
                continue;
            }
            if (s_[i_] != '"') return support::unexpected(std::string("expected a property name"));
            std::string key;
            bool closed = false;
            if (auto error = readString(key, closed)) return support::unexpected(*error);
            // A name that is cut off can't be matched yet, so it is dropped; the next reading
            // starts over with more text and sees it whole.
            if (!closed) return out;
            skipSpace();
            if (atEnd()) return out;
            if (s_[i_] != ':') return support::unexpected(std::string("expected ':'"));
            ++i_;
            skipSpace();
            if (atEnd()) return out;
            // Needed below, where a value that is neither a string nor null is an error for these
            // names but is skipped for others.
            const bool known =
                key == "summary" || key == "owner" || key == "details" || key == "kind" || key == "recreation";
            if (s_[i_] == '"') {
                std::string value;
                if (auto error = readString(value, closed)) return support::unexpected(*error);
                // Free text is taken even when its closing quote hasn't come, so a reader sees the
                // sentence grow. If a property comes twice, the later value replaces the earlier
                // one.
                if (key == "summary") out.draft.summary = value;
                if (key == "owner") out.draft.owner = value;
                if (key == "details") out.draft.details = value;
                // A name from a fixed list counts only once it is closed: a half-written one would
                // match nothing and be reported as an unexpected value.
                if (key == "kind" && closed) {
                    auto kind = kindFromString(value);
                    if (!kind) return support::unexpected("Unexpected value \"" + value + "\" for ItemKind");
                    out.draft.kind = kind;
                }
                if (key == "recreation" && closed) {
                    auto recreation = recreationFromString(value);
                    if (!recreation)
                        return support::unexpected("Unexpected value \"" + value + "\" for ItemRecreation");
                    out.draft.recreation = recreation;
                }
                // An unclosed string means the text has run out, so nothing can follow it.
                if (!closed) return out;
                continue;
            }
            if (s_[i_] == 'n') {
                // null: the property is absent.
                const std::string_view rest = s_.substr(i_, 4);
                // Compares only as many letters as have arrived. With "nu" left, rest has 2
                // characters and matches the start of "null", so the text counts as cut off; "no"
                // differs and is an error.
                if (std::string_view("null").substr(0, rest.size()) != rest)
                    return support::unexpected(std::string("not a JSON value"));
                if (rest.size() < 4) return out;
                i_ += 4;
                // A null also clears a value that an earlier property of the same name had set.
                if (key == "summary") out.draft.summary.reset();
                if (key == "owner") out.draft.owner.reset();
                if (key == "details") out.draft.details.reset();
                if (key == "kind") out.draft.kind.reset();
                if (key == "recreation") out.draft.recreation.reset();
                continue;
            }
            if (known) return support::unexpected("the property " + key + " is not a string");
            bool complete = false;
            if (auto error = skipValue(complete)) return support::unexpected(*error);
            if (!complete) return out;
        }
    }

private:
    bool atEnd() const { return i_ >= s_.size(); }
    void skipSpace() {
        while (!atEnd() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }

    // Appends one code point as one to four bytes. For example, 0xE9 takes the second branch: 0xC0
    // | 3 gives C3 and 0x80 | 0x29 gives A9. The caller has already replaced lone surrogates, and
    // a joined pair reaches at most 0x10FFFF, so four bytes are enough.
    static void appendUTF8(std::string& out, char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    /// Four hexadecimal digits at i_, or none when cut off; an error for other characters.
    std::optional<std::string> readHex4(std::optional<std::uint32_t>& value) {
        // The subtraction can't wrap, because i_ doesn't pass the end of the text. Moving i_ to
        // the end makes the caller's reading stop as cut off, not as a bad escape.
        if (s_.size() - i_ < 4) {
            i_ = s_.size();
            value.reset();
            return std::nullopt;
        }
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            // Makes room for the next four bits, so the digits "00e9" build up to 0xE9.
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return std::string("a bad \\u escape");
        }
        value = v;
        return std::nullopt;
    }

    /// Reads a string starting at its quote; `closed` says whether its closing quote came.
    std::optional<std::string> readString(std::string& out, bool& closed) {
        // Three outcomes: an error text for a bad escape, nothing with closed set for a whole
        // string, and nothing with closed unset when the text ran out. In the last case, out keeps
        // the characters read before the cut. Characters are added to out without clearing it, so
        // callers pass an empty string.
        closed = false;
        ++i_;  // the opening quote
        while (!atEnd()) {
            const char c = s_[i_];
            if (c == '"') {
                ++i_;
                closed = true;
                return std::nullopt;
            }
            if (c != '\\') {
                out += c;
                ++i_;
                continue;
            }
            // A backslash as the last character is half an escape. It is left out, so a draft
            // doesn't show a stray backslash that the next piece would turn into something else.
            if (i_ + 1 >= s_.size()) {
                i_ = s_.size();
                return std::nullopt;
            }
            const char e = s_[i_ + 1];
            i_ += 2;
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    std::optional<std::uint32_t> high;
                    if (auto error = readHex4(high)) return error;
                    if (!high) return std::nullopt;
                    char32_t cp = *high;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        // With fewer than two characters left, it can't be told whether a second
                        // escape follows, so the text counts as cut off and the half pair is not
                        // shown.
                        if (s_.size() - i_ < 2) {
                            i_ = s_.size();
                            return std::nullopt;
                        }
                        if (s_[i_] != '\\' || s_[i_ + 1] != 'u') {
                            // No second escape follows, so the lone half becomes the replacement
                            // character. i_ stays where it is, and the loop reads the next
                            // character as usual.
                            cp = 0xFFFD;
                        } else {
                            i_ += 2;
                            std::optional<std::uint32_t> low;
                            if (auto error = readHex4(low)) return error;
                            if (!low) return std::nullopt;
                            // Each half carries ten bits. For D83D and DE00: 0x10000 + (0x3D <<
                            // 10) + 0x200 = 0x1F600, which appendUTF8 writes as F0 9F 98 80.
                            cp = (*low >= 0xDC00 && *low <= 0xDFFF) ? 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00)
                                                                    : 0xFFFD;
                        }
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        // A low surrogate with no high one before it stands for no character.
                        cp = 0xFFFD;
                    }
                    appendUTF8(out, cp);
                    break;
                }
                default:
                    return std::string("a bad escape");
            }
        }
        return std::nullopt;
    }

    /// Skips a value of a property that is not part of the answer.
    std::optional<std::string> skipValue(bool& complete) {
        // Stays false when the text runs out, even after a bare number such as 12, since more
        // digits might follow.
        complete = false;
        int depth = 0;
        while (!atEnd()) {
            const char c = s_[i_];
            if (c == '"') {
                // Strings are read properly, so that a bracket, comma or escaped quote inside one
                // doesn't change the depth or end the value.
                std::string ignored;
                bool closed = false;
                if (auto error = readString(ignored, closed)) return error;
                if (!closed) return std::nullopt;
                if (depth == 0) {
                    complete = true;
                    return std::nullopt;
                }
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') {
                if (depth == 0) {
                    // i_ stays on the bracket, because read() has to see the closing brace itself
                    // to mark the answer complete.
                    complete = true;  // the end of the enclosing object: a bare value ended
                    return std::nullopt;
                }
                // For [1,{"a":2}] the depth goes 1, 2, 1, 0, and the value ends just past the last
                // bracket.
                --depth;
                if (depth == 0) {
                    ++i_;
                    complete = true;
                    return std::nullopt;
                }
            }
            if (depth == 0 && c == ',') {
                // The comma is left for read(), which skips it.
                complete = true;
                return std::nullopt;
            }
            ++i_;
        }
        return std::nullopt;
    }

    std::string_view s_;
    // The next character to read. It is at most s_.size(), and s_ is indexed only after a check
    // that enough characters remain.
    std::size_t i_ = 0;
};

}  // namespace

// The compact text of the same schema that goes into the request's "format", so the prompt and the
// constraint can't differ.
json::Json::string_t ItemGuess::schemaText() {
    return schema().dump();
}

// Keeps nothing between calls: each one reads the text from its beginning and copies what it
// finds, so the caller may append to the text afterwards.
support::Result<ItemGuess::Partial, std::string> ItemGuess::readPartial(std::string_view text) {
    return PartialReader(text).read();
}

// ---- the model ----

OnDeviceExplainer::OnDeviceExplainer(support::Duration timeout, LocalModelSettings settings, support::Clock& clock)
    : timeout_(timeout), settings_(std::move(settings)), clock_(clock) {}

// Narrows the server errors to what a person can be told. Only a missing model and a busy server
// keep a meaning of their own; the rest, such as an unreachable server or a bad answer, become
// failed.
ExplainerFailure OnDeviceExplainer::failure(ModelServerError error) {
    using Reason = ExplainerFailure::Reason;
    switch (error) {
        case ModelServerError::modelMissing:
            return ExplainerFailure::unavailable(ExplainerAvailability::modelNotReady);
        case ModelServerError::busy:
            return ExplainerFailure::of(Reason::busy);
        default:
            return ExplainerFailure::of(Reason::failed);
    }
}

namespace {

// A refused address counts as unreachable, just like a server that doesn't answer. A broken
// connection leaves the switch and becomes broken, the error produce() also uses for a reply that
// ends too soon.
ModelServerError serverErrorOf(HttpError error) {
    switch (error) {
        case HttpError::notLoopback:
        case HttpError::cannotConnect:
            return ModelServerError::unreachable;
        case HttpError::tooLarge:
            return ModelServerError::tooLarge;
        case HttpError::cancelled:
            return ModelServerError::cancelled;
        case HttpError::malformed:
            return ModelServerError::badAnswer;
        case HttpError::transport:
            break;
    }
    return ModelServerError::broken;
}

// Callers come here only with a status other than 200, so a success code has no case of its own.
ModelServerError statusError(long status) {
    if (status == 404) return ModelServerError::modelMissing;
    if (status == 429 || status == 503) return ModelServerError::busy;
    return ModelServerError::serverError;
}

std::string endpoint(const LocalModelSettings& settings, std::string_view path) {
    std::string base = settings.address;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + std::string(path);
}

// The 7 is the length of ":latest". A wanted name of 5 characters without a colon matches a listed
// name of 12 that starts with it and ends in ":latest"; a wanted name with another tag must match
// exactly.
bool sameModel(std::string_view listed, std::string_view wanted) {
    if (listed == wanted) return true;
    // A name without a tag means its ":latest".
    return wanted.find(':') == std::string_view::npos && listed.size() == wanted.size() + 7 &&
           listed.substr(0, wanted.size()) == wanted && listed.substr(wanted.size()) == ":latest";
}

}  // namespace

// Blocks until the server answers, fails or the token is stopped. An empty list is a success here,
// and each caller decides what it means.
support::Result<std::vector<std::string>, ModelServerError> OnDeviceExplainer::listModels(
    const LocalModelSettings& settings, std::stop_token stop) {
    auto response = platform::fetchLoopback(HttpRequest{endpoint(settings, "/api/tags"), std::nullopt, 1u << 20}, stop);
    if (!response) return support::unexpected(serverErrorOf(response.error()));
    if (response->status != 200) return support::unexpected(statusError(response->status));
    auto parsed = json::parse(response->body);
    if (!parsed || !parsed->is_object()) return support::unexpected(ModelServerError::badAnswer);
    std::vector<std::string> names;
    auto models = parsed->find("models");
    if (models == parsed->end() || !models->is_array()) return support::unexpected(ModelServerError::badAnswer);
    for (const auto& model : *models) {
        // An entry without a usable name is passed over, so one odd entry doesn't hide the other
        // models. A missing "models" array, in contrast, fails the whole call.
        if (!model.is_object()) continue;
        auto name = model.find("name");
        if (name != model.end() && name->is_string() && !name->get<std::string>().empty())
            names.push_back(name->get<std::string>());
    }
    return names;
}

ExplainerAvailability OnDeviceExplainer::availability() const {
    // The deadline is a timer on the clock that stops the request; no thread sleeps for it.
    static const auto atOnce = std::make_shared<support::InlineExecutor>();
    // Copies of a stop source share one state, so the copy held by the timer's callback stops the
    // request that uses this one's token.
    std::stop_source deadline;
    const support::Timer timer = clock_.after(support::durationFromSeconds(probeSeconds), atOnce,
                                              [deadline]() mutable { deadline.request_stop(); });
    const support::Result<std::vector<std::string>, ModelServerError> listed =
        listModels(settings_, deadline.get_token());
    // The request is over by now. If the timer has fired already, the stop it asked for has
    // nothing left to end.
    timer.cancel();
    // A server that fails, one too slow for the deadline and one without models look the same to
    // the caller.
    if (!listed || listed->empty()) return ExplainerAvailability::deviceNotEligible;
    if (settings_.model) {
        for (const auto& name : *listed)
            if (sameModel(name, *settings_.model)) return ExplainerAvailability::available;
        // The server runs but lacks the chosen model, the same state that failure() reports for
        // modelMissing.
        return ExplainerAvailability::modelNotReady;
    }
    return ExplainerAvailability::available;
}

std::string OnDeviceExplainer::generateRequestBody(std::string_view model, const ItemFacts& facts) {
    Ordered body = Ordered::object();
    body["model"] = std::string(model);
    body["system"] = instructions;
    // The answer's schema goes with the prompt, as well as constraining the answer.
    body["prompt"] = facts.promptText() + "\n\nAnswer with JSON that follows this schema:\n" + ItemGuess::schemaText();
    // The schema goes in as a JSON object here, while the prompt above carries it as text.
    body["format"] = schema();
    body["stream"] = true;
    // num_predict limits the length of the answer. An answer cut off by it lacks its closing
    // brace, so produce() ends with badAnswer instead of showing half an explanation as whole.
    body["options"] = Ordered{{"temperature", 0.3}, {"num_predict", 400}, {"num_ctx", contextTokens}};
    // Paths and file names may hold bytes that are not valid UTF-8. With the default handler,
    // dump() would throw on them; replace writes the replacement character instead.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Runs on the producer thread and blocks until the reply ends. It uses only its arguments, so it
// doesn't depend on the explainer still existing. Its exits go through fail() or channel.finish(),
// so a reader isn't left waiting.
void OnDeviceExplainer::produce(const LocalModelSettings& settings, const ItemFacts& facts, DraftChannel& channel) {
    const std::stop_token stop = channel.stopToken();
    auto fail = [&](ModelServerError error) { channel.fail(failure(error)); };

    std::string model;
    if (settings.model) {
        model = *settings.model;
    } else {
        auto listed = listModels(settings, stop);
        if (!listed) return fail(listed.error());
        if (listed->empty()) return fail(ModelServerError::modelMissing);
        // With no model chosen, the first one the server lists is used.
        model = listed->front();
    }

    std::string pending;  // the part of a line not yet ended
    std::string answer;   // the answer text so far
    bool done = false;
    std::optional<ModelServerError> streamError;

    // Handles one line of the reply, a JSON object of its own. It returns false to stop reading
    // and leaves the reason in done or streamError; neither is set when the channel has already
    // ended.
    auto handleLine = [&](std::string_view line) -> bool {
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) return true;
        auto parsed = json::parse(line);
        if (!parsed || !parsed->is_object()) {
            streamError = ModelServerError::badAnswer;
            return false;
        }
        if (parsed->contains("error")) {
            streamError = ModelServerError::serverError;
            return false;
        }
        // A missing "done", or one that isn't a boolean, counts as false, so the reading goes on.
        auto isDone = parsed->find("done");
        const bool lineEnds = isDone != parsed->end() && isDone->is_boolean() && isDone->get<bool>();
        auto response = parsed->find("response");
        if (response != parsed->end()) {
            if (!response->is_string()) {
                streamError = ModelServerError::badAnswer;
                return false;
            }
            // Added before the test for the last line below, because that line may still carry
            // text.
            answer += response->get_ref<const std::string&>();
            // The caps on a line and on the body don't bound this text as closely, so it has its
            // own limit.
            if (answer.size() > maxTextBytes) {
                streamError = ModelServerError::tooLarge;
                return false;
            }
            // A draft is made only once the reader has taken the last one: an answer that grows by
            // a character a line costs a reading of the answer per draft shown, not per line.
            if (!lineEnds && channel.wantsDraft()) {
                auto partial = ItemGuess::readPartial(answer);
                // An answer that is already malformed can't be mended by later pieces, so the
                // request stops at once instead of running to its end.
                if (!partial) {
                    streamError = ModelServerError::badAnswer;
                    return false;
                }
                if (!channel.yield(std::move(partial->draft))) return false;  // the stream has ended
            }
        }
        if (lineEnds) {
            auto partial = ItemGuess::readPartial(answer);
            // partial is tested first, since the other terms read through it. A missing owner is
            // accepted, as in the schema.
            const bool whole = partial && partial->complete && partial->draft.summary && partial->draft.kind &&
                               partial->draft.recreation && partial->draft.details;
            if (!whole) {
                streamError = ModelServerError::badAnswer;
                return false;
            }
            channel.yield(std::move(partial->draft));  // the whole answer is the newest draft
            done = true;
            // False ends the request here, and done tells the code after it that this was a
            // success.
            return false;
        }
        return true;
    };

    // Pieces may break anywhere, even inside a line. If pending holds half a line and the next
    // piece brings its end and the start of another, one line is handled and that start waits for
    // the next call.
    auto onBody = [&](std::string_view piece) -> bool {
        pending.append(piece);
        std::size_t start = 0;
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
            // The stream's end (the time-out, the reader gone) stops the reading between lines.
            if (stop.stop_requested()) return false;
            const bool goOn = handleLine(std::string_view(pending).substr(start, end - start));
            start = end + 1;
            if (!goOn) return false;
        }
        // Erased only after the loop, because handleLine gets views into pending. One erase also
        // saves moving the rest of the buffer for each line.
        pending.erase(0, start);
        // Only the unfinished rest is measured, so a server that sends no line feed can't make the
        // buffer grow up to the cap of the whole body.
        if (pending.size() > maxLineBytes) {
            streamError = ModelServerError::tooLarge;
            return false;
        }
        return !stop.stop_requested();
    };
    auto sent = platform::sendLoopbackRequest(
        HttpRequest{endpoint(settings, "/api/generate"), generateRequestBody(model, facts), maxAnswerBytes}, onBody,
        stop);
    // A stop asked for by onBody still gives a status, not an error, so a finished answer passes
    // this test.
    if (!sent) return fail(serverErrorOf(sent.error()));
    // Tested before streamError, because the body of an error reply went through handleLine too
    // and may have set it. The status says more: a 404 becomes a missing model rather than a
    // server error.
    if (*sent != 200) return fail(statusError(*sent));
    if (!done && !streamError && !pending.empty()) {
        // The last line may end without a line feed.
        handleLine(pending);
    }
    if (streamError) return fail(*streamError);
    // The reply ended properly as HTTP but without a line marked done, so the answer can't be
    // taken as whole.
    if (!done) return fail(ModelServerError::broken);
    channel.finish();
}

// Returns at once, while the work goes on in two threads that the returned stream takes over. They
// hold copies of the settings and facts and share the channel, but the clock is only pointed to,
// so it must outlive them.
DraftStream OnDeviceExplainer::explain(const ItemFacts& facts) const {
    auto channel = std::make_shared<DraftChannel>();
    std::vector<std::jthread> tasks;
    tasks.emplace_back([settings = settings_, channel, facts] { produce(settings, facts, *channel); });
    // The deadline is worked out on the calling thread as the capture is made, so a slow thread
    // start doesn't lengthen the time-out. When the channel ends early, its stop token wakes the
    // sleep and this thread finishes without touching the channel.
    tasks.emplace_back([clock = &clock_, channel, deadline = clock_.deadlineAfter(timeout_)] {
        if (clock->sleepUntil(deadline, channel->stopToken()) == support::WaitResult::timedOut) {
            // The stream ends with busy first; that end stops the producer.
            channel->fail(ExplainerFailure::of(ExplainerFailure::Reason::busy));
        }
    });
    return DraftStream(std::move(channel), std::move(tasks));
}

}  // namespace explainer
