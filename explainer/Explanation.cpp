/*
 * Turns a model's loose draft into a finished explanation and converts that to and from its stored
 * JSON form. Texts pass through the answer filter with the identifiers of the item's facts, gaps
 * are filled with defaults, and a claim of likely recreation is withdrawn where kind or folder
 * does not support it. Writing and reading share the same name tables and date form, so a stored
 * record reads back as it was.
 */
#include "explainer/Explanation.h"

#include <cmath>

#include "explainer/AnswerFilter.h"
#include "explainer/ItemFacts.h"
#include "support/EnumStrings.h"

namespace explainer {

std::string_view toString(Explanation::Kind kind) {
    // The enum's value is the index, so kindNames must list the names in the order of the
    // enumerators; a kind inserted in one place only would shift the names after it.
    return Explanation::kindNames[static_cast<std::size_t>(kind)];
}
std::string_view toString(Explanation::Recreation recreation) {
    return Explanation::recreationNames[static_cast<std::size_t>(recreation)];
}
std::optional<Explanation::Kind> kindFromString(std::string_view text) {
    return support::enumFromName<Explanation::Kind>(Explanation::kindNames, text);
}
std::optional<Explanation::Recreation> recreationFromString(std::string_view text) {
    return support::enumFromName<Explanation::Recreation>(Explanation::recreationNames, text);
}

const std::set<Explanation::Kind>& Explanation::recreatableKinds() {
    static const std::set<Kind> kinds{Kind::cache, Kind::logs};
    return kinds;
}

support::Date wholeSeconds(support::Date date) {
    // An infinite or NaN date has no whole second and passes through unchanged, so callers that
    // store dates must test for it themselves, as to_json does.
    if (!std::isfinite(date.sinceReferenceDate)) return date;
    // Whole seconds of Unix time, which is what the stored form shows.
    return support::Date::fromUnix(std::floor(date.unixTime()));
}

std::optional<support::Date> parseStoredDate(std::string_view text) {
    // Here 'd' stands for a digit and any other character for itself. The form has 20 characters,
    // so a fraction such as ".5" makes 22 and fails on length alone.
    static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != shape.size()) return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i]) return std::nullopt;
    }
    // The shape says nothing about ranges: a month of 13 gets this far and is left to the parser.
    return support::parseISO8601(text);
}

namespace {

// Only `likely` is ever withdrawn, and either reason is enough: a kind other than cache and logs,
// or a personal or cloud folder whatever the kind.
bool recreationMustBeWithdrawn(Explanation::Kind kind, Explanation::Recreation recreation, std::string_view path) {
    return recreation == Explanation::Recreation::likely &&
           (Explanation::recreatableKinds().count(kind) == 0 || AnswerFilter::isPersonalFolder(path));
}

}  // namespace

std::optional<Explanation> Explanation::fromDraft(const ExplanationDraft& draft, const ItemFacts& facts,
                                                  support::Date written) {
    const AnswerGrounding grounding = AnswerGrounding::fromFacts(facts);
    std::string summary = AnswerFilter::filter(draft.summary.value_or(""), grounding.identifiers);
    std::string details = AnswerFilter::filter(draft.details.value_or(""), grounding.identifiers);
    std::optional<std::string> owner;
    if (draft.owner) {
        std::string filtered = AnswerFilter::filterOwner(*draft.owner, grounding.identifiers);
        // An owner filtered down to nothing becomes absent here, whereas grounded() keeps it as an
        // empty string.
        if (!filtered.empty()) owner = std::move(filtered);
    }
    Explanation explanation;
    if (!summary.empty()) {
        explanation.summary = std::move(summary);
        explanation.details = std::move(details);
    } else if (!details.empty()) {
        // The details move up when no summary sentence survived, and `details` stays empty. A
        // finished explanation therefore always has a summary.
        explanation.summary = std::move(details);
    } else {
        return std::nullopt;
    }
    explanation.owner = std::move(owner);
    explanation.kind = draft.kind.value_or(Kind::unknown);
    explanation.recreation = draft.recreation.value_or(Recreation::unclear);
    explanation.written = wholeSeconds(written);
    explanation.bytes = facts.bytes;
    // Tested after the defaults are filled in, because the rule reads the final kind: a draft with
    // `likely` but no kind becomes `unknown` and so ends as `unclear`.
    if (recreationMustBeWithdrawn(explanation.kind, explanation.recreation, facts.path))
        explanation.recreation = Recreation::unclear;
    return explanation;
}

// An explanation does not hold its item's path, so the caller supplies it. The check can only
// lower `likely` to `unclear`, so repeating it changes nothing more.
Explanation Explanation::checkingRecreation(std::string_view path) const {
    Explanation copy = *this;
    if (recreationMustBeWithdrawn(kind, recreation, path)) copy.recreation = Recreation::unclear;
    return copy;
}

ExplanationDraft ExplanationDraft::grounded(const ItemFacts& facts) const {
    const AnswerGrounding grounding = AnswerGrounding::fromFacts(facts);
    ExplanationDraft out = *this;
    // Only fields the draft already has are filtered, so a reader can still tell a field not yet
    // written from one filtered to nothing.
    if (summary) out.summary = AnswerFilter::filter(*summary, grounding.identifiers);
    if (details) out.details = AnswerFilter::filter(*details, grounding.identifiers);
    if (owner) out.owner = AnswerFilter::filterOwner(*owner, grounding.identifiers);
    return out;
}

namespace json = support::json;

void to_json(json::Json& j, const Explanation& v) {
    j = json::Json::object();
    j["summary"] = v.summary;
    json::putOptional(j, "owner", v.owner);
    j["kind"] = std::string(toString(v.kind));
    j["recreation"] = std::string(toString(v.recreation));
    j["details"] = v.details;
    // Checked before formatting, since such a date has no stored form; the throw leaves `j` partly
    // filled.
    if (!std::isfinite(v.written.sinceReferenceDate)) throw json::EncodeError("a date is not a finite number");
    j["written"] = support::formatISO8601(v.written);
    j["bytes"] = v.bytes;
}

// Fields are assigned as they are read, so a throw midway leaves `v` half changed and the caller
// should discard it.
void from_json(const json::Json& j, Explanation& v) {
    v.summary = json::field<std::string>(j, "summary");
    v.owner = json::optionalField<std::string>(j, "owner");
    const auto kind = kindFromString(json::field<std::string>(j, "kind"));
    if (!kind) throw json::DecodeError("kind", "not a kind");
    v.kind = *kind;
    const auto recreation = recreationFromString(json::field<std::string>(j, "recreation"));
    if (!recreation) throw json::DecodeError("recreation", "not a recreation");
    v.recreation = *recreation;
    v.details = json::field<std::string>(j, "details");
    const auto written = parseStoredDate(json::field<std::string>(j, "written"));
    if (!written) throw json::DecodeError("written", "not a date in whole seconds with Z");
    v.written = *written;
    v.bytes = json::field<std::uint64_t>(j, "bytes");
}

}  // namespace explainer

size_t std::hash<explainer::Explanation>::operator()(const explainer::Explanation& v) const noexcept {
    // Covers the same seven fields as the defaulted ==. A field left out of the comparison must
    // stay out of here too, or equal values could hash differently.
    return support::hashValues(v.summary, v.owner, v.kind, v.recreation, v.details, v.written, v.bytes);
}
size_t std::hash<explainer::ExplanationDraft>::operator()(const explainer::ExplanationDraft& v) const noexcept {
    return support::hashValues(v.summary, v.owner, v.kind, v.recreation, v.details);
}
