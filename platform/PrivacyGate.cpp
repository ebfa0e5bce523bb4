#include "platform/PrivacyGate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool hasPrivacyGate() {
    return false;
}

FolderProbe probeFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return FolderProbe::opened;
    }
    if (errno == EPERM || errno == EACCES) return FolderProbe::refused;
    return FolderProbe::inconclusive;
}

}  // namespace platform
