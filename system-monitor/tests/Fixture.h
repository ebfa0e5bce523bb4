#pragma once
// A temporary folder standing in for the machine's root: tests write the few /proc and /sys files
// a reader needs and point the reader at it.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/testing/TempFolder.h"

namespace system_monitor_tests {

class FixtureRoot : public support::testing::TempFolder {
public:
    FixtureRoot() : TempFolder("pardle-sysmon") {}

    /// Writes a file at a path like "/proc/stat", making its folders.
    void write(const std::string& relative, const std::string& contents) const {
        const std::filesystem::path file = path() + relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << contents;
    }
    void folder(const std::string& relative) const { std::filesystem::create_directories(path() + relative); }
    void link(const std::string& relative, const std::string& target) const {
        const std::filesystem::path file = path() + relative;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::remove(file);
        std::filesystem::create_symlink(target, file);
    }
    void remove(const std::string& relative) const { std::filesystem::remove_all(path() + relative); }
    /// An executable shell script.
    std::string script(const std::string& relative, const std::string& body) const {
        write(relative, "#!/bin/sh\n" + body + "\n");
        ::chmod((path() + relative).c_str(), 0755);
        return path() + relative;
    }
};

}  // namespace system_monitor_tests
