/*
 * Turns rule and group JSON into the rule model, maps its enums to and from their text spellings,
 * and tests a rule's size and age conditions. Decoding enters at decodeRule or decodeGroupsFile
 * and descends through the from_json overloads, which check for an object first and then pull out
 * the fields. A bad value raises a DecodeError, and the field helpers put the key in front of the
 * reason so the message says where the input is wrong. One string table per enum serves both
 * directions, so a spelling is changed in a single place.
 */
#include "rules/RuleModel.h"

#include <functional>

#include "support/EnumStrings.h"
#include "support/Hash.h"

namespace rules {

namespace json = support::json;

// Same order as categoryStrings, entry for entry.
const std::array<Rule::Category, 9> Rule::allCategories{Category::systemData, Category::developer, Category::aiModels,
                                                        Category::appleApps,  Category::apps,      Category::browsers,
                                                        Category::cloud,      Category::downloads, Category::other};
const std::array<Rule::SettingsCategory, 16> Rule::allSettingsCategories{
    SettingsCategory::applications, SettingsCategory::books,         SettingsCategory::developer,
    SettingsCategory::documents,    SettingsCategory::iCloudDrive,   SettingsCategory::iOSFiles,
    SettingsCategory::macOS,        SettingsCategory::mail,          SettingsCategory::messages,
    SettingsCategory::music,        SettingsCategory::musicCreation, SettingsCategory::photos,
    SettingsCategory::podcasts,     SettingsCategory::systemData,    SettingsCategory::trash,
    SettingsCategory::appleTV};
const std::array<Rule::Safety, 4> Rule::allSafeties{Safety::safe, Safety::caveat, Safety::review, Safety::managed};

namespace {

// toString indexes these tables with the enum's numeric value, so the entries must follow the
// declaration order of the enumerators. Swapping two entries still compiles but silently writes
// and reads the wrong category.
constexpr std::array<std::string_view, 9> categoryStrings{"system-data", "developer", "ai-models", "apple-apps", "apps",
                                                          "browsers",    "cloud",     "downloads", "other"};
// The spellings are not derived from the enumerator names: appleTV, for one, is written "tv".
constexpr std::array<std::string_view, 16> settingsCategoryStrings{
    "applications", "books", "developer",      "documents", "icloud-drive", "ios-files",   "macos", "mail",
    "messages",     "music", "music-creation", "photos",    "podcasts",     "system-data", "trash", "tv"};
constexpr std::array<std::string_view, 4> safetyStrings{"SAFE", "CAVEAT", "REVIEW", "MANAGED"};
constexpr std::array<std::string_view, 1> measureStrings{"local-snapshots"};
constexpr std::array<std::string_view, 3> kindStrings{"directory", "file", "any"};
constexpr std::array<std::string_view, 4> methodStrings{"trash", "command", "manual", "none"};

// Goes from JSON to text to enumerator through fromString. The error quotes the rejected text but
// does not know the key, which enumField and optionalEnumField add.
template <class E>
E readEnum(const json::Json& value) {
    auto text = json::read<std::string>(value);
    auto parsed = fromString<E>(text);
    if (!parsed) json::fail("unknown value \"" + text + "\"");
    return *parsed;
}

template <class E>
E enumField(const json::Json& object, std::string_view key) {
    if (!object.is_object()) json::fail("expected an object");
    auto it = object.find(key);
    // A missing key and an explicit null are both errors here, with separate reasons so the two
    // can be told apart.
    if (it == object.end()) throw json::DecodeError(std::string(key), "missing key");
    if (it->is_null()) throw json::DecodeError(std::string(key), "null for a required key");
    try {
        return readEnum<E>(*it);
    } catch (const json::DecodeError& inner) {
        // Rethrown with the key as its path, because the inner error came from the bare value.
        throw json::DecodeError(std::string(key), inner.reason);
    }
}

// Absent and null both give nullopt, but a value that is present must still be a known spelling. A
// typo in an optional field therefore fails the decode and does not pass for a missing one.
template <class E>
std::optional<E> optionalEnumField(const json::Json& object, std::string_view key) {
    if (!object.is_object()) json::fail("expected an object");
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    try {
        return readEnum<E>(*it);
    } catch (const json::DecodeError& inner) {
        throw json::DecodeError(std::string(key), inner.reason);
    }
}

using Strings = std::vector<std::string>;

// Does not check that it was given an object; the from_json functions call requireObject before
// they get here.
Strings stringList(const json::Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end()) throw json::DecodeError(std::string(key), "missing key");
    if (it->is_null()) throw json::DecodeError(std::string(key), "null for a required key");
    try {
        return json::readArray<std::string>(*it);
    } catch (const json::DecodeError& inner) {
        // The inner path is appended with no separator, so it has to bring its own. An inner path
        // of "[2]" under "paths" would become "paths[2]".
        throw json::DecodeError(inner.path.empty() ? std::string(key) : std::string(key) + inner.path, inner.reason);
    }
}

// Keeps an absent list (nullopt) apart from an empty one. Callers that don't need the difference
// collapse it with value_or.
std::optional<Strings> optionalStringList(const json::Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return stringList(object, key);
}

void requireObject(const json::Json& value) {
    if (!value.is_object()) json::fail("expected an object");
}

}  // namespace

bool RuleMatchOptions::conditionsHold(std::optional<std::uint64_t> size, bool isDataless, support::Date now,
                                      double modified) const {
    // A dataless item passes only when the rule sets no size or age condition; its own size and
    // date are not consulted.
    if (isDataless) return !hasSizeOrAgeCondition();
    // An unknown size skips this condition and does not fail it. A size equal to the minimum
    // passes.
    if (minSize && size && *size < *minSize) return false;
    if (!unchangedDays) return true;
    // A time of zero or below counts as unknown, and an unknown age cannot satisfy an age
    // condition. Without this line such an item would look extremely old and match.
    if (modified <= 0) return false;
    // Days become seconds. With now at 1,000,000 and 7 days, the limit is 1,000,000 - 604,800 =
    // 395,200: an item modified at 395,200 holds, one modified at 395,201 does not.
    double limit = now.unixTime() - static_cast<double>(*unchangedDays) * 86400.0;
    return modified <= limit;
}

bool Rule::hasGlobstarFreePaths() const {
    if (paths.empty()) return false;
    for (const auto& path : paths) {
        std::string_view rest = path;
        while (!rest.empty()) {
            auto slash = rest.find('/');
            std::string_view piece = rest.substr(0, slash);
            if (piece == "**") return false;
            // Must come before the remove_prefix: npos + 1 wraps to 0, so nothing would be removed
            // and the loop would never end.
            if (slash == std::string_view::npos) break;
            rest.remove_prefix(slash + 1);
        }
    }
    return true;
}

// No range check here or in the overloads below: a value cast from an out-of-range number would
// read past the table.
std::string_view toString(Rule::Category value) {
    return categoryStrings[static_cast<std::size_t>(value)];
}
std::string_view toString(Rule::SettingsCategory value) {
    return settingsCategoryStrings[static_cast<std::size_t>(value)];
}
std::string_view toString(Rule::Safety value) {
    return safetyStrings[static_cast<std::size_t>(value)];
}
std::string_view toString(Rule::Measure value) {
    return measureStrings[static_cast<std::size_t>(value)];
}
std::string_view toString(RuleMatchOptions::Kind value) {
    return kindStrings[static_cast<std::size_t>(value)];
}
std::string_view toString(RuleRemoval::Method value) {
    return methodStrings[static_cast<std::size_t>(value)];
}

// These specializations must be declared before the first use that would instantiate them, which
// is readEnum as called from the from_json functions below.
template <>
std::optional<Rule::Category> fromString<Rule::Category>(std::string_view text) {
    return support::enumFromName<Rule::Category>(categoryStrings, text);
}
template <>
std::optional<Rule::SettingsCategory> fromString<Rule::SettingsCategory>(std::string_view text) {
    return support::enumFromName<Rule::SettingsCategory>(settingsCategoryStrings, text);
}
template <>
std::optional<Rule::Safety> fromString<Rule::Safety>(std::string_view text) {
    return support::enumFromName<Rule::Safety>(safetyStrings, text);
}
template <>
std::optional<Rule::Measure> fromString<Rule::Measure>(std::string_view text) {
    return support::enumFromName<Rule::Measure>(measureStrings, text);
}
template <>
std::optional<RuleMatchOptions::Kind> fromString<RuleMatchOptions::Kind>(std::string_view text) {
    return support::enumFromName<RuleMatchOptions::Kind>(kindStrings, text);
}
template <>
std::optional<RuleRemoval::Method> fromString<RuleRemoval::Method>(std::string_view text) {
    return support::enumFromName<RuleRemoval::Method>(methodStrings, text);
}

void from_json(const json::Json& j, RuleMatchOptions& value) {
    requireObject(j);
    // Starts from the defaults because kind is assigned only when the key is present; otherwise a
    // reused object would keep its old kind.
    value = RuleMatchOptions{};
    if (auto kind = optionalEnumField<RuleMatchOptions::Kind>(j, "kind")) value.kind = *kind;
    value.siblings = optionalStringList(j, "siblings").value_or(Strings{});
    value.contains = optionalStringList(j, "contains").value_or(Strings{});
    value.exclude = optionalStringList(j, "exclude").value_or(Strings{});
    value.minSize = json::optionalField<std::uint64_t>(j, "minSize");
    value.unchangedDays = json::optionalField<std::int64_t>(j, "unchangedDays");
}

void from_json(const json::Json& j, RuleOwner& value) {
    requireObject(j);
    value.app = json::optionalField<std::string>(j, "app");
    value.bundleId = json::optionalField<std::string>(j, "bundleId");
}

void from_json(const json::Json& j, RuleExplanation& value) {
    requireObject(j);
    // The JSON keys are C++ keywords, so the members carry other names.
    value.shortText = json::field<std::string>(j, "short");
    value.longText = json::field<std::string>(j, "long");
}

void from_json(const json::Json& j, RuleRemoval& value) {
    requireObject(j);
    value.method = enumField<RuleRemoval::Method>(j, "method");
    // Left optional, unlike the flags below, so no argv and an empty argv stay distinct.
    value.argv = optionalStringList(j, "argv");
    value.instructions = json::optionalField<std::string>(j, "instructions");
    value.quitApp = json::optionalField<bool>(j, "quitApp").value_or(false);
    value.partial = json::optionalField<bool>(j, "partial").value_or(false);
    value.contentsOnly = json::optionalField<bool>(j, "contentsOnly").value_or(false);
}

void from_json(const json::Json& j, RuleExamples& value) {
    requireObject(j);
    // The key is required once examples are given, while noMatch may be left out.
    value.match = stringList(j, "match");
    value.noMatch = optionalStringList(j, "noMatch").value_or(Strings{});
}

// Fields are read in order and the first failure throws, which leaves value partly overwritten.
void from_json(const json::Json& j, Rule& value) {
    requireObject(j);
    value.id = json::field<std::string>(j, "id");
    value.slug = json::field<std::string>(j, "slug");
    value.title = json::field<std::string>(j, "title");
    value.category = enumField<Rule::Category>(j, "category");
    value.group = json::field<std::string>(j, "group");
    value.settingsCategory = enumField<Rule::SettingsCategory>(j, "settingsCategory");
    value.paths = optionalStringList(j, "paths").value_or(Strings{});
    value.measure = optionalEnumField<Rule::Measure>(j, "measure");
    // A rule without "match" ends up with the same options as one with an empty object.
    value.match = json::optionalField<RuleMatchOptions>(j, "match").value_or(RuleMatchOptions{});
    // An empty owner object still yields an owner, with both of its fields unset.
    value.owner = json::optionalField<RuleOwner>(j, "owner");
    value.safety = enumField<Rule::Safety>(j, "safety");
    value.regenerable = json::field<bool>(j, "regenerable");
    value.explanation = json::field<RuleExplanation>(j, "explanation");
    value.removal = json::field<RuleRemoval>(j, "removal");
    value.sideEffects = json::field<std::string>(j, "sideEffects");
    value.sources = stringList(j, "sources");
    value.minOS = json::optionalField<std::string>(j, "minOS");
    // Kept as text; the date format is not checked here.
    value.lastVerified = json::field<std::string>(j, "lastVerified");
    value.examples = json::optionalField<RuleExamples>(j, "examples");
}

void from_json(const json::Json& j, RuleGroup& value) {
    requireObject(j);
    value.id = json::field<std::string>(j, "id");
    value.title = json::field<std::string>(j, "title");
    value.category = enumField<Rule::Category>(j, "category");
}

void from_json(const json::Json& j, GroupsFile& value) {
    requireObject(j);
    auto it = j.find("groups");
    if (it == j.end()) throw json::DecodeError("groups", "missing key");
    if (it->is_null()) throw json::DecodeError("groups", "null for a required key");
    try {
        value.groups = json::readArray<RuleGroup>(*it);
    } catch (const json::DecodeError& inner) {
        // Prefixes the key so that an error inside one group still leads back to "groups".
        throw json::DecodeError("groups" + inner.path, inner.reason);
    }
}

support::Result<Rule, json::Failure> decodeRule(std::string_view bytes) {
    return json::decode<Rule>(bytes);
}

support::Result<GroupsFile, json::Failure> decodeGroupsFile(std::string_view bytes) {
    return json::decode<GroupsFile>(bytes);
}

// Hashes only some of the fields. Rules that differ elsewhere, such as in removal, collide, which
// is allowed; what must hold is that equal rules hash equally, so add only fields that equality
// compares.
std::size_t hashValue(const Rule& rule) {
    return support::hashValues(rule.id, rule.title, rule.group, rule.paths, rule.safety);
}

std::size_t hashValue(const RuleGroup& group) {
    return support::hashValues(group.id, group.title, group.category);
}

}  // namespace rules
