/*
 * Writes and reads the journal file, one JSON object per line. append() prepares the folder,
 * encodes an entry and forces its line to the disk; read() decodes the file from start to end. The
 * static outstanding() and openIntents() replay entries in file order, so a later line can cancel
 * an earlier one. The state of an item is thus worked out from the lines each time and not stored
 * anywhere.
 */
#include "helper/core/MovedItems.h"

#include <array>
#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

#include "platform/ReadFile.h"
#include "platform/UniqueFd.h"
#include "platform/fsops/FileOps.h"
#include "support/Paths.h"

namespace helper {

namespace sj = support::json;
using Entry = MovedItems::Entry;
using Event = MovedItems::Event;

namespace {

// Used in both directions: to write an event's name and to find the event for a name read back. A
// new event needs its row here, or it would be written as "moved".
constexpr std::array<std::pair<Event, std::string_view>, 7> eventNames{{
    {Event::moved, "moved"},
    {Event::restored, "restored"},
    {Event::erased, "erased"},
    {Event::moving, "moving"},
    {Event::puttingBack, "puttingBack"},
    {Event::erasing, "erasing"},
    {Event::abandoned, "abandoned"},
}};

/// The journal's failed `step`, for the reason of the platform's error.
support::Result<void, MovedItems::RecordError> failure(const char* step, const platform::SystemError& error) {
    return support::unexpected(MovedItems::RecordError{{step, {}, error.code}});
}

/// Forces the folder's entries (a new name in it) to the disk.
void syncFolder(const std::string& path) {
    // A folder that can't be opened or synced is passed over: the sync guards against a crash, and
    // its failure doesn't undo the change already made.
    if (auto folder = platform::openFolderAt(platform::workingFolder, path.c_str()))
        (void)platform::syncToDisk(folder->get());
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
    // An empty optional leaves its key out, and from_json() reads a missing key back as empty.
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
    // An unknown event name makes the whole line fail to decode, and read() then skips it.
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
    return "systemCall(\"" + operation + "\", errno: " + std::to_string(code) + ")";
}

support::Result<void, MovedItems::RecordError> MovedItems::prepareFolder() const {
    if (auto made = platform::makeFolderAt(platform::workingFolder, folder_.c_str(), 0700)) {
        // For a folder directly under the root, the parent comes out empty, so "/" is synced in
        // its place.
        syncFolder(support::deletingLastPathComponent(folder_).empty() ? "/"
                                                                       : support::deletingLastPathComponent(folder_));
    } else if (!made.error().alreadyExists()) {
        return failure("mkdir", made.error());
    }
    auto status = platform::statusAt(platform::workingFolder, folder_.c_str());
    if (!status) return failure("lstat", status.error());
    // Checked for a new folder as well as for one that was already there, since an existing one
    // could belong to someone else or be writable by others. The refusal is reported as EPERM of
    // the "lstat" step.
    if (status->type != platform::ItemStatus::Type::directory || status->owner != platform::effectiveUser() ||
        status->isWritableByGroupOrOthers())
        return support::unexpected(RecordError{{"lstat", {}, EPERM}});
    return {};
}

support::Result<void, MovedItems::RecordError> MovedItems::append(const Entry& entry) const {
    // Callers' changes run side by side: one line is written at a time, so that the check of the
    // last line's end and the line itself go together.
    static std::mutex appending;
    // The mutex is static, so it is shared by every MovedItems object in the process, whichever
    // folder it uses. It doesn't hold back another process.
    std::lock_guard lock(appending);
    if (auto prepared = prepareFolder(); !prepared) return prepared;
    const std::string path = file();
    auto journal = platform::openForAppending(platform::workingFolder, path.c_str(), 0600);
    if (!journal) return failure("open", journal.error());
    std::string line;
    try {
        // An indent of -1 keeps the object on one line, which the format depends on. Strict
        // handling throws on text that isn't valid UTF-8, and that becomes the "encode" failure
        // instead of an altered line.
        line = sj::toJson(entry).dump(-1, ' ', false, sj::Json::error_handler_t::strict);
    } catch (const std::exception&) {
        return support::unexpected(RecordError{{"encode", {}, EINVAL}});
    }
    auto status = platform::statusOf(journal->get());
    if (!status) return failure("write", status.error());
    // A new file: its name reaches the disk with it.
    if (status->size == 0) syncFolder(folder_);
    // A last line cut short by a crash is ended first, so that it cannot swallow this one.
    line.push_back('\n');
    if (auto appended = platform::appendLine(journal->get(), line); !appended)
        return failure(appended.error().operation == "fsync" ? "fsync" : "write", appended.error());
    return {};
}

std::vector<Entry> MovedItems::read() const {
    std::vector<Entry> entries;
    const auto read = platform::readFile(
        file(), {.limit = SIZE_MAX, .overflow = platform::ReadOptions::Overflow::truncate, .followLinks = false});
    if (!read) return entries;
    const std::string& bytes = *read;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // A last line without its newline is still tried. For "A\n\nB" the loop decodes "A" at 0,
        // skips the empty line at 2 and decodes "B" at 3.
        if (end == std::string::npos) end = bytes.size();
        if (end > start) {
            auto decoded = sj::decode<Entry>(std::string_view(bytes).substr(start, end - start));
            if (decoded) entries.push_back(std::move(decoded).value());
        }
        start = end + 1;
    }
    return entries;
}

// Intent and "abandoned" lines change nothing here, so an item whose put back was begun and
// abandoned is still outstanding. A later "moved" line for the same Trash path replaces the
// earlier one.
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

// Any line that isn't an intent closes all intents before it with the same user and Trash path.
// For moving A, moving B, abandoned A, only moving B is returned.
std::vector<Entry> MovedItems::openIntents(const std::vector<Entry>& entries) {
    std::vector<std::pair<std::size_t, bool>> open;  // index, still open
    std::map<std::pair<std::uint32_t, std::string>, std::vector<std::size_t>> byKey;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto key = std::pair{entries[i].uid, entries[i].trashPath};
        if (isIntent(entries[i].event)) {
            // Holds positions in `open`, not in `entries`. Closed intents are flagged and not
            // removed, so these positions stay right and the file order is kept.
            byKey[key].push_back(open.size());
            open.emplace_back(i, true);
        } else if (auto found = byKey.find(key); found != byKey.end()) {
            for (auto index : found->second) open[index].second = false;
            // Forgetting the key lets a later intent on the same path start afresh, untouched by
            // this outcome.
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
