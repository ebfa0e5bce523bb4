#pragma once
// File calls made relative to an open folder, for the last checks before an item is moved: the
// status of an entry without following a link (with its immutable and append-only attributes),
// access checks for the effective user, and the cloud-item test.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "support/Result.h"

namespace platform {

/// What one entry is, as its status says.
struct ItemStatus {
    enum class Type { directory, regular, symlink, other };
    Type type = Type::other;
    mode_t permissions = 0;  ///< the permission bits of the mode, with set-id and sticky bits
    uid_t owner = 0;
    gid_t group = 0;
    std::int64_t size = 0;
    std::uint64_t allocated = 0;       ///< the bytes of the blocks it takes
    std::int64_t modifiedSeconds = 0;  ///< since 1970
    std::uint32_t modifiedNanoseconds = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool immutable = false;   ///< no change, rename or removal allowed
    bool appendOnly = false;  ///< writes may only append; no rename or removal
    bool dataless = false;    ///< contents not on this disk (never on Linux file systems)

    /// The modification time in seconds since 1970, with its fraction.
    double modified() const { return static_cast<double>(modifiedSeconds) + modifiedNanoseconds / 1e9; }
    bool isSticky() const { return (permissions & S_ISVTX) != 0; }
    /// Whether its group or others may write to it.
    bool isWritableByGroupOrOthers() const { return (permissions & (S_IWGRP | S_IWOTH)) != 0; }
};

/// The status of `name` inside the open folder, not following a final symbolic link. A failure names
/// "statx" and `name`.
support::Result<ItemStatus, SystemError> statusAt(int folder, const char* name);
/// The status of the open descriptor itself. A failure names "statx".
support::Result<ItemStatus, SystemError> statusOf(int descriptor);
/// Makes `path` and every missing folder above it (mode 0777 less the umask), following links on
/// the way as the system does. A failure when the path is not a folder afterwards: the call that
/// stopped it ("mkdir", or "stat" with ENOTDIR when something else is there; ENOENT for an empty
/// path) and the path.
support::Result<void, SystemError> makeFolders(const std::string& path);

/// The status of the item at `path`, not following a final symbolic link. A failure names "statx"
/// and the path.
support::Result<ItemStatus, SystemError> statusAtPath(const std::string& path);
/// The status of the item at `path`, following symbolic links as the system does (a link answers
/// for what it points to). A failure names "statx" and the path.
support::Result<ItemStatus, SystemError> statusFollowingLinks(const std::string& path);

/// Opens a folder read-only and close-on-exec, refusing a symbolic link in any component of the
/// path, the last one included (ELOOP for any link met). A failure names "open" and the path.
support::Result<UniqueFd, SystemError> openFolderRefusingLinks(const std::string& path);

/// Whether the effective user (not the real one) may access `name` inside the folder with `mode`
/// (R_OK, W_OK, X_OK); `noFollow` checks a final symbolic link itself.
bool effectiveAccessAt(int folder, const char* name, int mode, bool noFollow) noexcept;

/// The folder that relative names are taken in (the working folder): with it, the calls below that
/// take an open folder and a name take a path instead.
inline constexpr int workingFolder = AT_FDCWD;

/// Opens (creating it with `mode` when missing) the file `name` of the open folder for reading and
/// appending, close-on-exec, never through a final symbolic link (ELOOP); `exclusive` only creates
/// it (EEXIST when something is there). A failure names "open".
support::Result<UniqueFd, SystemError> openForAppending(int folder, const char* name, mode_t mode,
                                                        bool exclusive = false);

/// One write of `bytes` at the descriptor's position (again after EINTR before any byte): the count
/// written, fewer than asked when the write was cut short. A failure names "write".
support::Result<std::size_t, SystemError> writeOnce(int descriptor, std::string_view bytes);

/// The last byte of the open file; none when it is empty. A failure names "fstat" or "pread".
support::Result<std::optional<char>, SystemError> lastByteOf(int descriptor);

/// Appends `line` (which ends with a line feed) to a file open for appending in one write and
/// syncs it; when the file's last byte is not a line feed (a line cut short by a crash) a line
/// feed goes first, so that the torn piece keeps a line of its own (a last byte that cannot be
/// read counts as a line feed). A failure names "write" (EIO for a short write) or "fsync".
support::Result<void, SystemError> appendLine(int descriptor, std::string_view line);

/// Opens the folder at `path` read-only and close-on-exec, following symbolic links as the system
/// does. A failure names "open" and the path.
support::Result<UniqueFd, SystemError> openFolder(const std::string& path);

/// Opens the folder `name` of the open folder read-only and close-on-exec, not following a final
/// symbolic link (ENOTDIR or ELOOP for a link). A failure names "open" and `name`.
support::Result<UniqueFd, SystemError> openFolderAt(int folder, const char* name);

/// Opens the file `name` of the open folder for reading, close-on-exec, not following a final
/// symbolic link (ELOOP) and without waiting (a pipe opens at once). A failure names "open" and `name`.
support::Result<UniqueFd, SystemError> openFileAt(int folder, const char* name);

/// Makes the folder `name` in the open folder with `mode` (less the umask). A failure names "mkdir"
/// and `name` (EEXIST when the name is taken).
support::Result<void, SystemError> makeFolderAt(int folder, const char* name, mode_t mode);

/// Removes the entry `name` of the open folder: a file, a link or anything but a folder, or, with
/// `isFolder`, an empty folder. A failure names "unlink" or "rmdir" and `name`.
support::Result<void, SystemError> removeEntryAt(int folder, const char* name, bool isFolder = false);

/// Gives the open object to `owner` and `group`. A failure names "chown".
support::Result<void, SystemError> changeOwner(int descriptor, uid_t owner, gid_t group);

/// Writes what was written through the open descriptor (a file's data, a folder's entries) to the
/// disk. A failure names "fsync".
support::Result<void, SystemError> syncToDisk(int descriptor);

/// Who a new file is given to.
struct FileOwner {
    uid_t user = 0;
    gid_t group = 0;
};

/// Creates the file `name` in the open folder exclusively and without following a link, with
/// `mode`, writes `bytes` whole, gives it to `owner` when one is named and syncs it; answers it
/// open. A failure names the call ("open": EEXIST when the name is taken; "write", with EIO for a
/// short write; "chown"; "fsync") and `name`; a file made before the failure is removed again.
support::Result<UniqueFd, SystemError> writeNewFileAt(int folder, const char* name, std::string_view bytes, mode_t mode,
                                                      std::optional<FileOwner> owner = std::nullopt);

/// The user whose rights this process's file calls use (the effective user).
uid_t effectiveUser() noexcept;

/// Whether the item is a cloud item whose contents the system may evict. Linux has no such items:
/// always false.
bool isUbiquitousItem(const std::string& path) noexcept;

}  // namespace platform
