/*
 * Defines how sure each kind of evidence is, how evidence is written to and read from JSON, and
 * how a Leftover sums up what it holds. A Leftover stores no confidence of its own: it is worked
 * out from the evidence on each call, so it follows whatever addEvidence() appends. The names in
 * caseNames serve both directions of the JSON conversion.
 */
#include "uninstaller/Evidence.h"

#include <algorithm>

#include "app-evidence/AppIdentity.h"
#include "support/EnumStrings.h"
#include "support/Hash.h"

namespace uninstaller {
namespace {

// The order must be that of Evidence::Case, because toString() uses the enum's value as the index.
// The names are also the JSON keys, so changing one makes text already written with it unreadable.
constexpr std::array<std::string_view, 15> caseNames{
    "appBundle", "bundleID",        "helperID",    "appGroup",       "containerRecord",
    "homebrew",  "homebrewBroadly", "receipt",     "launchdJob",     "crashReport",
    "appName",   "sharedPackage",   "similarName", "missingProgram", "noAppWithID"};

}  // namespace

std::optional<Confidence> confidenceFromRaw(std::int64_t raw) {
    // The range is tested on the 64-bit value before the cast; otherwise 4294967297 could be
    // narrowed to 1 and pass as medium.
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<Confidence>(raw);
}

void to_json(support::json::Json& j, Confidence confidence) {
    j = static_cast<int>(confidence);
}

void from_json(const support::json::Json& j, Confidence& confidence) {
    const auto raw = support::json::read<std::int64_t>(j);
    auto value = confidenceFromRaw(raw);
    // The next line dereferences value, so this relies on fail() not returning.
    if (!value) support::json::fail("no confidence has the raw value " + std::to_string(raw));
    confidence = *value;
}

std::string_view toString(Evidence::Case kind) {
    return caseNames[static_cast<std::size_t>(kind)];
}

bool Evidence::carriesValue(Case kind) {
    return kind != Case::appBundle && kind != Case::crashReport;
}

Confidence Evidence::confidence() const {
    switch (kind) {
        case Case::homebrewBroadly:
        case Case::appName:
        case Case::sharedPackage:
        case Case::noAppWithID:
            return Confidence::medium;
        case Case::similarName:
            return Confidence::weak;
        // A case not listed above counts as strong, so a new, less certain kind of evidence must
        // be added to the switch.
        default:
            return Confidence::strong;
    }
}

void to_json(support::json::Json& j, const Evidence& evidence) {
    using support::json::Json;
    if (Evidence::carriesValue(evidence.kind))
        j = support::json::caseWithValue(toString(evidence.kind), evidence.value);
    else
        j = Json{{std::string(toString(evidence.kind)), Json::object()}};
}

void from_json(const support::json::Json& j, Evidence& evidence) {
    using namespace support::json;
    if (!j.is_object()) fail("expected an object");
    if (j.size() != 1) fail(app_evidence::invalidNumberOfKeysMessage);
    const auto first = j.begin();
    const std::string key = first.key();
    const support::json::Json& inner = first.value();
    auto kind = support::enumFromName<Evidence::Case>(caseNames, key);
    if (!kind) fail(app_evidence::invalidNumberOfKeysMessage);
    if (!inner.is_object()) throw DecodeError(key, "expected an object");
    evidence.kind = *kind;
    // Clears text left from an earlier use of the object, since a case without a value reads
    // nothing into it.
    evidence.value.clear();
    if (Evidence::carriesValue(*kind)) {
        const Json body = inner;
        try {
            evidence.value = field<std::string>(body, "_0");
        } catch (const DecodeError& error) {
            // Puts the case name before the inner path, so the error points to the place as seen
            // from the outer object, such as "bundleID." followed by the field's path.
            throw DecodeError(key + "." + error.path, error.reason);
        }
    }
}

Confidence Leftover::confidence() const {
    Confidence best = Confidence::weak;
    // The best piece decides and weaker ones do not lower it: a similarName with an appName gives
    // medium.
    for (const auto& piece : evidence) best = std::max(best, piece.confidence());
    return best;
}

bool Leftover::isStrong() const {
    return confidence() == Confidence::strong && app_evidence::isPreselectable(kind);
}

void Leftover::addEvidence(const std::vector<Evidence>& more) {
    for (const auto& piece : more)
        if (std::find(evidence.begin(), evidence.end(), piece) == evidence.end()) evidence.push_back(piece);
}

}  // namespace uninstaller

std::size_t std::hash<uninstaller::Evidence>::operator()(const uninstaller::Evidence& evidence) const noexcept {
    return support::hashValues(evidence.kind, evidence.value);
}

std::size_t std::hash<uninstaller::Leftover>::operator()(const uninstaller::Leftover& leftover) const noexcept {
    // Hashes every field that operator== compares. The order of the evidence matters to equality,
    // so the same pieces in another order make a different Leftover.
    return support::hashValues(leftover.path, leftover.logicalPath, leftover.kind, leftover.itemKind, leftover.evidence,
                               leftover.sizes, leftover.isClosed, leftover.needsAdministrator);
}
