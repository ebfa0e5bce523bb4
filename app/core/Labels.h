#pragma once
// The words several pages share: labels of safety levels, cleanup problems, put-back outcomes,
// scan-issue reasons and pre-selection status, the sentence that says how a rule's items are
// removed, the map categories' names and colours, and the byte, share and change formatters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/CleanupPlan.h"
#include "cleanup/values/CleanupProblem.h"
#include "cleanup/values/JournalLine.h"
#include "node-model/ScanInfo.h"
#include "rules/RuleModel.h"

namespace app {

/// Whether the app may read every folder. Linux has no such gate, so the model's status is always
/// `granted` there; the other cases are kept for the texts that depend on them.
enum class FullDiskAccessStatus { granted, denied, unknown };

/// Why an item is or is not pre-selected in the cleanup checklist.
enum class NodeStatus { preselected, neverRemoved, explainOnly, insideUserFolder, needsChoice };

/// The categories the disk map colours by; raw values 0 to 10 in this order.
enum class MapCategory : std::uint8_t {
    everythingElse,
    systemData,
    developer,
    aiModels,
    appleApps,
    appData,
    browsers,
    cloud,
    downloadsAndTrash,
    applications,
    macOS,
};

inline constexpr MapCategory allMapCategories[] = {
    MapCategory::everythingElse,    MapCategory::systemData,   MapCategory::developer, MapCategory::aiModels,
    MapCategory::appleApps,         MapCategory::appData,      MapCategory::browsers,  MapCategory::cloud,
    MapCategory::downloadsAndTrash, MapCategory::applications, MapCategory::macOS,
};
/// The category of a raw value; none above 10.
constexpr std::optional<MapCategory> mapCategoryFromRaw(std::uint8_t raw) {
    if (raw > 10) return std::nullopt;
    return static_cast<MapCategory>(raw);
}

enum class Appearance { light, dark };

/// An sRGB colour, components from 0 to 1.
struct RgbColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

/// The named system colours, one light and one dark value each.
enum class SystemColor { purple, blue, indigo, pink, teal, cyan, mint, brown, yellow, gray, green, orange };
RgbColor systemColor(SystemColor color, Appearance appearance);

std::string safetyTitle(rules::Rule::Safety safety);
std::string safetyExplanation(rules::Rule::Safety safety);
/// The sentence under a rule's safety, true of the rule's items: the safety level's, except where
/// the rule says otherwise of what it explains. A rule to review whose owner makes its data again
/// (a package cache, a downloaded model) is not "your own data"; a rule that is usually safe
/// though nothing makes its items again (an installer in Downloads, the Trash) is not "recreated".
std::string safetyExplanation(const rules::Rule& rule);
std::string problemTitle(cleanup::CleanupProblem problem);
std::string problemDetail(cleanup::CleanupProblem problem);
/// Why the planner gave a chosen item no step, as the reason of a sentence ("… wasn't moved: …"),
/// and the sentence that explains it.
std::string refusalTitle(cleanup::CleanupPlan::Refusal refusal);
std::string refusalDetail(cleanup::CleanupPlan::Refusal refusal);
std::string putBackTitle(cleanup::PutBackOutcome outcome);
std::string scanIssueTitle(FullDiskAccessStatus access, node_model::ScanIssue::Reason reason);
std::string nodeStatusText(NodeStatus status);
std::string mapCategoryTitle(MapCategory category);
/// The colour of the category; "everything else" is a grey of white 0.42 when dark, 0.8 else.
RgbColor mapCategoryColor(MapCategory category, Appearance appearance);

/// How a rule's items are removed, in one text; `appName` is the owner application's name.
std::string removalSummary(const rules::RuleRemoval& removal, const std::optional<std::string>& appName);

/// The byte count in the file style with zero in digits; counts above the largest signed 64-bit
/// value read as that value.
std::string formatBytes(std::uint64_t bytes);
/// The fraction as a percentage in the current locale: one fraction digit strictly between 0 and
/// 0.01, none otherwise.
std::string formatShare(double fraction);
/// The magnitude as formatBytes gives it, after "+" when positive and U+2212 when negative.
std::string formatByteChange(std::int64_t difference);
/// The items as an "and" list of the current locale at the standard width ("a, b, and c").
std::string andList(const std::vector<std::string>& items);

}  // namespace app
