/*
 * Tries folders of a home in turn until one gives a definite answer about access, and builds the
 * set of protected paths that a scan can be told to skip.
 */
#include "scanner/FullDiskAccessProbe.h"

#include "platform/PrivacyGate.h"

namespace scanner::FullDiskAccessProbe {

Status probe(const std::string& home, const std::vector<std::string>& relativePaths) {
    for (const auto& relative : relativePaths) {
        switch (platform::probeFolder(home + "/" + relative)) {
            case platform::FolderProbe::opened:
                return Status::granted;
            case platform::FolderProbe::refused:
                return Status::denied;
            // Leaves only the switch, so the next path is tried; if no path settles it, or the
            // list is empty, the answer is unknown.
            case platform::FolderProbe::inconclusive:
                break;
        }
    }
    return Status::unknown;
}

Status status(const std::string& home, const std::vector<std::string>& relativePaths) {
    if (!platform::hasPrivacyGate()) return Status::granted;
    return probe(home, relativePaths);
}

Status status(const std::string& home) {
    return status(home, std::vector<std::string>(probePaths.begin(), probePaths.end()));
}

PathSet protectedFolders(std::string_view home) {
    std::string base(home);
    // Path sets match exact strings, so one trailing slash is dropped: "/Users/a/" gives
    // "/Users/a/Desktop", not "/Users/a//Desktop".
    if (!base.empty() && base.back() == '/') base.pop_back();
    PathSet result;
    for (const char* name : {"Desktop", "Documents", "Downloads", "Library/Mobile Documents", "Library/CloudStorage"})
        result.insert(base + "/" + name);
    return result;
}

}  // namespace scanner::FullDiskAccessProbe
