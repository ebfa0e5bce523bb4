/*
 * Gives the process a fresh temporary home with its XDG folders during static initialisation, and
 * deletes it again at exit.
 */
#include "app/testing/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>

namespace app::testing {
namespace {

struct PrivateHome {
    std::string path;
    PrivateHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pardle-app-home-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so the pattern then holds the real path.
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
        for (const char* folder : {".local/share", ".cache", ".config"})
            std::filesystem::create_directories(path + "/" + folder);
        ::setenv("HOME", path.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path + "/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (path + "/.cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
    }
    ~PrivateHome() {
        // A forked child that leaves through exit() destroys this static too; only the process
        // that made the folder may delete it.
        if (::getpid() != owner) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    pid_t owner = ::getpid();
};

PrivateHome& home() {
    static PrivateHome instance;
    return instance;
}

// Set up before main, so that nothing reads the real home.
const bool installed = (home(), true);

}  // namespace

const std::string& testHome() {
    return home().path;
}

}  // namespace app::testing
