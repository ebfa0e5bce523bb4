#pragma once
// Replacing a whole file durably: the bytes go to a temporary file beside it, which is flushed to
// the disk and renamed over the file, and the folder is flushed too, so that a reader (also after
// a crash or a power loss) finds either the old file or the new one, never a part of one.
//
//     if (auto written = platform::writeFileDurably(path, bytes); !written) log(written.error().description());

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/SystemError.h"
#include "support/Result.h"

namespace platform {

struct WriteOptions {
    mode_t permissions = 0644;
    /// Tests only: called after the temporary file is written and flushed, before the rename.
    std::function<void()> beforeReplacing;
};

/// Writes the bytes to `path` as told above. A failure names the call ("open", "write", "fsync",
/// "rename") and the path, and leaves the old file (or none) in place.
support::Result<void, SystemError> writeFileDurably(const std::string& path, std::string_view bytes,
                                                    const WriteOptions& options = {});

}  // namespace platform
