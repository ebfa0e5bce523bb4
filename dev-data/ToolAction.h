#pragma once
// A developer tool's own clean-up command ("xcrun simctl delete …", "docker … prune", "ollama rm …")
// together with what it frees, the guards applied to names before they go into an argument vector,
// and the rule identifiers under which developer data is filed.
//
// Identity: `id()` is the text shown for an action ("tool:" and the arguments joined with single
// spaces). Two different argument vectors can share that text (["a b"] and ["a", "b"]), so the
// identity of an action is `identityKey()`, which keeps every argument's boundaries.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/CleanupPlan.h"
#include "node-model/NodeTable.h"
#include "rules/PathContext.h"
#include "rules/RuleAnalysis.h"
#include "rules/RuleCatalog.h"
#include "rules/RuleModel.h"

namespace dev_data {

/// The rule identifiers of developer data; each is the id of a rule in the rules catalog.
namespace RuleIDs {
inline constexpr std::string_view simulatorDevices = "developer.simulator.devices";
inline constexpr std::string_view simulatorRuntimes = "developer.simulator.runtimes";
inline constexpr std::string_view derivedData = "developer.xcode.derived-data";
inline constexpr std::string_view deviceSupport = "developer.xcode.device-support";
inline constexpr std::string_view archives = "developer.xcode.archives";
inline constexpr std::string_view dockerDiskImage = "developer.docker.disk-image";
/// The Docker engine's data folder on Linux ("/var/lib/docker").
inline constexpr std::string_view dockerEngineData = "developer.docker.engine-data";
/// A rootless Docker engine's data folder ("$XDG_DATA_HOME/docker").
inline constexpr std::string_view dockerRootlessData = "developer.docker.rootless-data";
inline constexpr std::string_view orbstackData = "developer.orbstack.data";
inline constexpr std::string_view colimaVirtualMachines = "developer.colima.virtual-machines";
inline constexpr std::string_view androidVirtualDevices = "developer.android.virtual-devices";
/// The ".ini" file beside a device's folder that lists the device.
inline constexpr std::string_view androidVirtualDeviceSettings = "developer.android.virtual-device-settings";
inline constexpr std::string_view androidSystemImages = "developer.android.system-images";
inline constexpr std::string_view ollamaModels = "ai-models.ollama.models";
inline constexpr std::string_view lmStudioModels = "ai-models.lm-studio.models";
inline constexpr std::string_view huggingFaceHubCache = "ai-models.huggingface.hub-cache";

/// All sixteen, in declaration order.
inline constexpr std::string_view all[] = {simulatorDevices,
                                           simulatorRuntimes,
                                           derivedData,
                                           deviceSupport,
                                           archives,
                                           dockerDiskImage,
                                           dockerEngineData,
                                           dockerRootlessData,
                                           orbstackData,
                                           colimaVirtualMachines,
                                           androidVirtualDevices,
                                           androidVirtualDeviceSettings,
                                           androidSystemImages,
                                           ollamaModels,
                                           lmStudioModels,
                                           huggingFaceHubCache};
}  // namespace RuleIDs

struct ToolAction {
    std::vector<std::string> argv;  ///< element 0: the tool's bare name; then its arguments
    std::string ruleID;             ///< one of RuleIDs
    std::string title;
    std::string path;  ///< absolute path of the data the command removes
    std::optional<std::string> measurePath;
    std::uint64_t bytes = 0;  ///< what the command is expected to free
    rules::Rule::Safety safety = rules::Rule::Safety::safe;

    /// "tool:" followed by the arguments joined with single spaces (for display and plan steps).
    std::string id() const;
    /// The identity: the arguments, each preceded by its length in bytes and ":", so that no two
    /// different argument vectors share it.
    std::string identityKey() const;

    /// Whether a name taken from the disk may be placed in an argument vector: it begins with a
    /// letter, mark or number, has at most 300 characters, uses only ASCII letters, digits and
    /// "._-:/", and holds no "..".
    static bool isSafeArgument(std::string_view text);
    /// Whether a text is a UUID in the 8-4-4-4-12 form of hexadecimal digits (either case), exactly
    /// 36 characters long.
    static bool isUUID(std::string_view text);

    /// The command step of a cleanup plan for this action; none when the catalog has no rule of
    /// `ruleID`. The node is the action's path in the tree (when given and present); the item index
    /// is that of the nearest enclosing analysis item (the lowest index when several share a node).
    std::optional<cleanup::CleanupStep> cleanupStep(const rules::RuleCatalog& catalog,
                                                    const rules::PathContext& context,
                                                    const node_model::NodeTable* tree,
                                                    const rules::RuleAnalysis* analysis) const;

    friend bool operator==(const ToolAction&, const ToolAction&) = default;
};

}  // namespace dev_data

template <>
struct std::hash<dev_data::ToolAction> {
    std::size_t operator()(const dev_data::ToolAction& action) const noexcept;
};
