#pragma once
// Growth baselines: the sizes of the items of at least 10 MB of a scan, by full path, kept for the
// newest scan ("growth-current.plist") and the scan before it ("growth-previous.plist") as binary
// property lists beside "last.scan", so that the map can colour each item by how it changed since
// the scan before. A folder whose one large child holds all but a few bytes of it is left out: its
// size then is its child's and those few bytes, so a chain of folders thousands deep around one
// large file costs one path, not one per folder (each as long as its depth). Every operation of a
// store runs on its one serial queue, so lookups that overlap never read and rewrite the files at
// once; each file is replaced durably.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/MapTools.h"
#include "node-model/NodeTable.h"
#include "platform/SystemError.h"
#include "support/Date.h"
#include "support/Result.h"
#include "support/SerialQueue.h"

namespace app {

/// The class of a node on the growth map, one byte per node.
enum class GrowthClass : std::uint8_t { same = 0, added = 1, grewALot = 2, grew = 3, shrank = 4 };

/// Items of at least this many bytes are kept and judged.
inline constexpr std::uint64_t growthFloor = 10'000'000;

/// A folder other than the root is left out of a baseline when exactly one of its children reaches
/// the floor and the rest of the folder (its own size and its smaller children) stays below this
/// many bytes in both sizes.
inline constexpr std::uint64_t growthLeftOutRest = 1'000'000;

/// The baseline of a table: every node whose allocated or logical size reaches the floor, but the
/// folders that add less than growthLeftOutRest to their one large child.
GrowthBaseline makeGrowthBaseline(const node_model::NodeTable& table, support::Date date);
/// One growth class per node, in node order, for the sizes of the mode (logical, else allocated).
/// A folder that is not in the baseline but holds an item that is was left out of it: its size
/// then was that item's and the rest of each folder on the way down, each as it is now (below
/// growthLeftOutRest); every folder of such a chain is judged with one path made.
std::vector<std::uint8_t> classifyGrowth(const node_model::NodeTable& table, node_model::SizeMode mode,
                                         const GrowthBaseline& baseline);

/// The binary property list of a baseline (keys "rootPath", "date", "allocated", "logical"); none
/// for a date a property list cannot hold.
std::optional<std::string> encodeGrowthBaseline(const GrowthBaseline& baseline);
/// The baseline of a property list; none for anything that is not one.
std::optional<GrowthBaseline> decodeGrowthBaseline(std::string_view bytes);

class GrowthStore {
public:
    static constexpr std::string_view currentName = "growth-current.plist";
    static constexpr std::string_view previousName = "growth-previous.plist";

    struct Options {
        /// Tests only: called inside a save at "previous" and "current", after that file's new
        /// bytes are on the disk and before they replace the file.
        std::function<void(std::string_view file)> beforeReplacing;
    };

    /// A store of the folder; its operations run one after another on a queue of its own.
    explicit GrowthStore(std::filesystem::path directory, Options options = {});

    const std::filesystem::path& directory() const noexcept { return directory_; }

    /// Records the baseline as the current one, moving an older current baseline of the same root
    /// to the previous file (another root's, or none, removes the previous file); returns the
    /// previous baseline of the same root. Blocks until done.
    support::Result<std::optional<GrowthBaseline>, platform::SystemError> save(const GrowthBaseline& baseline) const;
    /// The baseline a scan of the table started at `startedAt` compares with, or none; records the
    /// scan's own baseline when it is newer than the current one. Never fails. Blocks until done.
    std::optional<GrowthBaseline> loadBaseline(const node_model::NodeTable& table, support::Date startedAt) const;

private:
    std::optional<GrowthBaseline> read(std::string_view name) const;
    support::Result<std::optional<GrowthBaseline>, platform::SystemError> saveOnQueue(
        const GrowthBaseline& baseline) const;

    std::filesystem::path directory_;
    Options options_;
    std::shared_ptr<support::SerialQueue> queue_;
};

}  // namespace app
