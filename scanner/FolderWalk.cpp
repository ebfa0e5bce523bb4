/*
 * Prepares a root folder for a walk and turns each directory entry into a walk entry with its
 * kind, its sizes and, for a folder, the reason not to enter it. prepare must come first, because
 * describe compares devices and counts clones by what it stored. The sets of hard links and clones
 * persist between calls, so the sizes of a file depend on what was described before it. No private
 * sizes are requested, and the freeable size is 0 throughout.
 */
#include "scanner/FolderWalk.h"

#include "platform/ProcessResources.h"
#include "platform/files/FileCalls.h"
#include "scanner/CloneSelfTest.h"
#include "scanner/ScanRoot.h"

namespace scanner {

using node_model::NodeKind;
using node_model::NodeSizes;
using Reason = node_model::ScanIssue::Reason;

FolderWalk::FolderWalk(FolderWalkOptions options) : options_(std::move(options)), reader_(false) {}

support::Result<FolderWalk::Prepared, ScanError> FolderWalk::prepare(const std::string& rootPath) {
    auto root = ScanRoot::open(rootPath);
    if (!root) return support::unexpected(std::move(root).error());
    device_ = root->volume.deviceID;
    countsClonesOnce_ = false;
    if (options_.countsClonesOnce && fileSystemClones(root->volume.fileSystemType))
        countsClonesOnce_ = cloneSelfTestPassed ? cloneSelfTestPassed() : CloneSelfTest::outcome().passed;
    platform::raiseOpenFileLimit(4096);
    // A negative value means there is no priority to put back; restorePolicies tests for it.
    savedDiskPriority_ = -1;
    if (options_.yieldsToOtherWork) {
        savedDiskPriority_ = platform::threadDiskPriority();
        platform::setThreadDiskPriority(platform::throttledDiskPriority());
    }
    // Files whose contents live elsewhere are never fetched here: nothing to switch off.
    auto folder = platform::openSubfolder(root->descriptor.get(), ".");
    if (!folder) {
        // The priority is already lowered at this point, so a failed start must put it back. After
        // a success it stays lowered until restorePolicies runs, which has to happen on the same
        // thread.
        restorePolicies();
        return support::unexpected(ScanError::cannotOpen({"open", root->path, folder.error().code}));
    }
    return Prepared{std::move(root->path), std::move(folder).value()};
}

void FolderWalk::restorePolicies() {
    if (options_.yieldsToOtherWork && savedDiskPriority_ >= 0) platform::setThreadDiskPriority(savedDiskPriority_);
}

std::string FolderWalk::childPath(const std::string& folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    // The root already ends in a slash: "/" and "usr" give "/usr", while "/usr" and "lib" give
    // "/usr/lib".
    if (folder == "/") {
        path += '/';
    } else {
        path += folder;
        path += '/';
    }
    path += name;
    return path;
}

FolderWalkEntry FolderWalk::describe(const DirectoryReader::Entry& e, const std::string& folderPath) {
    FolderWalkEntry entry;
    entry.name = e.name;
    entry.kind = nodeKind(e.objectType);
    if (entry.kind == NodeKind::directory) {
        std::uint64_t allocated = e.allocatedSize < 0 ? 0 : static_cast<std::uint64_t>(e.allocatedSize);
        entry.sizes = NodeSizes{allocated, 0, 0};
        // Tested first because a record with an error may lack its other values; a device left at
        // 0 would otherwise look like a mount point.
        if (e.error != 0) {
            entry.notEntered = Reason::readError;
        } else if (e.mountStatus & platform::attr::mountStatusMountPoint) {
            entry.notEntered = Reason::mountPoint;
        } else if (e.device != device_) {
            entry.notEntered = Reason::mountPoint;
        } else if (ScanPolicy::isManagedFolderName(e.name)) {
            entry.notEntered = Reason::managedByMacOS;
        } else if (!options_.skippedFolders.empty() &&
                   options_.skippedFolders.contains(childPath(folderPath, support::repairedUTF8(e.name)))) {
            // This lookup comes last and is skipped for an empty set, as it has to build a path
            // for the folder. The name is repaired to valid UTF-8 before the comparison.
            entry.notEntered = Reason::needsPermission;
        }
    } else {
        entry.sizes = fileSizes(e, entry.kind);
    }
    return entry;
}

// The first name of a hard-linked file carries its sizes and each later one counts as zero. Files
// with a single link never enter the set, which keeps it small.
NodeSizes FolderWalk::fileSizes(const DirectoryReader::Entry& e, NodeKind kind) {
    if (kind == NodeKind::file && e.linkCount >= 2 && !hardLinks_.insert({e.device, e.fileID}).second)
        return NodeSizes::zero;
    NodeSizes sizes{e.allocatedSize < 0 ? 0 : static_cast<std::uint64_t>(e.allocatedSize),
                    e.logicalSize < 0 ? 0 : static_cast<std::uint64_t>(e.logicalSize), 0};
    // Only the allocated size of a later clone is dropped, since its contents still have their
    // full length. Two clones of 4,096 allocated and 4,000 logical bytes give 4,096 and 4,000,
    // then 0 and 4,000.
    if (countsClonesOnce_ && (e.extendedFlags & platform::attr::extFlagSharesAllBlocks) && e.cloneID != 0 &&
        !clones_.insert({e.device, e.cloneID}).second)
        sizes.allocated = 0;
    return sizes;
}

}  // namespace scanner
