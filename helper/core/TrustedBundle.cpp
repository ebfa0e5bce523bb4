/*
 * Walks to a folder one component at a time and reads files from it, judging owner and mode on
 * descriptors that are already open. open() starts at "/" and hands the rest of the path to
 * folder(), where each step is opened relative to the descriptor of the step before. read(),
 * names() and contains() then work from the descriptor the walk ended on; of these only read()
 * judges the entry itself. Within these methods the stored path serves to name children and word
 * errors, not to look anything up.
 */
#include "helper/core/TrustedBundle.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/ReadFile.h"
#include "platform/fsops/FileOps.h"
#include "platform/restore/RestoreCalls.h"

namespace helper {

namespace {

std::string failure(const std::string& path, const char* what) {
    return path + ": " + what;
}
std::string failureOf(const std::string& path, const platform::SystemError& error) {
    return path + ": " + platform::errnoText(error.code);
}

/// Root's, and closed to group and others unless it is a sticky folder.
std::optional<std::string> untrusted(const platform::ItemStatus& info, const std::string& path) {
    if (info.owner != 0) return failure(path, "not owned by root");
    // The sticky exemption is for folders alone: a root-owned folder with mode 1777 passes, a
    // regular file with mode 1666 is still refused.
    const bool sticky = info.type == platform::ItemStatus::Type::directory && info.isSticky();
    if (info.isWritableByGroupOrOthers() && !sticky) return failure(path, "writable by others");
    return std::nullopt;
}

/// The folder's status, when it can be trusted; else the reason.
std::optional<std::string> untrustedFolder(int folder, const std::string& path) {
    auto info = platform::statusOf(folder);
    if (!info) return failureOf(path, info.error());
    return untrusted(*info, path);
}

// Empty pieces are dropped, so "a//b/" gives "a" and "b", and an empty path gives no parts. "."
// and ".." are kept, for folder() to refuse.
std::vector<std::string> componentsOf(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        std::string_view piece = path.substr(0, slash);
        if (!piece.empty()) parts.emplace_back(piece);
        // Without this stop, npos + 1 would wrap to 0 and the loop would take the same last piece
        // forever.
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return parts;
}

std::string joinedUnder(const std::string& base, const std::string& name) {
    return base == "/" ? "/" + name : base + "/" + name;
}

}  // namespace

support::Result<TrustedFolder, std::string> TrustedFolder::open(std::string_view absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/')
        return support::unexpected(failure(std::string(absolutePath), "not an absolute path"));
    TrustedFolder root;
    root.path_ = "/";
    auto opened = platform::openFolderRefusingLinks("/");
    if (!opened) return support::unexpected(failureOf("/", opened.error()));
    root.fd_ = std::move(opened).value();
    // "/" is judged here because folder() judges only the children it opens, not its starting
    // point.
    if (auto reason = untrustedFolder(root.fd_.get(), "/")) return support::unexpected(*reason);
    return root.folder(absolutePath.substr(1));
}

support::Result<TrustedFolder, std::string> TrustedFolder::folder(std::string_view relativePath) const {
    const auto parts = componentsOf(relativePath);
    TrustedFolder current;
    current.path_ = path_;
    // Reopening "." gives the result a descriptor of its own, so this object keeps its own. With
    // no parts to walk, that reopened folder is the answer.
    auto again = platform::openFolderAt(fd_.get(), ".");
    if (!again) return support::unexpected(failureOf(path_, again.error()));
    current.fd_ = std::move(again).value();
    for (const auto& part : parts) {
        // ".." would climb out of the chain of folders judged so far.
        if (part == "." || part == "..")
            return support::unexpected(failure(joinedUnder(current.path_, part), "not a plain name"));
        const std::string path = joinedUnder(current.path_, part);
        auto next = platform::openFolderAt(current.fd_.get(), part.c_str());
        if (!next) return support::unexpected(failureOf(path, next.error()));
        TrustedFolder child;
        child.fd_ = std::move(next).value();
        child.path_ = path;
        if (auto reason = untrustedFolder(child.fd_.get(), path)) return support::unexpected(*reason);
        // A child becomes the base of the next step only after it has passed the check.
        current = std::move(child);
    }
    return current;
}

support::Result<std::string, std::string> TrustedFolder::read(std::string_view name, std::size_t limit) const {
    const std::string path = joinedUnder(path_, std::string(name));
    // A slash in the name would let the lookup pass through folders that nobody judged.
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
        return support::unexpected(failure(path, "not a plain name"));
    auto file = platform::openFileAt(fd_.get(), std::string(name).c_str());
    if (!file) return support::unexpected(failureOf(path, file.error()));
    // The status comes from the open descriptor, so type, owner and size describe the very file
    // that is read below.
    auto info = platform::statusOf(file->get());
    if (!info) return support::unexpected(failureOf(path, info.error()));
    if (info->type != platform::ItemStatus::Type::regular)
        return support::unexpected(failure(path, "not a regular file"));
    if (auto reason = untrusted(*info, path)) return support::unexpected(*reason);
    // This refuses early by the reported size; exactly `limit` bytes still pass. The file can grow
    // before it is read, so the read gets the limit too, and EFBIG gives the same message.
    if (static_cast<std::uint64_t>(info->size) > limit) return support::unexpected(failure(path, "too large"));
    auto bytes = platform::readOpenFile(file->get(), {.limit = limit}, path);
    if (!bytes) {
        if (bytes.error().code == EFBIG) return support::unexpected(failure(path, "too large"));
        return support::unexpected(failureOf(path, bytes.error()));
    }
    return std::move(bytes).value();
}

support::Result<std::vector<std::string>, std::string> TrustedFolder::names() const {
    auto result = platform::namesInFolder(fd_.get());
    if (!result) return support::unexpected(failureOf(path_, result.error()));
    std::sort(result->begin(), result->end());
    return std::move(result).value();
}

// False covers a failed status call as well as a missing entry.
bool TrustedFolder::contains(std::string_view name) const {
    return platform::statusAt(fd_.get(), std::string(name).c_str()).has_value();
}

}  // namespace helper
