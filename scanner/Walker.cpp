#include "scanner/Walker.h"

#include <algorithm>

#include "platform/files/FileCalls.h"
#include "support/Unicode.h"

namespace scanner {

using node_model::NodeFlags;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using Reason = node_model::ScanIssue::Reason;

namespace {

// The path text of the entry `rawName` of the folder at `parentPath` (invalid UTF-8 repaired).
std::string childPath(const std::string& parentPath, std::string_view rawName) {
    std::string repaired;
    std::string_view name = rawName;
    if (!support::isValidUTF8(name)) {
        repaired = support::repairedUTF8(name);
        name = repaired;
    }
    std::string path;
    path.reserve(parentPath.size() + 1 + name.size());
    path += parentPath;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace

Walker::Walker(ScanRoot root_, ScanOptions options_, ScanPolicy policy_, std::int32_t rootDevice_,
               bool countsClonesOnce_, std::optional<Reason> skippedRoot_, node_model::NodeTable table)
    : root(std::move(root_.path)),
      options(std::move(options_)),
      policy(std::move(policy_)),
      rootDevice(rootDevice_),
      countsClonesOnce(countsClonesOnce_),
      skippedRoot(skippedRoot_),
      rootHandle_(root_.volume.deviceID == rootDevice_ ? std::move(root_.descriptor) : platform::UniqueFd()),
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
            queue.push(readFolder(*job, reader, scratch));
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

void Walker::recordFolderError(NodeID node, const platform::SystemError& error) {
    const Reason reason = unopenedFolderReason(error);
    if (reason == Reason::mountPoint) {
        recordNotEntered(node, reason);
        return;
    }
    std::lock_guard lock(treeLock_);
    tree_.table.addFlags(NodeFlags::unreadable, node);
    tree_.issues.push_back({node, reason, error.code});
}

std::optional<platform::UniqueFd> Walker::openFolder(const DirectoryJob& job) {
    if (!job.parent) {
        // The root was opened once, as a handle that followed no link; a root on another device
        // than the scan's (a mount point met by a rescan) has none.
        if (!rootHandle_.valid()) {
            recordNotEntered(job.node, Reason::mountPoint);
            return std::nullopt;
        }
        platform::UniqueFd handle = std::move(rootHandle_);
        auto opened = platform::openSubfolder(handle.get(), ".");
        if (!opened) {
            recordFolderError(job.node, opened.error());
            return std::nullopt;
        }
        return std::move(opened).value();
    }
    // The listing said the folder is on the scan's file system; a folder that became a mount
    // point since is refused by the open itself, so no status is needed.
    auto opened = platform::openSubfolder(job.parent->descriptor(), job.rawName.c_str());
    if (!opened) {
        recordFolderError(job.node, opened.error());
        return std::nullopt;
    }
    return std::move(opened).value();
}

std::vector<DirectoryJob>& Walker::readFolder(const DirectoryJob& job, DirectoryReader& reader, Scratch& scratch) {
    scratch.jobs.clear();
    if (!job.parent && skippedRoot) {
        recordNotEntered(job.node, *skippedRoot);
        return scratch.jobs;
    }
    auto opened = openFolder(job);
    if (!opened) return scratch.jobs;
    // Owned from here on: closed with the last job of its sub-folders, also when a step throws.
    auto folder = std::make_shared<OpenFolder>(std::move(*opened), pathOf(job));
    const int fd = folder->descriptor();
    scratch.batch.removeAll();
    scratch.subdirectories.clear();
    scratch.skipped.clear();
    scratch.counts = {};
    auto read =
        reader.readFolder(fd, [&](const DirectoryReader::Entry& e) { handleEntry(e, folder->path(), scratch); });
    node_model::NodeIDs ids = mergeBatch(scratch, job.node, read);
    entriesFound.fetch_add(static_cast<std::int64_t>(scratch.batch.count()), std::memory_order_relaxed);
    directoriesRead.fetch_add(1, std::memory_order_relaxed);
    allocatedFound.fetch_add(scratch.batch.totalSizes().allocated, std::memory_order_relaxed);
    scratch.jobs.reserve(scratch.subdirectories.size());
    for (auto& sub : scratch.subdirectories) {
        scratch.jobs.push_back(
            DirectoryJob{NodeID(static_cast<std::uint32_t>(ids.startIndex + static_cast<std::int64_t>(sub.position))),
                         std::move(sub.rawName), folder});
    }
    return scratch.jobs;
}

std::string Walker::pathOf(const DirectoryJob& job) const {
    return job.parent ? childPath(job.parent->path(), job.rawName) : root;
}

void Walker::handleEntry(const DirectoryReader::Entry& entry, const std::string& parentPath, Scratch& scratch) {
    std::uint32_t modified = clampedModified(entry.modified);
    if (entry.objectType == platform::attr::typeDirectory) {
        scratch.counts.directories += 1;
        scratch.counts.entries += 1;
        std::uint64_t size = entry.allocatedSize < 0 ? 0 : static_cast<std::uint64_t>(entry.allocatedSize);
        std::string path = childPath(parentPath, entry.name);
        auto reason = policy.skipReason(entry, path);
        NodeFlags flags;
        if (reason) flags = node_model::isUnreadable(*reason) ? NodeFlags::unreadable : NodeFlags::notEntered;
        std::size_t position =
            scratch.batch.append(entry.name, NodeKind::directory, flags, NodeSizes{size, 0, size}, modified);
        if (!reason) {
            scratch.subdirectories.push_back({position, std::string(entry.name)});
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

node_model::NodeIDs Walker::mergeBatch(Scratch& scratch, NodeID node,
                                       const support::Result<void, platform::SystemError>& read) {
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
    if (!read) {
        tree_.table.addFlags(NodeFlags::unreadable, node);
        tree_.issues.push_back({node, Reason::readError, read.error().code});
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
