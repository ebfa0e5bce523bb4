#pragma once
// Measures one folder tree on the calling thread without building a node table: every entry
// is sized as the scanner sizes it and handed to a visitor that keeps its own totals and its
// own value per folder. Depth first with an explicit stack (one open descriptor per level), no
// symbolic link followed, disk reads throttled when asked.
//
// A visitor provides:
//   using Folder = ...;  // its value per folder
//   std::optional<Folder> visit(const FolderWalkEntry&, const Folder& parent, const std::string& parentPath);
//   void unreadableFolder(const Folder&, const std::string& path, node_model::ScanIssue::Reason,
//                         const platform::SystemError&);

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "node-model/NodeValues.h"
#include "node-model/ScanInfo.h"
#include "platform/UniqueFd.h"
#include "platform/files/FileCalls.h"
#include "platform/fsops/FileOps.h"
#include "scanner/DirectoryReader.h"
#include "scanner/ScanOptions.h"
#include "scanner/WorkQueue.h"
#include "support/Result.h"
#include "support/Unicode.h"

namespace scanner {

struct FolderWalkOptions {
    bool countsClonesOnce = false;
    PathSet skippedFolders;
    bool yieldsToOtherWork = false;
    friend bool operator==(const FolderWalkOptions&, const FolderWalkOptions&) = default;
};

struct FolderWalkEntry {
    std::string_view name;  ///< raw bytes, valid during the visit only
    node_model::NodeKind kind = node_model::NodeKind::other;
    node_model::NodeSizes sizes;  ///< freeable always 0
    std::optional<node_model::ScanIssue::Reason> notEntered;
};

class FolderWalk {
public:
    explicit FolderWalk(FolderWalkOptions options);

    const FolderWalkOptions& options() const noexcept { return options_; }
    std::int64_t directoriesRead() const noexcept { return directoriesRead_; }
    std::int64_t entriesRead() const noexcept { return entriesRead_; }

    /// Walks the tree below the root; the visitor is not called for the root itself.
    template <class Visitor>
    support::Result<void, ScanError> walk(const std::string& rootPath, typename Visitor::Folder rootValue,
                                          Visitor& visitor, const std::function<bool()>& shouldStop);

    /// Overrides the process-wide clone self-test (tests).
    std::function<bool()> cloneSelfTestPassed;

private:
    struct Prepared {
        std::string root;
        platform::UniqueFd rootDescriptor;
    };
    support::Result<Prepared, ScanError> prepare(const std::string& rootPath);
    void restorePolicies();
    FolderWalkEntry describe(const DirectoryReader::Entry& entry, const std::string& folderPath);
    node_model::NodeSizes fileSizes(const DirectoryReader::Entry& entry, node_model::NodeKind kind);
    static std::string childPath(const std::string& folder, std::string_view name);

    FolderWalkOptions options_;
    DirectoryReader reader_;
    std::unordered_set<FileKey, FileKeyHash> hardLinks_;
    std::unordered_set<FileKey, FileKeyHash> clones_;
    std::int32_t device_ = 0;
    bool countsClonesOnce_ = false;
    std::int64_t directoriesRead_ = 0;
    std::int64_t entriesRead_ = 0;
    int savedDiskPriority_ = -1;
    std::string childPathScratch_;
};

template <class Visitor>
support::Result<void, ScanError> FolderWalk::walk(const std::string& rootPath, typename Visitor::Folder rootValue,
                                                  Visitor& visitor, const std::function<bool()>& shouldStop) {
    using Folder = typename Visitor::Folder;
    using IssueReason = node_model::ScanIssue::Reason;
    auto prepared = prepare(rootPath);
    if (!prepared) return support::unexpected(prepared.error());

    struct Frame {
        platform::UniqueFd descriptor;  // closed with the frame, also when a visitor throws
        std::string path;
        Folder value;
        std::vector<std::pair<std::string, Folder>> pending;  // raw name, value
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    // Reads one open folder into a new frame; false when the walk must stop.
    auto readInto = [&](platform::UniqueFd descriptor, std::string path, Folder value) -> bool {
        if (shouldStop && shouldStop()) return false;
        Frame frame{std::move(descriptor), std::move(path), std::move(value), {}, 0};
        auto read = reader_.readFolder(frame.descriptor.get(), [&](const DirectoryReader::Entry& e) {
            ++entriesRead_;
            FolderWalkEntry entry = describe(e, frame.path);
            std::optional<Folder> result = visitor.visit(static_cast<const FolderWalkEntry&>(entry),
                                                         static_cast<const Folder&>(frame.value), frame.path);
            if (result && entry.kind == node_model::NodeKind::directory && !entry.notEntered)
                frame.pending.emplace_back(std::string(e.name), std::move(*result));
        });
        ++directoriesRead_;
        if (!read) {
            const platform::SystemError error{read.error().operation, frame.path, read.error().code};
            visitor.unreadableFolder(frame.value, frame.path, IssueReason::readError, error);
        }
        stack.push_back(std::move(frame));
        return true;
    };

    bool stopped = !readInto(std::move(prepared->rootDescriptor), prepared->root, std::move(rootValue));
    while (!stopped && !stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.pending.size()) {
            stack.pop_back();
            continue;
        }
        auto& [rawName, value] = top.pending[top.next++];
        std::string path = childPath(top.path, support::repairedUTF8(rawName));
        auto opened = platform::openSubfolder(top.descriptor.get(), rawName.c_str());
        if (!opened) {
            const IssueReason reason = unopenedFolderReason(opened.error());
            if (reason == IssueReason::hiddenOrRemoved) {
                auto status = platform::statusAt(top.descriptor.get(), rawName.c_str());
                if (!status && status.error().isMissing()) continue;  // vanished since it was listed
            }
            const platform::SystemError error{opened.error().operation, path, opened.error().code};
            visitor.unreadableFolder(value, path, reason, error);
            continue;
        }
        Folder childValue = std::move(value);
        stopped = !readInto(std::move(opened).value(), std::move(path), std::move(childValue));
    }
    stack.clear();
    restorePolicies();
    if (stopped) return support::unexpected(ScanError::cancelled());
    return {};
}

}  // namespace scanner
