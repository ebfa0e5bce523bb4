#pragma once
// The finished answer about one unexplained item (Explanation) and its loose form while a model is
// still writing (ExplanationDraft). Two rules hold for every explanation made from a draft: its
// texts are the filtered texts of the answer filter, and a recreation of `likely` stands only for
// the kinds cache and logs, and never for an item in a personal or cloud-storage folder.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "support/Date.h"
#include "support/Json.h"

namespace explainer {

struct ItemFacts;
struct ExplanationDraft;

struct Explanation {
    enum class Kind {
        cache,
        logs,
        appData,
        settings,
        documents,
        media,
        download,
        installer,
        backup,
        developerFiles,
        virtualMachine,
        systemFiles,
        unknown
    };
    enum class Recreation { likely, unlikely, unclear };

    static constexpr std::array<std::string_view, 13> kindNames{
        "cache",     "logs",   "appData",        "settings",       "documents",   "media",  "download",
        "installer", "backup", "developerFiles", "virtualMachine", "systemFiles", "unknown"};
    static constexpr std::array<std::string_view, 3> recreationNames{"likely", "unlikely", "unclear"};

    std::string summary;
    std::optional<std::string> owner;
    Kind kind = Kind::unknown;
    Recreation recreation = Recreation::unclear;
    std::string details;
    support::Date written;
    std::uint64_t bytes = 0;

    friend bool operator==(const Explanation&, const Explanation&) = default;

    /// The kinds for which `likely` may stand: cache and logs.
    static const std::set<Kind>& recreatableKinds();

    /// The explanation made from the last draft of a generation: texts filtered and grounded in the
    /// facts, kind `unknown` and recreation `unclear` where the draft has none, the recreation rule
    /// applied, `bytes` from the facts. `written` is taken in whole seconds (as the cache stores it).
    /// None when neither the summary nor the details keep a sentence.
    static std::optional<Explanation> fromDraft(const ExplanationDraft& draft, const ItemFacts& facts,
                                                support::Date written);

    /// A copy with the recreation rule applied again for the item path ("~/…" inside the home folder).
    Explanation checkingRecreation(std::string_view path) const;
};

struct ExplanationDraft {
    std::optional<std::string> summary;
    std::optional<std::string> owner;
    std::optional<Explanation::Kind> kind;
    std::optional<Explanation::Recreation> recreation;
    std::optional<std::string> details;

    friend bool operator==(const ExplanationDraft&, const ExplanationDraft&) = default;

    /// The draft with its present text fields filtered against the facts (absent fields stay absent,
    /// present ones stay present even when empty); kind and recreation unchanged.
    ExplanationDraft grounded(const ItemFacts& facts) const;
};

std::string_view toString(Explanation::Kind kind);
std::string_view toString(Explanation::Recreation recreation);
/// The case whose raw value is exactly the text (letter case included), or none.
std::optional<Explanation::Kind> kindFromString(std::string_view text);
std::optional<Explanation::Recreation> recreationFromString(std::string_view text);

/// A date in whole seconds (the fraction dropped, towards the past).
support::Date wholeSeconds(support::Date date);
/// Whether the text is exactly the stored date form: "YYYY-MM-DDTHH:MM:SSZ".
std::optional<support::Date> parseStoredDate(std::string_view text);

/// The stored form: seven keys, "owner" left out when absent, "written" as ISO-8601 UTC whole
/// seconds with "Z". Reading is strict: a missing or mistyped key, a kind or recreation that is no
/// raw value, or a date in another form fails the whole object; other keys are ignored.
void to_json(support::json::Json& json, const Explanation& value);
void from_json(const support::json::Json& json, Explanation& value);

}  // namespace explainer

template <>
struct std::hash<explainer::Explanation> {
    size_t operator()(const explainer::Explanation& v) const noexcept;
};
template <>
struct std::hash<explainer::ExplanationDraft> {
    size_t operator()(const explainer::ExplanationDraft& v) const noexcept;
};
