#include "scanner/FullDiskAccessProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace scanner::FullDiskAccessProbe {

Status status(const std::string& home, const std::vector<std::string>& relativePaths) {
    for (const auto& relative : relativePaths) {
        std::string path = home + "/" + relative;
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return Status::granted;
        }
        if (errno == EPERM || errno == EACCES) return Status::denied;
    }
    return Status::unknown;
}

Status status(const std::string& home) {
    return status(home, std::vector<std::string>(probePaths.begin(), probePaths.end()));
}

PathSet protectedFolders(std::string_view home) {
    std::string base(home);
    if (!base.empty() && base.back() == '/') base.pop_back();
    PathSet result;
    for (const char* name : {"Desktop", "Documents", "Downloads", "Library/Mobile Documents", "Library/CloudStorage"})
        result.insert(base + "/" + name);
    return result;
}

}  // namespace scanner::FullDiskAccessProbe
