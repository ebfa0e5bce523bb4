#pragma once
// A private temporary folder for a test, removed with everything in it when the test ends, and
// small helpers to put files and fake tools (shell scripts) into it.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace support::testing {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "pardle-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~TempFolder() {
        // Tests may leave read-only folders behind; open them up so that removal cannot fail.
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    /// Writes a file (its folder must exist) with the given mode and returns its path.
    std::string write(const std::string& name, const std::string& content, mode_t mode = 0644) const {
        const auto target = file(name);
        std::ofstream(target, std::ios::binary | std::ios::trunc) << content;
        ::chmod(target.c_str(), mode);
        return target;
    }
    /// A fake tool: an executable shell script with the given body.
    std::string writeTool(const std::string& name, const std::string& body) const {
        return write(name, "#!/bin/sh\n" + body + "\n", 0755);
    }
    /// The names in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

}  // namespace support::testing
