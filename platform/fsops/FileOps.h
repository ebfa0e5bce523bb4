#pragma once
// File calls made relative to an open folder, for the last checks before an item is moved: the
// status of an entry without following a link (with its immutable and append-only attributes),
// access checks for the effective user, and the cloud-item test.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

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
    std::int64_t size = 0;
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
};

/// The status of `name` inside the open folder, not following a final symbolic link. A failure names
/// "statx" and `name`.
support::Result<ItemStatus, SystemError> statusAt(int folder, const char* name);
/// The status of the open descriptor itself. A failure names "statx".
support::Result<ItemStatus, SystemError> statusOf(int descriptor);

/// Opens a folder read-only and close-on-exec, refusing a symbolic link in any component of the
/// path, the last one included (ELOOP for any link met). A failure names "open" and the path.
support::Result<UniqueFd, SystemError> openFolderRefusingLinks(const std::string& path);

/// Whether the effective user (not the real one) may access `name` inside the folder with `mode`
/// (R_OK, W_OK, X_OK); `noFollow` checks a final symbolic link itself.
bool effectiveAccessAt(int folder, const char* name, int mode, bool noFollow) noexcept;

/// Whether the item is a cloud item whose contents the system may evict. Linux has no such items:
/// always false.
bool isUbiquitousItem(const std::string& path) noexcept;

}  // namespace platform
