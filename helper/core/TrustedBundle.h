#pragma once
// The application bundle as root may trust it: every folder from "/" down to it, and every file
// read from it, must belong to root and be closed to writing by group and others (a root-owned
// folder with the sticky bit, such as /tmp, counts as closed: nobody else can rename or remove
// root's entries in it). Folders are opened one at a time without following links, files are
// opened relative to their folder without following links and read whole into memory once, so
// nothing can be swapped between the check and the read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"
#include "support/Result.h"

namespace helper {

class TrustedFolder {
public:
    TrustedFolder() = default;

    /// The folder at an absolute path, when it and every folder above it can be trusted; else the
    /// reason ("<path>: not owned by root", "...: writable by others", a failed call).
    static support::Result<TrustedFolder, std::string> open(std::string_view absolutePath);

    /// A trusted sub-folder by relative path ("Contents/Resources").
    support::Result<TrustedFolder, std::string> folder(std::string_view relativePath) const;
    /// A trusted regular file's whole content (at most `limit` bytes).
    support::Result<std::string, std::string> read(std::string_view name, std::size_t limit = 16u << 20) const;
    /// Names of the entries (not "." or ".."), sorted by bytes.
    support::Result<std::vector<std::string>, std::string> names() const;
    /// Whether the folder holds an entry of that name (of any kind).
    bool contains(std::string_view name) const;

    const std::string& path() const { return path_; }

private:
    platform::UniqueFd fd_;
    std::string path_;
};

}  // namespace helper
