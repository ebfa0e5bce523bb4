/*
 * Keeps a domain's settings in memory as a copy of one property-list file, and makes each change
 * by way of that file. The getters answer from values_ alone, so another program's change shows
 * only after a reload, a set or a remove. Setting and removing start from a fresh read, alter that
 * dictionary, write it out whole and take it over as values_ once the write has succeeded. A
 * failed write leaves values_ as it was.
 */
#include "platform/defaults/UserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/PrivateFiles.h"
#include "platform/ReadFile.h"
#include "platform/WriteFile.h"

namespace platform {

namespace {

// The values are empty whenever damaged is set, so a change made on top of them starts from
// nothing.
struct ReadDictionary {
    PlistDictionary values;
    /// Something is there that gave no dictionary: it is kept beside before it is replaced.
    bool damaged = false;
};

// Never waits on what is there (a pipe, a device) and never follows a link: only a regular file of
// at most the read limit is read.
ReadDictionary readFileDictionary(const std::filesystem::path& path) {
    auto bytes = readFile(path.string(), {.limit = UserDefaults::readLimit, .followLinks = false, .regularOnly = true});
    // A missing file is the ordinary state before the first set, not damage. Another failure, such
    // as meeting a link, a pipe or a file past the limit, counts as damage.
    if (!bytes) return {{}, bytes.error().code != ENOENT};
    // A file of no bytes is not damaged: it holds nothing worth keeping beside.
    if (bytes->empty()) return {};
    auto value = parsePropertyList(*bytes);
    if (!value || !value->dictionary()) return {{}, true};
    return {std::move(*value->dictionary()), false};
}

PlistDictionary readDictionary(const std::filesystem::path& path) {
    return readFileDictionary(path).values;
}

// The name becomes a single path component: a slash would lead into another folder, and a NUL
// would cut the name short in system calls.
bool isValidDomain(std::string_view domain) {
    return !domain.empty() && domain != "." && domain != ".." && domain.find('/') == std::string_view::npos &&
           domain.find('\0') == std::string_view::npos;
}

}  // namespace

std::string DefaultsError::description() const {
    return "couldn't " + operation + " " + path + ": " + errnoText(code);
}

std::filesystem::path UserDefaults::folder(std::string_view appIdentifier) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // A relative value is passed over, as it would make the folder depend on the working
    // directory.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // With HOME unset or relative the base is "/.config", so the result is still an absolute
        // path.
        base = std::filesystem::path(home && home[0] == '/' ? home : "/") / ".config";
    }
    return base / std::string(appIdentifier);
}

// path_ is declared before values_ in the class and so is built first; with the members swapped,
// the read would use a path not yet made.
UserDefaults::UserDefaults(std::filesystem::path path) : path_(std::move(path)), values_(readDictionary(path_)) {}

std::optional<UserDefaults> UserDefaults::suite(std::string_view domain, const std::filesystem::path& where) {
    if (!isValidDomain(domain)) return std::nullopt;
    return UserDefaults(where / (std::string(domain) + ".plist"));
}

void UserDefaults::reload() {
    values_ = readDictionary(path_);
}

std::optional<PlistValue> UserDefaults::object(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<bool> UserDefaults::boolValue(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.boolean()) return std::nullopt;
    return *it->second.boolean();
}

std::optional<std::int64_t> UserDefaults::integerValue(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.integer()) return std::nullopt;
    return *it->second.integer();
}

std::optional<double> UserDefaults::doubleValue(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (it->second.real()) return *it->second.real();
    // A stored integer also answers as a double, 3 as 3.0. integerValue does not convert the other
    // way, so a stored 0.5 is absent there.
    if (it->second.integer()) return static_cast<double>(*it->second.integer());
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringValue(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.string()) return std::nullopt;
    return *it->second.string();
}

std::optional<std::string> UserDefaults::dataValue(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.data()) return std::nullopt;
    return it->second.data()->bytes;
}

support::Result<void, DefaultsError> UserDefaults::set(std::string_view key, PlistValue value) {
    PlistDictionary one;
    one.insert_or_assign(std::string(key), std::move(value));
    return setAll(one);
}

support::Result<void, DefaultsError> UserDefaults::setAll(const PlistDictionary& changes) {
    auto read = readFileDictionary(path_);
    PlistDictionary values = std::move(read.values);
    // Values the file holds already need no rewrite (a setter called again with its value costs
    // a read, not a synchronised write).
    const bool unchanged = std::all_of(changes.begin(), changes.end(), [&](const auto& change) {
        auto stored = values.find(change.first);
        return stored != values.end() && stored->second == change.second;
    });
    // Empty changes end here too. values_ still takes the fresh read, so keys from another program
    // become visible without a write.
    if (unchanged) {
        values_ = std::move(values);
        return {};
    }
    // Laid over the fresh values: a file of {a: 1, b: 2} with the change {b: 3} becomes {a: 1, b:
    // 3}.
    for (const auto& [key, value] : changes) values.insert_or_assign(key, value);
    // Must come before the write, which puts the new file at the same path and would leave nothing
    // to keep.
    if (read.damaged) keepDamaged();
    auto written = write(values);
    if (written) values_ = std::move(values);
    return written;
}

support::Result<void, DefaultsError> UserDefaults::remove(std::string_view key) {
    // A damaged file reads as empty here, so the key is not found and the file stays where it is.
    PlistDictionary values = readDictionary(path_);
    auto it = values.find(key);
    if (it == values.end()) {
        values_ = std::move(values);
        return {};
    }
    values.erase(it);
    auto written = write(values);
    if (written) values_ = std::move(values);
    return written;
}

// Renames instead of copying, so a pipe or an oversized file is kept without being read, and an
// earlier ".bad" file gives way to it. The result is ignored: a failed rename does not stop the
// change.
void UserDefaults::keepDamaged() const {
    std::filesystem::path kept = path_;
    kept += ".bad";
    (void)::rename(path_.c_str(), kept.c_str());
}

support::Result<void, DefaultsError> UserDefaults::write(const PlistDictionary& values) {
    // The folder need not exist when a domain is opened; it is made at the first write.
    const auto parent = path_.parent_path();
    if (auto made = makePrivateFolders(parent.string()); !made)
        return support::unexpected(DefaultsError{{"make the folder", parent.string(), made.error().code}});
    if (auto written = replaceFile(path_.string(), xmlPropertyList(PlistValue{values}),
                                   {.permissions = privateFileMode, .calls = nullptr, .beforeReplacing = {}});
        !written) {
        // Told in the words of the defaults: the temporary file, its contents, the replacing, then
        // making the replacement last.
        const auto& error = written.error();
        // The failed step is recognised by the operation text replaceFile reports, so new wording
        // there would drop a case to the plain "write" below.
        if (error.operation == "open") {
            return support::unexpected(DefaultsError{{"make a temporary file beside", path_.string(), error.code}});
        }
        if (error.operation == "rename") return support::unexpected(DefaultsError{{"replace", error.path, error.code}});
        if (error.operation == "open folder" || error.operation == "fsync folder")
            return support::unexpected(DefaultsError{{"make lasting the new", path_.string(), error.code}});
        return support::unexpected(DefaultsError{{"write", error.path, error.code}});
    }
    return {};
}

}  // namespace platform
