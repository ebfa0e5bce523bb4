#pragma once
// The rules catalog's value types: a rule, its match options, owner, explanation, removal and
// examples, and a rule group. Rule files and the groups file decode into them strictly:
// required keys present with the right JSON type, fixed defaults for absent optional keys,
// unlisted keys ignored, enumeration strings matched exactly.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Date.h"
#include "support/Json.h"
#include "support/Result.h"

namespace rules {

struct RuleMatchOptions {
    enum class Kind { directory, file, any };

    Kind kind = Kind::any;
    std::vector<std::string> siblings;
    std::vector<std::string> contains;
    std::vector<std::string> exclude;
    std::optional<std::uint64_t> minSize;
    std::optional<std::int64_t> unchangedDays;

    /// True when `minSize` or `unchangedDays` is set; such items are never pre-selected.
    bool hasSizeOrAgeCondition() const { return minSize.has_value() || unchangedDays.has_value(); }

    /// The size and age conditions for an item. `modified` is seconds since 1970, 0 or less when
    /// missing.
    bool sizeAndAgeHold(std::uint64_t size, bool isDataless, support::Date now, double modified) const {
        return conditionsHold(size, isDataless, now, modified);
    }

    /// The one condition test every check uses. A `size` of none leaves the size test out (a
    /// folder checked on the live file system, whose entry size says nothing of its contents);
    /// the dataless and age tests still apply.
    bool conditionsHold(std::optional<std::uint64_t> size, bool isDataless, support::Date now, double modified) const;

    friend bool operator==(const RuleMatchOptions&, const RuleMatchOptions&) = default;
};

struct RuleOwner {
    std::optional<std::string> app;
    std::optional<std::string> bundleId;
    friend bool operator==(const RuleOwner&, const RuleOwner&) = default;
};

struct RuleExplanation {
    std::string shortText;  ///< key "short"
    std::string longText;   ///< key "long"
    friend bool operator==(const RuleExplanation&, const RuleExplanation&) = default;
};

struct RuleRemoval {
    enum class Method { trash, command, manual, none };

    Method method = Method::none;
    std::optional<std::vector<std::string>> argv;
    std::optional<std::string> instructions;
    bool quitApp = false;
    bool partial = false;
    bool contentsOnly = false;

    /// True for the two methods the system carries out itself: `trash` and `command`.
    bool isAutomatic() const { return method == Method::trash || method == Method::command; }

    friend bool operator==(const RuleRemoval&, const RuleRemoval&) = default;
};

struct RuleExamples {
    std::vector<std::string> match;
    std::vector<std::string> noMatch;
    friend bool operator==(const RuleExamples&, const RuleExamples&) = default;
};

struct Rule {
    enum class Category { systemData, developer, aiModels, appleApps, apps, browsers, cloud, downloads, other };
    enum class SettingsCategory {
        applications,
        books,
        developer,
        documents,
        iCloudDrive,
        iOSFiles,
        macOS,
        mail,
        messages,
        music,
        musicCreation,
        photos,
        podcasts,
        systemData,
        trash,
        appleTV
    };
    enum class Safety { safe, caveat, review, managed };
    enum class Measure { localSnapshots };

    static const std::array<Category, 9> allCategories;
    static const std::array<SettingsCategory, 16> allSettingsCategories;
    static const std::array<Safety, 4> allSafeties;

    std::string id;
    std::string slug;
    std::string title;
    Category category = Category::other;
    std::string group;
    SettingsCategory settingsCategory = SettingsCategory::systemData;
    std::vector<std::string> paths;
    std::optional<Measure> measure;
    RuleMatchOptions match;
    std::optional<RuleOwner> owner;
    Safety safety = Safety::safe;
    bool regenerable = false;
    RuleExplanation explanation;
    RuleRemoval removal;
    std::string sideEffects;
    std::vector<std::string> sources;
    std::optional<std::string> minOS;
    std::string lastVerified;
    std::optional<RuleExamples> examples;

    /// False for a rule without paths; otherwise true when no path, as written, has a
    /// "/"-separated piece equal to "**".
    bool hasGlobstarFreePaths() const;

    friend bool operator==(const Rule&, const Rule&) = default;
};

/// Safety is ordered by declaration: safe < caveat < review < managed.
constexpr bool operator<(Rule::Safety a, Rule::Safety b) {
    return static_cast<int>(a) < static_cast<int>(b);
}
constexpr bool operator>(Rule::Safety a, Rule::Safety b) {
    return b < a;
}
constexpr bool operator<=(Rule::Safety a, Rule::Safety b) {
    return !(b < a);
}
constexpr bool operator>=(Rule::Safety a, Rule::Safety b) {
    return !(a < b);
}

struct RuleGroup {
    std::string id;
    std::string title;
    Rule::Category category = Rule::Category::other;
    friend bool operator==(const RuleGroup&, const RuleGroup&) = default;
};

struct GroupsFile {
    std::vector<RuleGroup> groups;
    friend bool operator==(const GroupsFile&, const GroupsFile&) = default;
};

std::string_view toString(Rule::Category value);
std::string_view toString(Rule::SettingsCategory value);
std::string_view toString(Rule::Safety value);
std::string_view toString(Rule::Measure value);
std::string_view toString(RuleMatchOptions::Kind value);
std::string_view toString(RuleRemoval::Method value);

template <class E>
std::optional<E> fromString(std::string_view text);
template <>
std::optional<Rule::Category> fromString<Rule::Category>(std::string_view text);
template <>
std::optional<Rule::SettingsCategory> fromString<Rule::SettingsCategory>(std::string_view text);
template <>
std::optional<Rule::Safety> fromString<Rule::Safety>(std::string_view text);
template <>
std::optional<Rule::Measure> fromString<Rule::Measure>(std::string_view text);
template <>
std::optional<RuleMatchOptions::Kind> fromString<RuleMatchOptions::Kind>(std::string_view text);
template <>
std::optional<RuleRemoval::Method> fromString<RuleRemoval::Method>(std::string_view text);

// JSON (decoding only: the catalog files are written by hand).
void from_json(const support::json::Json& json, RuleMatchOptions& value);
void from_json(const support::json::Json& json, RuleOwner& value);
void from_json(const support::json::Json& json, RuleExplanation& value);
void from_json(const support::json::Json& json, RuleRemoval& value);
void from_json(const support::json::Json& json, RuleExamples& value);
void from_json(const support::json::Json& json, Rule& value);
void from_json(const support::json::Json& json, RuleGroup& value);
void from_json(const support::json::Json& json, GroupsFile& value);

/// Decodes one rule file; the failure names the key path and the problem.
support::Result<Rule, support::json::Failure> decodeRule(std::string_view bytes);
/// Decodes the groups file.
support::Result<GroupsFile, support::json::Failure> decodeGroupsFile(std::string_view bytes);

std::size_t hashValue(const Rule& rule);
std::size_t hashValue(const RuleGroup& group);

}  // namespace rules

template <>
struct std::hash<rules::Rule> {
    std::size_t operator()(const rules::Rule& rule) const noexcept { return rules::hashValue(rule); }
};
template <>
struct std::hash<rules::RuleGroup> {
    std::size_t operator()(const rules::RuleGroup& group) const noexcept { return rules::hashValue(group); }
};
