#pragma once
// Why an item outside an application belongs to it (Evidence), how sure that is (Confidence), and
// the record of one such item (Leftover).

#include <array>
#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app-evidence/LeftoverFolder.h"
#include "node-model/NodeValues.h"
#include "support/Json.h"

namespace uninstaller {

enum class Confidence : int { weak = 0, medium = 1, strong = 2 };

inline constexpr std::array<Confidence, 3> allConfidences{Confidence::weak, Confidence::medium, Confidence::strong};

constexpr std::strong_ordering operator<=>(Confidence a, Confidence b) {
    return static_cast<int>(a) <=> static_cast<int>(b);
}
std::optional<Confidence> confidenceFromRaw(std::int64_t raw);
/// JSON: the raw integer.
void to_json(support::json::Json& j, Confidence confidence);
void from_json(const support::json::Json& j, Confidence& confidence);

struct Evidence {
    enum class Case {
        appBundle,
        bundleID,
        helperID,
        appGroup,
        containerRecord,
        homebrew,
        homebrewBroadly,
        receipt,
        launchdJob,
        crashReport,
        appName,
        sharedPackage,
        similarName,
        missingProgram,
        noAppWithID,
    };

    Case kind = Case::appBundle;
    std::string value;  ///< empty for appBundle and crashReport

    static Evidence appBundle() { return {Case::appBundle, {}}; }
    static Evidence bundleID(std::string v) { return {Case::bundleID, std::move(v)}; }
    static Evidence helperID(std::string v) { return {Case::helperID, std::move(v)}; }
    static Evidence appGroup(std::string v) { return {Case::appGroup, std::move(v)}; }
    static Evidence containerRecord(std::string v) { return {Case::containerRecord, std::move(v)}; }
    static Evidence homebrew(std::string v) { return {Case::homebrew, std::move(v)}; }
    static Evidence homebrewBroadly(std::string v) { return {Case::homebrewBroadly, std::move(v)}; }
    static Evidence receipt(std::string v) { return {Case::receipt, std::move(v)}; }
    static Evidence launchdJob(std::string v) { return {Case::launchdJob, std::move(v)}; }
    static Evidence crashReport() { return {Case::crashReport, {}}; }
    static Evidence appName(std::string v) { return {Case::appName, std::move(v)}; }
    static Evidence sharedPackage(std::string v) { return {Case::sharedPackage, std::move(v)}; }
    static Evidence similarName(std::string v) { return {Case::similarName, std::move(v)}; }
    static Evidence missingProgram(std::string v) { return {Case::missingProgram, std::move(v)}; }
    static Evidence noAppWithID(std::string v) { return {Case::noAppWithID, std::move(v)}; }

    /// Whether the case carries a string.
    static bool carriesValue(Case kind);
    Confidence confidence() const;

    friend bool operator==(const Evidence&, const Evidence&) = default;
};

std::string_view toString(Evidence::Case kind);

/// JSON: {"<case>": {"_0": value}}, or {"<case>": {}} for the two cases without a value.
void to_json(support::json::Json& j, const Evidence& evidence);
void from_json(const support::json::Json& j, Evidence& evidence);

/// One item tied to an application. Lives only in memory; identified by its path.
struct Leftover {
    std::string path;
    std::string logicalPath;
    app_evidence::LeftoverKind kind = app_evidence::LeftoverKind::other;
    node_model::NodeKind itemKind = node_model::NodeKind::other;
    std::vector<Evidence> evidence;
    std::optional<node_model::NodeSizes> sizes;
    bool isClosed = false;
    bool needsAdministrator = false;

    const std::string& id() const noexcept { return path; }
    /// The highest confidence of the evidence; weak with none.
    Confidence confidence() const;
    /// Strong, in a kind that may start checked.
    bool isStrong() const;
    /// Appends each piece not already held, in order.
    void addEvidence(const std::vector<Evidence>& more);

    friend bool operator==(const Leftover&, const Leftover&) = default;
};

}  // namespace uninstaller

template <>
struct std::hash<uninstaller::Evidence> {
    std::size_t operator()(const uninstaller::Evidence& evidence) const noexcept;
};
template <>
struct std::hash<uninstaller::Leftover> {
    std::size_t operator()(const uninstaller::Leftover& leftover) const noexcept;
};
