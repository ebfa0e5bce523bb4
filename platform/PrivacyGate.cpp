/*
 * Reports the gate as absent and judges a folder by really opening it, with errno read before
 * another call can change it.
 */
#include "platform/PrivacyGate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/UniqueFd.h"

namespace platform {

bool hasPrivacyGate() {
    return false;
}

FolderProbe probeFolder(const std::string& path) {
    const UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) return FolderProbe::opened;
    if (errno == EPERM || errno == EACCES) return FolderProbe::refused;
    return FolderProbe::inconclusive;
}

}  // namespace platform
