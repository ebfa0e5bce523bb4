#pragma once
// A temporary folder standing in for the machine's root: tests write the few /proc and /sys files
// a reader needs and point the reader at it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace system_monitor_tests {

class FixtureRoot {
public:
    FixtureRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pardle-sysmon-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~FixtureRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FixtureRoot(const FixtureRoot&) = delete;
    FixtureRoot& operator=(const FixtureRoot&) = delete;

    const std::string& path() const { return path_; }

    /// Writes a file at a path like "/proc/stat", making its folders.
    void write(const std::string& relative, const std::string& contents) const {
        const std::filesystem::path file = path_ + relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << contents;
    }
    void folder(const std::string& relative) const { std::filesystem::create_directories(path_ + relative); }
    void link(const std::string& relative, const std::string& target) const {
        const std::filesystem::path file = path_ + relative;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::remove(file);
        std::filesystem::create_symlink(target, file);
    }
    void remove(const std::string& relative) const { std::filesystem::remove_all(path_ + relative); }
    /// An executable shell script.
    std::string script(const std::string& relative, const std::string& body) const {
        write(relative, "#!/bin/sh\n" + body + "\n");
        ::chmod((path_ + relative).c_str(), 0755);
        return path_ + relative;
    }

private:
    std::string path_;
};

}  // namespace system_monitor_tests
