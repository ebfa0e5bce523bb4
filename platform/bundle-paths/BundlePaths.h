#pragma once
// Where a program's bundle and its resource folder are: a program in a bundle lies in
// "<bundle>/Contents/MacOS/", and the bundle's resources in "<bundle>/Contents/Resources". Paths
// only; reading the bundle's Info.plist is platform/bundle's.

#include <filesystem>
#include <optional>

namespace platform {

/// The bundle folder of an executable at the path, when it lies in "<bundle>/Contents/MacOS/";
/// empty otherwise.
std::filesystem::path bundlePathOfExecutable(const std::filesystem::path& executable);

/// The resource folder ("<bundle>/Contents/Resources") of the bundle an executable at the path lies
/// in, when it lies in "…/Contents/MacOS/"; none otherwise.
std::optional<std::filesystem::path> bundleResourcesOfExecutable(const std::filesystem::path& executable);

/// The running program's file (the link /proc/self/exe); none when it cannot be read.
std::optional<std::filesystem::path> runningExecutable();

/// The loaded file (the program or a shared library) holding the code at `address`, made canonical
/// where it can be; none when no loaded file holds it.
std::optional<std::filesystem::path> fileHoldingCode(const void* address);

}  // namespace platform
