/*
 * Adds up what an item occupies on disk and provides the uninstaller's two work queues. The
 * measuring code takes the item's own status first and, for a folder, lets a folder walk report
 * the entries below it into a running total, then joins both parts. The queues are built on first
 * request, one for each lane, and handed out by reference, so callers share them.
 */
#include "uninstaller/ItemMeasurer.h"

#include "platform/ProcessResources.h"
#include "platform/fsops/FileOps.h"
#include "scanner/FolderWalk.h"

namespace uninstaller {
namespace ItemMeasurer {
namespace {

struct Total {
    struct Folder {};
    node_model::NodeSizes sizes;

    std::optional<Folder> visit(const scanner::FolderWalkEntry& entry, const Folder&, const std::string&) {
        sizes.allocated += entry.sizes.allocated;
        sizes.logical += entry.sizes.logical;
        sizes.freeable += entry.sizes.freeable;
        return Folder{};
    }
    // Unreadable folders are passed over without a report, so a sum can be partial.
    void unreadableFolder(const Folder&, const std::string&, node_model::ScanIssue::Reason,
                          const platform::SystemError&) {}
};

std::uint64_t nonNegative(long long value) {
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

}  // namespace

std::optional<node_model::NodeSizes> measure(const std::string& path, node_model::NodeKind kind,
                                             bool yieldsToOtherWork) {
    const auto info = platform::statusAtPath(path);
    if (!info) return std::nullopt;
    const std::uint64_t ownAllocated = info->allocated;
    const std::uint64_t ownLogical = nonNegative(info->size);
    // The caller's kind and the status on disk must both say folder; otherwise the item counts by
    // itself, with nothing freeable.
    if (kind != node_model::NodeKind::directory || info->type != platform::ItemStatus::Type::directory)
        return node_model::NodeSizes{ownAllocated, ownLogical, 0};

    scanner::FolderWalkOptions options;
    options.countsClonesOnce = true;
    options.yieldsToOtherWork = yieldsToOtherWork;
    scanner::FolderWalk walk(options);
    Total total;
    auto walked = walk.walk(path, Total::Folder{}, total, [] { return false; });
    const node_model::NodeSizes sums{ownAllocated + total.sizes.allocated, ownLogical + total.sizes.logical,
                                     total.sizes.freeable};
    // A failed walk that still counted something keeps its partial sums; a failure with all three
    // totals at zero gives nothing.
    if (!walked && total.sizes == node_model::NodeSizes{}) return std::nullopt;
    return sums;
}

}  // namespace ItemMeasurer

namespace UninstallerIO {

support::SerialQueue& queue(Lane lane) {
    // Never released: closures may still be running while the program ends.
    if (lane == Lane::waitedFor) {
        static support::SerialQueue* waitedFor = new support::SerialQueue("Uninstaller.io");
        return *waitedFor;
    }
    static support::SerialQueue* background = [] {
        auto* q = new support::SerialQueue("Uninstaller.io.background");
        // Posted before the queue is handed out, so the priority is set on the lane's own thread
        // ahead of other closures.
        q->post([] { platform::setThreadDiskPriority(platform::throttledDiskPriority()); });
        return q;
    }();
    return *background;
}

}  // namespace UninstallerIO
}  // namespace uninstaller
