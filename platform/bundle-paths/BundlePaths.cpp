/*
 * Works out a program's bundle folder and resource folder from the shape of its path alone, and
 * asks the system for the running program's file and for the loaded file behind an address.
 */
#include "platform/bundle-paths/BundlePaths.h"

#include <dlfcn.h>

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

/// "<bundle>/Contents" of an executable in "<bundle>/Contents/MacOS/".
std::optional<fs::path> contentsFolderOf(const fs::path& executable) {
    const auto macOSFolder = executable.parent_path();
    auto contents = macOSFolder.parent_path();
    // Both folder names must match exactly, case included. "/opt/A.app/Contents/MacOS/A" gives
    // "/opt/A.app/Contents", while "/opt/Contents/A" gives none.
    if (macOSFolder.filename() != "MacOS" || contents.filename() != "Contents") return std::nullopt;
    return contents;
}

}  // namespace

fs::path bundlePathOfExecutable(const fs::path& executable) {
    auto contents = contentsFolderOf(executable);
    return contents ? contents->parent_path() : fs::path();
}

std::optional<fs::path> bundleResourcesOfExecutable(const fs::path& executable) {
    auto contents = contentsFolderOf(executable);
    if (!contents) return std::nullopt;
    return *contents / "Resources";
}

std::optional<fs::path> runningExecutable() {
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return executable;
}

std::optional<fs::path> fileHoldingCode(const void* address) {
    Dl_info info{};
    // dladdr differs from most C calls in that 0 means failure.
    if (::dladdr(address, &info) == 0 || !info.dli_fname) return std::nullopt;
    std::error_code error;
    fs::path file = fs::weakly_canonical(info.dli_fname, error);
    // A name that cannot be resolved is still returned as the loader knows it.
    if (error) return fs::path(info.dli_fname);
    return file;
}

}  // namespace platform
