#pragma once
// The facts of the volume that holds an open folder, read from its descriptor rather than by name.

#include <string>

#include "platform/SystemError.h"
#include "platform/volumes/VolumeFacts.h"
#include "support/Result.h"

namespace platform {

/// The facts of the volume that holds the open `folder` (any descriptor, a handle included) whose
/// resolved path is `resolvedPath`: the file count from fstatvfs, the type and locality from the
/// mount of the descriptor's device that holds the path ("unknown" and local when none does). A
/// failure names "fstatvfs" or "fstat" and the path.
support::Result<VolumeFacts, SystemError> volumeFactsOf(int folder, const std::string& resolvedPath);

}  // namespace platform
