#include "scanner/Walker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/DeviceNumbers.h"
#include "platform/files/FileCalls.h"
#include "support/Unicode.h"

namespace scanner {

using node_model::NodeFlags;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using Reason = node_model::ScanIssue::Reason;

Walker::Walker(std::string root_, ScanOptions options_, ScanPolicy policy_, std::int32_t rootDevice_,
               bool countsClonesOnce_, std::optional<Reason> skippedRoot_, node_model::NodeTable table)
    : root(std::move(root_)),
      options(std::move(options_)),
      policy(std::move(policy_)),
      rootDevice(rootDevice_),
      countsClonesOnce(countsClonesOnce_),
      skippedRoot(skippedRoot_),
      tree_{std::move(table), {}, {}},
      prefaulter_(std::make_unique<TablePrefaulter>(tree_.table)) {}

Walker::~Walker() = default;

void Walker::runWorker() {
    DirectoryReader reader(options.tracksFreeable);
    Scratch scratch;
    // Room for a large folder from the start: growing a batch copies it into fresh pages, and
    // the first touch of a page is costly (on a virtual machine most of all). Pages that no
    // folder reaches are never touched.
    scratch.batch.reserve(batchEntriesReserved, batchNameBytesReserved);
    while (auto job = queue.pop()) {
        if (!isCancelled.load(std::memory_order_relaxed)) {
            auto children = readFolder(*job, reader, scratch);
            queue.push(std::move(children));
        }
        queue.finishJob();
    }
}

void Walker::cancel() {
    isCancelled.store(true);
    queue.close();
}

TreeState Walker::takeTree() {
    prefaulter_->stop();
    std::lock_guard lock(treeLock_);
    return std::move(tree_);
}

void Walker::recordNotEntered(NodeID node, Reason reason) {
    std::lock_guard lock(treeLock_);
    tree_.table.addFlags(node_model::isUnreadable(reason) ? NodeFlags::unreadable : NodeFlags::notEntered, node);
    tree_.issues.push_back({node, reason, std::nullopt});
}

void Walker::recordFolderError(NodeID node, int error) {
    Reason reason = (error == EPERM || error == EACCES) ? Reason::permissionDenied
                    : error == ENOENT                   ? Reason::hiddenOrRemoved
                                                        : Reason::readError;
    std::lock_guard lock(treeLock_);
    tree_.table.addFlags(NodeFlags::unreadable, node);
    tree_.issues.push_back({node, reason, error});
}

std::vector<DirectoryJob> Walker::readFolder(const DirectoryJob& job, DirectoryReader& reader, Scratch& scratch) {
    if (!job.parent && skippedRoot) {
        recordNotEntered(job.node, *skippedRoot);
        return {};
    }
    int fd = -1;
    if (job.parent) {
        // The listing said the folder is on the scan's file system; a folder that became a
        // mount point since is refused by the open itself (EXDEV), so no fstat is needed.
        auto opened = platform::openSubfolder(job.parent->descriptor(), job.rawName.c_str());
        if (!opened) {
            if (opened.error().code == EXDEV) {
                recordNotEntered(job.node, Reason::mountPoint);
            } else {
                recordFolderError(job.node, opened.error().code);
            }
            return {};
        }
        fd = opened->release();
    } else {
        auto opened = platform::openFolderNoSymlinks(job.path);
        if (!opened) {
            recordFolderError(job.node, opened.error().code);
            return {};
        }
        fd = opened->release();
        struct stat st;
        if (::fstat(fd, &st) == 0 && platform::deviceNumber32(st.st_dev) != rootDevice) {
            ::close(fd);
            recordNotEntered(job.node, Reason::mountPoint);
            return {};
        }
    }
    auto folder = std::make_shared<OpenFolder>(fd);
    scratch.batch.removeAll();
    scratch.subdirectories.clear();
    scratch.skipped.clear();
    scratch.counts = {};
    auto read = reader.readFolder(fd, [&](const DirectoryReader::Entry& e) { handleEntry(e, job.path, scratch); });
    node_model::NodeIDs ids = mergeBatch(scratch, job.node, platform::errorCode(read));
    entriesFound.fetch_add(static_cast<std::int64_t>(scratch.batch.count()), std::memory_order_relaxed);
    directoriesRead.fetch_add(1, std::memory_order_relaxed);
    allocatedFound.fetch_add(scratch.batch.totalSizes().allocated, std::memory_order_relaxed);
    std::vector<DirectoryJob> jobs;
    jobs.reserve(scratch.subdirectories.size());
    for (auto& sub : scratch.subdirectories) {
        jobs.push_back(
            DirectoryJob{NodeID(static_cast<std::uint32_t>(ids.startIndex + static_cast<std::int64_t>(sub.position))),
                         std::move(sub.path), std::move(sub.name), std::move(sub.rawName), folder});
    }
    return jobs;
}

void Walker::handleEntry(const DirectoryReader::Entry& entry, const std::string& parentPath, Scratch& scratch) {
    std::uint32_t modified = clampedModified(entry.modified);
    if (entry.objectType == platform::attr::typeDirectory) {
        scratch.counts.directories += 1;
        scratch.counts.entries += 1;
        std::uint64_t size = entry.allocatedSize < 0 ? 0 : static_cast<std::uint64_t>(entry.allocatedSize);
        std::string name =
            support::isValidUTF8(entry.name) ? std::string(entry.name) : support::repairedUTF8(entry.name);
        std::string path;
        path.reserve(parentPath.size() + 1 + name.size());
        path += parentPath;
        if (path.empty() || path.back() != '/') path += '/';
        path += name;
        auto reason = policy.skipReason(entry, path);
        NodeFlags flags;
        if (reason) flags = node_model::isUnreadable(*reason) ? NodeFlags::unreadable : NodeFlags::notEntered;
        std::size_t position =
            scratch.batch.append(entry.name, NodeKind::directory, flags, NodeSizes{size, 0, size}, modified);
        if (!reason) {
            scratch.subdirectories.push_back({position, std::move(path), std::move(name), std::string(entry.name)});
        } else {
            std::optional<std::int32_t> code;
            if (entry.error != 0) code = static_cast<std::int32_t>(entry.error);
            scratch.skipped.push_back({position, *reason, code});
        }
        return;
    }
    NodeKind kind = nodeKind(entry.objectType);
    auto [sizes, flags] = countFile(entry, kind, scratch);
    scratch.batch.append(entry.name, kind, flags, sizes, modified);
}

std::pair<NodeSizes, NodeFlags> Walker::countFile(const DirectoryReader::Entry& entry, NodeKind kind,
                                                  Scratch& scratch) {
    scratch.counts.entries += 1;
    switch (kind) {
        case NodeKind::file:
            scratch.counts.files += 1;
            break;
        case NodeKind::symlink:
            scratch.counts.symlinks += 1;
            break;
        default:
            scratch.counts.others += 1;
            break;
    }
    NodeSizes sizes = entrySizes(entry);
    NodeFlags flags = entryFlags(entry);
    if (kind == NodeKind::file && entry.linkCount >= 2 && !hardLinks.insert({entry.device, entry.fileID})) {
        scratch.counts.hardLinkDuplicates += 1;
        return {NodeSizes::zero, flags | NodeFlags::hardLinkDuplicate};
    }
    if ((entry.extendedFlags & platform::attr::extFlagSharesAllBlocks) && countsClonesOnce && entry.cloneID != 0 &&
        !clones.insert({entry.device, entry.cloneID})) {
        scratch.counts.cloneDuplicates += 1;
        scratch.counts.cloneBytesCountedOnce += sizes.allocated;
        return {NodeSizes{0, sizes.logical, 0}, flags | NodeFlags::cloneDuplicate};
    }
    return {sizes, flags};
}

node_model::NodeIDs Walker::mergeBatch(Scratch& scratch, NodeID node, int readError) {
    const node_model::NodeBatch& batch = scratch.batch;
    // The lock is taken twice and held only to take room and to publish: the rows are written,
    // and the table's new pages touched, while other workers merge.
    node_model::NodeTable::RowRoom room;
    {
        std::unique_lock lock(treeLock_);
        makeRoom(lock, batch.count(), batch.nameBytes().size());
        room = tree_.table.reserveRows(batch.count(), batch.nameBytes().size());
        ++roomsBeingWritten_;
        prefaulter_->taken(tree_.table.count(), tree_.table.columns().names.size());
    }
    tree_.table.writeRows(room, batch, node);
    std::lock_guard lock(treeLock_);
    if (--roomsBeingWritten_ == 0 && waitingForRoom_ > 0) roomsWritten_.notify_all();
    node_model::NodeIDs ids = tree_.table.linkChildren(node, room);
    tree_.table.addToAncestors(batch.totalSizes(), node);
    for (const auto& s : scratch.skipped) {
        tree_.issues.push_back(
            {NodeID(static_cast<std::uint32_t>(ids.startIndex + static_cast<std::int64_t>(s.position))), s.reason,
             s.errorCode});
    }
    if (readError != 0) {
        tree_.table.addFlags(NodeFlags::unreadable, node);
        tree_.issues.push_back({node, Reason::readError, readError});
    }
    tree_.counts.add(scratch.counts);
    return ids;
}

void Walker::makeRoom(std::unique_lock<ShortLock>& lock, std::size_t rows, std::size_t nameBytes) {
    auto& table = tree_.table;
    while (!table.hasRoomFor(rows, nameBytes)) {
        if (roomsBeingWritten_ == 0) {
            // Nobody writes into the columns now, so they may move.
            prefaulter_->stop();
            const auto& c = table.columns();
            std::size_t nodes = std::max({table.count() + rows, 2 * c.parents.capacity(), std::size_t(1024)});
            std::size_t names = std::max({c.names.size() + nameBytes, 2 * c.names.capacity(), std::size_t(16384)});
            table.reserveCapacity(nodes, names);
            // The new columns get what the first ones had: pages faulted in ahead of the rows,
            // and large pages once a column is large.
            prefaulter_ = std::make_unique<TablePrefaulter>(table);
            return;
        }
        ++waitingForRoom_;
        roomsWritten_.wait(lock);
        --waitingForRoom_;
    }
}

}  // namespace scanner
