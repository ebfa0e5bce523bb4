#pragma once
// User defaults: one property-list file per domain, "<domain>.plist" in the application's folder of
// settings, "$XDG_CONFIG_HOME/<app id>" (else ~/.config/<app id>), read by every program of the
// application that opens the domain. Values are typed; asking for a value
// of another type than the stored one reads as absent. A file that is missing, truncated, not a
// property list or not a dictionary reads as empty and is left as it is until a value is set, when
// it is kept beside as "<domain>.plist.bad" (the last damaged one); every change rewrites the file
// atomically (a temporary file, fsync, rename). Only a regular file of at most `readLimit` bytes
// (1 MiB, far more than a program's settings take, and read in a few milliseconds) is read, never
// through a link and never waiting on what is there (a pipe or a larger file reads as damaged); a
// property list nested deeper than the readers' limit is refused before it is parsed.
//
// A UserDefaults object reads the file when it is made (`reload` reads it again); setting a value
// reads the file afresh first, so that keys another program wrote meanwhile are kept.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SystemError.h"
#include "platform/plist/PropertyList.h"
#include "support/Result.h"

namespace platform {

/// The platform's error; its operation a phrase ("make the folder").
struct DefaultsError : SystemError {
    /// "couldn't <operation> <path>: <the system's message>"
    std::string description() const;
    friend bool operator==(const DefaultsError&, const DefaultsError&) = default;
};

class UserDefaults {
public:
    /// The largest file read, in bytes.
    static constexpr std::size_t readLimit = 1 << 20;

    /// The folder of an application's domains: "$XDG_CONFIG_HOME/<app id>" when that variable holds
    /// an absolute path, else "$HOME/.config/<app id>".
    static std::filesystem::path folder(std::string_view appIdentifier);
    /// The defaults of a domain in a folder (`folder(appIdentifier)` for the application's own);
    /// none for a name that cannot name a file (empty, "." or "..", or holding "/" or NUL).
    static std::optional<UserDefaults> suite(std::string_view domain, const std::filesystem::path& folder);

    const std::filesystem::path& path() const noexcept { return path_; }

    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<std::int64_t> integerValue(std::string_view key) const;
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<std::string> dataValue(std::string_view key) const;
    std::optional<PlistValue> object(std::string_view key) const;

    support::Result<void, DefaultsError> set(std::string_view key, PlistValue value);
    support::Result<void, DefaultsError> setBool(std::string_view key, bool value) {
        return set(key, PlistValue{value});
    }
    support::Result<void, DefaultsError> setData(std::string_view key, std::string bytes) {
        return set(key, PlistValue{PlistData{std::move(bytes)}});
    }
    /// Sets several values in one rewrite of the file.
    support::Result<void, DefaultsError> setAll(const PlistDictionary& values);
    support::Result<void, DefaultsError> remove(std::string_view key);

    /// Reads the file again.
    void reload();

private:
    explicit UserDefaults(std::filesystem::path path);
    support::Result<void, DefaultsError> write(const PlistDictionary& values);
    void keepDamaged() const;

    std::filesystem::path path_;
    PlistDictionary values_;
};

}  // namespace platform
