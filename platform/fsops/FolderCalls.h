#pragma once
// Further file calls of the cleanup engine and the rules: access as the real user, the effective
// group, making an open file's reads wait again, and the names of an open folder one at a time.

#include <functional>
#include <string>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "platform/fsops/FileOps.h"
#include "support/Result.h"

namespace platform {

/// Whether the real user (not the effective one) may access `path` with `mode` (R_OK, W_OK, X_OK,
/// or F_OK), following links.
bool realUserMayAccess(const std::string& path, int mode) noexcept;

/// The group whose rights this process's file calls use (the effective group).
gid_t effectiveGroup() noexcept;

/// Makes reads of a descriptor opened without waiting (O_NONBLOCK) wait again. A failure names
/// "fcntl".
support::Result<void, SystemError> setBlocking(int descriptor);

/// Calls `visit` with the name of each entry of the open folder (never "." or ".."), in the order
/// the folder lists them, until it answers false. The listing owns the descriptor and closes it. A
/// failure names "readdir" (what was visited before it stays visited).
support::Result<void, SystemError> visitFolderNames(UniqueFd folder, const std::function<bool(const char*)>& visit);

}  // namespace platform
