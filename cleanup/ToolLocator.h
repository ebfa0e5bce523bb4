#pragma once
// Finds the executable of a developer tool by its bare name in an ordered list of folders, and
// builds the search path the tool then runs under. The process's own PATH is never consulted;
// nothing is cached, so every call looks at the file system again.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"
#include "support/Hash.h"

namespace cleanup {

/// A tool's executable ready to run: its path, and for "conda" the file that was checked, opened
/// (read-only, close-on-exec), to be run through this descriptor so that what was checked is what
/// runs; other tools run by path (no descriptor).
struct OpenedTool {
    std::string path;
    platform::UniqueFd file;
};

struct ToolLocator {
    std::vector<std::string> folders;  ///< absolute folder paths, searched in order

    /// The standard folders for a home folder (absolute, no trailing "/"): the package managers'
    /// and system folders and the user's tool folders, with the newest nvm Node.js bin folder
    /// inserted after the seven system and package-manager folders when one is installed. Folders
    /// that do not exist on this system are kept (they are simply passed over when searching).
    static ToolLocator standard(const std::string& home);

    /// The absolute path of the tool's executable, or none. A name holding "/" is never accepted.
    /// "conda" belongs to the environment being cleaned: its only candidate is
    /// "<parent of itemPath>/bin/conda", accepted only when it, the environment folder, its "bin"
    /// and its "conda-meta" folder are real entries (no link) owned by this user or root that group
    /// and others cannot write to. These checks are made on descriptors, each opened without
    /// following a link from the folder above it.
    std::optional<std::string> locate(std::string_view name, std::string_view itemPath) const;
    /// The same tool ready to run: for "conda" the descriptor of the very file that passed the checks.
    std::optional<OpenedTool> open(std::string_view name, std::string_view itemPath) const;

    /// The PATH value for running the executable: its own folder first (never for "conda"), then
    /// every existing folder of the list and of "/usr/bin", "/bin", "/usr/sbin", "/sbin", each once,
    /// joined with ":".
    std::string searchPath(std::string_view executable) const;

    /// The name of the newest version folder ("v22.3.0") among the names, by numeric version; the
    /// first listed wins a tie; none when no name begins with "v".
    static std::optional<std::string> newestNodeVersion(const std::vector<std::string>& names);

    friend bool operator==(const ToolLocator&, const ToolLocator&) = default;
};

}  // namespace cleanup

template <>
struct std::hash<cleanup::ToolLocator> {
    std::size_t operator()(const cleanup::ToolLocator& locator) const noexcept {
        return support::hashValues(locator.folders);
    }
};
