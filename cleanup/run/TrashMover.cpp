/*
 * Moves one item into a Trash by renaming it relative to its parent folder's open descriptor.
 * `Trash::move` splits an absolute path, opens the parent and hands over to the virtual `moveAt`.
 * There the desktop variant leaves the rename to the platform layer, while the plain-folder
 * variant tries numbered names itself. Both take their names from a `candidateName`, and failures
 * come back as `TrashError` values.
 */
#include "cleanup/run/TrashMover.h"

#include <cerrno>
#include <ctime>

#include "platform/UniqueFd.h"
#include "platform/files/FileCalls.h"
#include "platform/fsops/FileOps.h"
#include "platform/trash/TrashCalls.h"
#include "support/Hash.h"
#include "support/Paths.h"

namespace cleanup {

support::Result<std::string, TrashError> Trash::move(const std::string& path) const {
    const std::string name = support::lastPathComponent(path);
    const std::string parentPath = support::deletingLastPathComponent(path);
    auto parent = platform::openFolderNoSymlinks(parentPath);
    if (!parent) return support::unexpected(TrashError::of("open", parentPath, parent.error()));
    // `moveAt` only borrows the descriptor: `parent` owns it and keeps it open until the move has
    // returned.
    return moveAt(parent->get(), parentPath, name);
}

support::Result<std::string, TrashError> SystemTrash::moveAt(int parent, const std::string& parentPath,
                                                             const std::string& name) const {
    return moveAt(parent, parentPath, name, BeforeTrashRename{});
}

support::Result<std::string, TrashError> SystemTrash::moveAt(int parent, const std::string& parentPath,
                                                             const std::string& name,
                                                             const BeforeTrashRename& beforeRename) const {
    platform::BeforeTrashRename told;
    // An empty callback leaves `told` empty too. Otherwise the wrapper turns the platform's record
    // into the journal's form and passes the answer back, so false reaches the platform layer.
    if (beforeRename) {
        told = [&](const platform::TrashInfoWritten& info) {
            return beforeRename(TrashInfoRecord{info.path, info.text, FileIdentity::ofStatus(info.device, info.inode)});
        };
    }
    auto moved = platform::moveToTrash(
        parent, parentPath, name, [&](int i) { return candidateName(name, i); }, std::time(nullptr), told);
    if (!moved) {
        const std::string path = support::appendingPathComponent(parentPath, name);
        const platform::SystemError& failure = moved.error();
        // A failure that names the item's own path is the item's fault; it keeps its errno but is
        // reported as "trashItem".
        if (failure.path == path) return support::unexpected(TrashError::of("trashItem", path, failure));
        // The Trash failed, not the item (which stays where it is): the failure names the Trash
        // folder that stopped it, such as one another user made in advance on a shared volume.
        if (auto item = platform::statusAt(parent, name.c_str()))
            if (auto problem = platform::trashFolderProblem(static_cast<dev_t>(item->device), parentPath))
                return support::unexpected(TrashError::of(*problem));
        // Reached when the item can't be examined or no Trash folder problem is found: the
        // platform's error passes through unchanged.
        return support::unexpected(TrashError::of(failure));
    }
    return *moved;
}

support::Result<std::string, TrashError> FolderTrash::moveAt(int parent, const std::string& parentPath,
                                                             const std::string& name) const {
    if (auto made = platform::makeFolders(folder_); !made)
        return support::unexpected(TrashError::of("mkdir", folder_, made.error()));
    // Used in error texts only; the rename itself works from `parent` and `name`.
    const std::string path = support::appendingPathComponent(parentPath, name);
    auto opened = platform::openFolder(folder_);
    if (!opened) return support::unexpected(TrashError::of(opened.error()));
    const platform::UniqueFd into = std::move(opened).value();
    // The exclusive rename is both the test for a free name and the move, so no other process can
    // take the name in between. With "a.txt" taken, EEXIST leads on to "a 2.txt"; any other error
    // ends the search at once.
    for (int i = 1; i <= 10000; ++i) {
        const std::string candidate = candidateName(name, i);
        auto renamed = platform::renameNoReplace(parent, name.c_str(), into.get(), candidate.c_str());
        if (renamed) return support::appendingPathComponent(folder_, candidate);
        if (renamed.error().code != EEXIST) return support::unexpected(TrashError::of("rename", path, renamed.error()));
    }
    return support::unexpected(TrashError::of({"rename", path, EEXIST}));
}

std::string SystemTrash::candidateName(const std::string& name, int i) {
    // Room for " 10000" and ".trashinfo" within a 255-byte file name.
    constexpr std::size_t longest = 255 - 6 - 10;
    // The limit is 255 - 6 - 10 = 239 bytes; a name within it needs no cut.
    if (name.size() <= longest) return FolderTrash::candidateName(name, i);
    std::string ext = support::pathExtension(name);
    std::string base = support::deletingPathExtension(name);
    // An extension that would take over 119 bytes with its dot (239 / 2) is not kept whole: the
    // entire name is then cut as one piece.
    if (base.empty() || ext.size() + 1 > longest / 2) {
        base = name;
        ext.clear();
    }
    // For a 250-byte name ending in ".pdf", 239 - 4 leaves 235 bytes of base. With the extension,
    // " 10000" and ".trashinfo" that makes exactly 255.
    std::size_t keep = longest - (ext.empty() ? 0 : ext.size() + 1);
    // Keeps the index below within the string; at `base.size()` it reads the terminator, which is
    // no continuation byte.
    if (keep > base.size()) keep = base.size();
    // Never end inside a UTF-8 sequence.
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    std::string shortened = base.substr(0, keep) + (ext.empty() ? "" : "." + ext);
    return FolderTrash::candidateName(shortened, i);
}

std::string FolderTrash::candidateName(const std::string& name, int i) {
    if (i < 2) return name;
    const std::string base = support::deletingPathExtension(name);
    const std::string ext = support::pathExtension(name);
    if (base.empty()) return name + " " + std::to_string(i);
    return base + " " + std::to_string(i) + (ext.empty() ? "" : "." + ext);
}

node_model::NodeSizes TrashGroup::sizes() const {
    node_model::NodeSizes sum = node_model::NodeSizes::zero;
    for (const auto& target : targets) sum += target.sizes;
    return sum;
}

// Hashes the same four members that the defaulted equality compares, so equal groups hash alike.
std::size_t hashValue(const TrashGroup& group) {
    return support::hashValues(group.id, group.title, group.targets, group.appToQuit);
}

}  // namespace cleanup
