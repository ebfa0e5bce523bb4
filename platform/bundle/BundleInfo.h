#pragma once
// The facts a program's bundle states about it in "Contents/Info.plist": identifier, names,
// versions and the optional keys the build adds when they are configured. A value of another type
// than the one asked for reads as absent, as does every key of a file that is missing or is not a
// property-list dictionary.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bundle-paths/BundlePaths.h"
#include "platform/plist/PropertyList.h"

namespace platform {

class BundleInfo {
public:
    /// A bundle with no Info.plist: every key absent.
    BundleInfo() = default;
    /// The Info.plist at the path; empty (every key absent) when it cannot be read or parsed.
    static BundleInfo read(const std::filesystem::path& infoPlist, std::filesystem::path bundlePath = {});
    /// The Info.plist in these bytes; empty (every key absent) when they are no property-list
    /// dictionary.
    static BundleInfo fromBytes(std::string_view bytes, std::filesystem::path bundlePath = {});
    /// The bundle of the running program: the executable lies in "<bundle>/Contents/MacOS/", and
    /// the Info.plist in "<bundle>/Contents/". Read once; empty when the program is not in a bundle.
    static const BundleInfo& main();

    /// The bundle folder ("…/Pardle.app"), empty when the program is not in a bundle.
    const std::filesystem::path& bundlePath() const noexcept { return bundlePath_; }

    /// The value under the key when it is a string (a string holding U+0000 is not one).
    std::optional<std::string> string(std::string_view key) const;
    /// The value under the key, of whatever type.
    const PlistValue* object(std::string_view key) const;

    /// "CFBundleIdentifier" when it is a non-empty string.
    std::optional<std::string> identifier() const;
    /// The application's identifier, for a program that has no bundle to read it from.
    static constexpr const char* fallbackIdentifier = "org.pardle.Pardle";

    /// The identifier, or `fallbackIdentifier` when there is none.
    std::string identifierOrFallback() const;

private:
    PlistDictionary values_;
    std::filesystem::path bundlePath_;
};

}  // namespace platform
