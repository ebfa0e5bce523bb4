#pragma once
// A small tmpfs volume of the test's own, mounted on a fresh temporary folder and unmounted when the
// test ends: a second volume with its own top folder, for Trash folders that live on the volume.
// Where mounting is not allowed, `mounted()` is false and the test skips.

#include <sys/mount.h>
#include <sys/stat.h>

#include <string>

#include "support/testing/TempFolder.h"

namespace platform::testing {

class ScratchVolume {
public:
    /// A tmpfs of a few MiB whose top folder has the given mode (1777: anyone may plant folders).
    explicit ScratchVolume(const std::string& mode = "1777", const std::string& size = "16m")
        : folder_("scratch-volume") {
        // Other users must reach the volume to plant anything on it.
        ::chmod(folder_.path().c_str(), 0755);
        path_ = folder_.path() + "/volume";
        ::mkdir(path_.c_str(), 0755);
        const std::string options = "size=" + size + ",mode=" + mode;
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~ScratchVolume() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    ScratchVolume(const ScratchVolume&) = delete;
    ScratchVolume& operator=(const ScratchVolume&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& path() const { return path_; }

private:
    support::testing::TempFolder folder_;
    std::string path_;
    bool mounted_ = false;
};

}  // namespace platform::testing
