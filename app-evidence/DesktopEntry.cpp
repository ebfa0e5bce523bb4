/*
 * Reads local key files through platform::readFile with link following off, dropping the error for
 * desktop entries and keeping it for small files.
 */
#include "app-evidence/DesktopEntry.h"

#include "platform/ReadFile.h"

namespace app_evidence {

support::Result<std::string, platform::SystemError> readSmallFile(const std::string& path, std::size_t limit) {
    // With truncate, a file longer than the limit still succeeds and yields its first bytes.
    return platform::readFile(path, {.limit = limit,
                                     .overflow = platform::ReadOptions::Overflow::truncate,
                                     .followLinks = false,
                                     .regularOnly = true});
}

std::optional<platform::DesktopEntryFile> readDesktopEntry(const std::string& path) {
    auto bytes = platform::readFile(path, {.limit = desktopEntryReadLimit, .followLinks = false, .regularOnly = true});
    if (!bytes) return std::nullopt;
    return platform::DesktopEntryFile::read(*bytes);
}

}  // namespace app_evidence
