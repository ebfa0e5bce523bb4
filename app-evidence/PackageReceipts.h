#pragma once
// Installer package receipts, asked of the system's receipt tool ("pkgutil"): which packages own a
// path, and which files a package installed on the startup volume. Every failure (no tool, an
// unknown package, a non-zero exit) gives an empty answer; nothing is cached or logged.
//
// The tool runs from an absolute path, never looked up in PATH, with its arguments as separate
// arguments (no shell), no standard input, a fixed minimal environment, standard error discarded
// and standard output captured up to 16 MiB (a run that writes more fails). The calls block: run
// them off the main thread; a stop request ends a running tool.

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace app_evidence {

class PackageReceipts {
public:
    static constexpr const char* defaultExecutable = "/usr/sbin/pkgutil";
    static constexpr std::size_t outputLimit = 16 * 1024 * 1024;

    explicit PackageReceipts(std::string executable = defaultExecutable) : executable_(std::move(executable)) {}

    /// The identifiers of the packages that own the path, in the tool's order, duplicates kept.
    std::vector<std::string> packagesOwning(const std::string& path, std::stop_token stop = {}) const;
    /// The absolute paths of the files the package installed on the startup volume.
    std::vector<std::string> info(const std::string& packageID, std::stop_token stop = {}) const;

    /// Non-empty, at most 255 bytes, not beginning with "-", and only ASCII letters, digits, ".",
    /// "_", "-" and "+".
    static bool isValidID(std::string_view identifier);
    /// The value of a "key: value" line whose key is exactly `key` (spaces and tabs around the value trimmed).
    static std::optional<std::string> fieldValue(std::string_view line, std::string_view key);

    const std::string& executable() const noexcept { return executable_; }

private:
    std::optional<std::string> run(const std::vector<std::string>& arguments, std::stop_token stop) const;

    std::string executable_;
};

}  // namespace app_evidence
