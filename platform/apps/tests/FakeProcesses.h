#pragma once
// A process folder laid out as /proc is, for the running-applications functions that take a
// process root: each process a folder with its "status" (the real user id), an "exe" link and its
// "environ". Nothing runs.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/testing/TempFolder.h"

namespace platform::testing {

inline void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

/// An Info.plist naming a bundle's identifier and its icon file.
inline std::string infoPlist(const std::string& identifier, const std::string& iconFile) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>" +
           identifier + "</string><key>CFBundleIconFile</key><string>" + iconFile + "</string></dict></plist>\n";
}

struct ProcessFolder {
    support::testing::TempFolder folder{"pardle-fake-processes"};
    std::filesystem::path proc = std::filesystem::path(folder.path()) / "proc";

    /// A process of `user` running `executable`, with the environment's lines as its variables.
    void add(int pid, uid_t user, const std::string& executable, const std::string& environment = {}) {
        const auto dir = proc / std::to_string(pid);
        write(dir / "status", "Name:\tx\nUid:\t" + std::to_string(user) + "\t" + std::to_string(user) + "\n");
        std::filesystem::create_symlink(executable, dir / "exe");
        std::string block = environment;
        for (auto& c : block)
            if (c == '\n') c = '\0';
        write(dir / "environ", block);
    }
    /// A path inside the folder.
    std::string path(const std::string& relative) const { return folder.path() + "/" + relative; }
};

}  // namespace platform::testing
