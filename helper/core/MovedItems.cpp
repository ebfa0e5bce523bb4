#include "helper/core/MovedItems.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

#include "platform/UniqueFd.h"
#include "support/Paths.h"

namespace helper {

namespace sj = support::json;
using Entry = MovedItems::Entry;
using Event = MovedItems::Event;

namespace {

constexpr std::array<std::pair<Event, std::string_view>, 7> eventNames{{
    {Event::moved, "moved"},
    {Event::restored, "restored"},
    {Event::erased, "erased"},
    {Event::moving, "moving"},
    {Event::puttingBack, "puttingBack"},
    {Event::erasing, "erasing"},
    {Event::abandoned, "abandoned"},
}};

support::Result<void, MovedItems::RecordError> failure(const char* step, int error) {
    return support::unexpected(MovedItems::RecordError{step, error});
}

/// Forces the folder's entries (a new name in it) to the disk.
void syncFolder(const std::string& path) {
    platform::UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) (void)::fsync(folder.get());
}

}  // namespace

std::string_view toString(Event event) noexcept {
    for (const auto& [value, name] : eventNames)
        if (value == event) return name;
    return "moved";
}

std::optional<Event> movedItemsEventFromString(std::string_view text) noexcept {
    for (const auto& [value, name] : eventNames)
        if (name == text) return value;
    return std::nullopt;
}

void to_json(sj::Json& json, const Entry& entry) {
    json = sj::Json::object();
    json["date"] = support::formatISO8601(entry.date);
    json["event"] = std::string(toString(entry.event));
    if (entry.identity) json["identity"] = sj::toJson(*entry.identity);
    if (entry.owner) json["owner"] = *entry.owner;
    if (entry.parent) json["parent"] = sj::toJson(*entry.parent);
    sj::putPath(json, "path", entry.path);
    if (entry.ruleID) json["ruleID"] = *entry.ruleID;
    sj::putPath(json, "trashPath", entry.trashPath);
    json["uid"] = entry.uid;
}

void from_json(const sj::Json& json, Entry& entry) {
    const auto event = movedItemsEventFromString(sj::field<std::string>(json, "event"));
    if (!event) throw sj::DecodeError("event", "unknown event");
    entry.event = *event;
    entry.uid = sj::field<std::uint32_t>(json, "uid");
    entry.path = sj::readPath(json, "path");
    entry.trashPath = sj::readPath(json, "trashPath");
    const auto date = support::parseISO8601(sj::field<std::string>(json, "date"));
    if (!date) throw sj::DecodeError("date", "not an ISO-8601 date");
    entry.date = *date;
    entry.identity = sj::optionalField<cleanup::FileIdentity>(json, "identity");
    entry.ruleID = sj::optionalField<std::string>(json, "ruleID");
    entry.parent = sj::optionalField<cleanup::FileIdentity>(json, "parent");
    entry.owner = sj::optionalField<std::uint32_t>(json, "owner");
}

std::string MovedItems::RecordError::description() const {
    return "systemCall(\"" + step + "\", errno: " + std::to_string(error) + ")";
}

support::Result<void, MovedItems::RecordError> MovedItems::prepareFolder() const {
    if (::mkdir(folder_.c_str(), 0700) == 0) {
        syncFolder(support::deletingLastPathComponent(folder_).empty() ? "/"
                                                                       : support::deletingLastPathComponent(folder_));
    } else if (errno != EEXIST) {
        return failure("mkdir", errno);
    }
    struct stat status {};
    if (::lstat(folder_.c_str(), &status) != 0) return failure("lstat", errno);
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return failure("lstat", EPERM);
    return {};
}

support::Result<void, MovedItems::RecordError> MovedItems::append(const Entry& entry) const {
    // Callers' changes run side by side: one line is written at a time, so that the check of the
    // last line's end and the line itself go together.
    static std::mutex appending;
    std::lock_guard lock(appending);
    if (auto prepared = prepareFolder(); !prepared) return prepared;
    const std::string path = file();
    platform::UniqueFd journal(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!journal.valid()) return failure("open", errno);
    std::string line;
    try {
        line = sj::toJson(entry).dump(-1, ' ', false, sj::Json::error_handler_t::strict);
    } catch (const std::exception&) {
        return failure("encode", EINVAL);
    }
    struct stat status {};
    if (::fstat(journal.get(), &status) != 0) return failure("write", errno);
    if (status.st_size == 0) {
        // A new file: its name reaches the disk with it.
        syncFolder(folder_);
    } else {
        // A last line cut short by a crash is ended first, so that it cannot swallow this one.
        char last = '\n';
        if (::pread(journal.get(), &last, 1, status.st_size - 1) == 1 && last != '\n') line.insert(line.begin(), '\n');
    }
    line.push_back('\n');
    ssize_t written;
    do {
        written = ::write(journal.get(), line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) return failure("write", errno);
    if (static_cast<std::size_t>(written) != line.size()) return failure("write", EIO);
    if (::fsync(journal.get()) != 0) return failure("fsync", errno);
    return {};
}

std::vector<Entry> MovedItems::read() const {
    std::vector<Entry> entries;
    platform::UniqueFd journal(::open(file().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!journal.valid()) return entries;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(journal.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        if (end > start) {
            auto decoded = sj::decode<Entry>(std::string_view(bytes).substr(start, end - start));
            if (decoded) entries.push_back(std::move(decoded).value());
        }
        start = end + 1;
    }
    return entries;
}

std::map<std::string, Entry> MovedItems::outstanding(const std::vector<Entry>& entries, std::uint32_t uid) {
    std::map<std::string, Entry> items;
    for (const auto& entry : entries) {
        if (entry.uid != uid) continue;
        if (entry.event == Event::moved)
            items[entry.trashPath] = entry;
        else if (entry.event == Event::restored || entry.event == Event::erased)
            items.erase(entry.trashPath);
    }
    return items;
}

std::map<std::string, Entry> MovedItems::outstanding(std::uint32_t uid) const {
    return outstanding(read(), uid);
}

std::vector<Entry> MovedItems::openIntents(const std::vector<Entry>& entries) {
    std::vector<std::pair<std::size_t, bool>> open;  // index, still open
    std::map<std::pair<std::uint32_t, std::string>, std::vector<std::size_t>> byKey;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto key = std::pair{entries[i].uid, entries[i].trashPath};
        if (isIntent(entries[i].event)) {
            byKey[key].push_back(open.size());
            open.emplace_back(i, true);
        } else if (auto found = byKey.find(key); found != byKey.end()) {
            for (auto index : found->second) open[index].second = false;
            byKey.erase(found);
        }
    }
    std::vector<Entry> result;
    for (const auto& [index, isOpen] : open)
        if (isOpen) result.push_back(entries[index]);
    return result;
}

std::vector<Entry> MovedItems::openIntents() const {
    return openIntents(read());
}

}  // namespace helper
