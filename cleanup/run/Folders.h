#pragma once
// Making a folder and the folders above it, for the journal store and the Trash mover.

#include <string>

namespace cleanup {

/// Makes `path` and every missing folder above it (mode 0777 less the umask). Returns 0 when the
/// path is a folder afterwards, else the errno that stopped it (ENOTDIR: something else is there;
/// ENOENT for an empty path).
int makeFolders(const std::string& path);

}  // namespace cleanup
