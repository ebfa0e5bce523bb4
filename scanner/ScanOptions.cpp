/*
 * Turns scan settings and failures into values to act on: a worker count, an issue reason, a
 * message. The rest decides which folders are not entered: the firmlink list is read once and
 * split into path pairs, a policy is built from such pairs and its root, and listed entries or a
 * rescan root are then tested against it. Those path tests are exact string lookups, so a path
 * must be spelled as the sets spell it.
 */
#include "scanner/ScanOptions.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/ProcessResources.h"
#include "support/Translation.h"
#include "support/Unicode.h"

namespace scanner {

using Reason = node_model::ScanIssue::Reason;

int ScanOptions::defaultThreadCount(int processors) {
    return std::clamp(processors, 2, 16);
}
int ScanOptions::defaultThreadCount() {
    return defaultThreadCount(platform::activeProcessorCount());
}

int ScanOptions::effectiveThreadCount() const {
    // An explicit count is not held to the default's range of 2 to 16: 1 stays 1, 0 becomes 1 and
    // 100 becomes 64.
    if (!threadCount) return defaultThreadCount();
    return std::clamp(*threadCount, 1, maximumThreadCount);
}

bool ScanError::permissionDenied() const noexcept {
    // The case is tested as well because `error` carries a failed call only for `cannotOpen`.
    return kind == Case::cannotOpen && error.isPermissionDenied();
}

Reason unopenedFolderReason(const platform::SystemError& error) noexcept {
    if (error.code == EXDEV) return Reason::mountPoint;
    if (error.isPermissionDenied()) return Reason::permissionDenied;
    if (error.code == ENOENT) return Reason::hiddenOrRemoved;
    return Reason::readError;
}

namespace {

/// The error's text: in English, or translated.
std::string worded(const ScanError& error, bool translates) {
    const auto filled = [translates](const char* english, const auto&... arguments) {
        const std::string pattern = translates ? support::translated("Scanner", english) : std::string(english);
        return support::Message(pattern, english)(arguments...);
    };
    switch (error.kind) {
        case ScanError::Case::cannotOpen:
            return filled(PARDLE_TR_NOOP("Scanner", "Couldn't open {0}: {1}."), error.path,
                          platform::errnoText(error.error.code));
        case ScanError::Case::notADirectory:
            return filled(PARDLE_TR_NOOP("Scanner", "{0} isn't a folder."), error.path);
        case ScanError::Case::networkVolume:
            return filled(PARDLE_TR_NOOP("Scanner", "{0} is on a network volume. Network scans are off by default."),
                          error.path);
        case ScanError::Case::cancelled:
            return filled(PARDLE_TR_NOOP("Scanner", "The scan was cancelled."));
    }
    return {};
}

}  // namespace

std::string ScanError::message() const {
    return worded(*this, false);
}

std::string ScanError::shownMessage() const {
    return worded(*this, true);
}

namespace {

// Splits at every line break the text may use: LF, CR, CRLF, VT, FF, U+0085, U+2028, U+2029.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0, i = 0;
    // Ends a piece at `end` and resumes at `next`, past the whole break. In "a\r\nb" the CR at
    // index 1 calls cut(1, 3), so CRLF gives "a" and "b" with no empty piece between them.
    auto cut = [&](std::size_t end, std::size_t next) {
        out.push_back(text.substr(start, end - start));
        start = i = next;
    };
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\v' || c == '\f') {
            cut(i, i + 1);
        } else if (c == '\r') {
            cut(i, (i + 1 < text.size() && text[i + 1] == '\n') ? i + 2 : i + 1);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            cut(i, i + 2);
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            cut(i, i + 3);
        } else {
            ++i;
        }
    }
    // The rest is added even when it is empty, so a text that ends in a break yields a last empty
    // piece, which `parse` skips.
    out.push_back(text.substr(start));
    return out;
}

}  // namespace

std::vector<Firmlink> Firmlink::parse(std::string_view text) {
    std::vector<Firmlink> result;
    for (std::string_view line : lines(text)) {
        if (line.empty()) continue;
        std::vector<std::string_view> fields;
        std::size_t start = 0;
        // The step past the end closes the last field as a tab would. Empty fields are dropped, so
        // `front()` below has a character to read, and a line with one field or three is left out.
        for (std::size_t i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == '\t') {
                if (i > start) fields.push_back(line.substr(start, i - start));
                start = i + 1;
            }
        }
        if (fields.size() == 2 && fields[0].front() == '/')
            result.push_back(Firmlink{std::string(fields[0]), std::string(fields[1])});
    }
    return result;
}

const std::vector<Firmlink>& Firmlink::loadAll() {
    // The first call's result is kept, failures included: a list that could not be opened, or is
    // not valid UTF-8, stays empty until the process ends.
    static const std::vector<Firmlink> all = [] {
        std::ifstream in("/usr/share/firmlinks", std::ios::binary);
        if (!in) return std::vector<Firmlink>{};
        std::ostringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        if (!support::isValidUTF8(s)) return std::vector<Firmlink>{};
        return parse(s);
    }();
    return all;
}

ScanPolicy::ScanPolicy(std::string_view policyRoot, const std::vector<Firmlink>& firmlinks, PathSet skipped)
    : skippedFolders(std::move(skipped)) {
    // Only a policy for "/" fills these sets, since such a scan can meet a folder both by its
    // system path and below the data volume. A data path "Users" marks
    // "/System/Volumes/Data/Users" as the duplicate, while the data volume itself is entered
    // despite being a mount point.
    if (policyRoot == "/") {
        for (const auto& f : firmlinks) firmlinkDuplicates.insert("/System/Volumes/Data/" + f.dataVolumePath);
        enteredMountPoints.insert("/System/Volumes/Data");
    }
}

const std::array<std::string_view, 3>& ScanPolicy::managedFolderNames() {
    static const std::array<std::string_view, 3> names{".Spotlight-V100", ".fseventsd", ".DocumentRevisions-V100"};
    return names;
}

bool ScanPolicy::isManagedFolderName(std::string_view name) {
    // This quick exit relies on every managed name starting with a dot; a name added to the list
    // without one would never match.
    if (name.empty() || name.front() != '.') return false;
    const auto& names = managedFolderNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The first reason that applies wins, so an entry with an error is a read error whatever its path.
// A mount point in `enteredMountPoints` still goes through the later tests.
std::optional<Reason> ScanPolicy::skipReason(const DirectoryReader::Entry& entry, const std::string& path) const {
    if (entry.error != 0) return Reason::readError;
    if (entry.mountStatus != 0 && !enteredMountPoints.contains(path)) return Reason::mountPoint;
    if (!firmlinkDuplicates.empty() && firmlinkDuplicates.contains(path)) return Reason::firmlinkDuplicate;
    if (!skippedFolders.empty() && skippedFolders.contains(path)) return Reason::needsPermission;
    if (isManagedFolderName(entry.name)) return Reason::managedByMacOS;
    return std::nullopt;
}

std::optional<Reason> ScanPolicy::rootSkipReason(std::string_view rootPath) const {
    std::string path(rootPath);
    if (firmlinkDuplicates.contains(path)) return Reason::firmlinkDuplicate;
    if (skippedFolders.contains(path)) return Reason::needsPermission;
    std::string_view last;
    std::size_t start = 0;
    // Finds the last component that is not empty, so a trailing slash does not hide the name:
    // "/a/.fseventsd/" gives ".fseventsd". For "/" it stays empty and no name is tested.
    for (std::size_t i = 0; i <= rootPath.size(); ++i) {
        if (i == rootPath.size() || rootPath[i] == '/') {
            if (i > start) last = rootPath.substr(start, i - start);
            start = i + 1;
        }
    }
    if (!last.empty() && isManagedFolderName(last)) return Reason::managedByMacOS;
    return std::nullopt;
}

bool fileSystemClones(std::string_view fileSystemType) noexcept {
    return fileSystemType == "apfs" || fileSystemType == "xfs" || fileSystemType == "btrfs";
}

}  // namespace scanner
