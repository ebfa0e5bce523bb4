#pragma once
// The helper's journal of what it moved into users' Trash folders ("moved.jsonl" in a root-only
// folder): the only memory it keeps between requests, so that put back and erasing touch exactly
// what it moved for the asking user and nothing else.
//
// One JSON object per line (keys in byte order, "/" unescaped, dates ISO-8601 UTC in whole
// seconds), appended with one write and forced to the disk. Beside the "moved", "restored" and
// "erased" lines, every change writes an intent line first ("moving", "puttingBack", "erasing"),
// closed by the line of its outcome or by "abandoned" when nothing changed; intents left open by a
// helper that died are settled at its next start (PrivilegedTrash.h). A line that lost its end in
// a crash never swallows the next: an append first ends it. The folder and a new file are synced
// into their parent folders.
//
// Identities carry device and inode, and where known the object's kind and birth time; `owner`
// holds the object's owner: a new object that reuses an inode is not the recorded one.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/values/FileIdentity.h"
#include "platform/SystemError.h"
#include "support/Date.h"
#include "support/Json.h"
#include "support/Result.h"

namespace helper {

class MovedItems {
public:
    enum class Event { moved, restored, erased, moving, puttingBack, erasing, abandoned };

    struct Entry {
        Event event = Event::moved;
        std::uint32_t uid = 0;
        std::string path;       ///< where the item was before it went to the Trash
        std::string trashPath;  ///< where it was put in the Trash
        std::optional<cleanup::FileIdentity> identity;
        std::optional<std::string> ruleID;
        support::Date date;
        std::optional<cleanup::FileIdentity> parent;  ///< the folder that held the item
        std::optional<std::uint32_t> owner;           ///< the item's owner when it was moved
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    /// A failed step of the journal: "mkdir", "lstat", "open", "encode", "write", "fsync".
    /// The platform's error, its operation the step, its path empty.
    struct RecordError : platform::SystemError {
        /// systemCall("write", errno: 28)
        std::string description() const;
        friend bool operator==(const RecordError&, const RecordError&) = default;
    };

    explicit MovedItems(std::string folder) : folder_(std::move(folder)) {}
    const std::string& folder() const noexcept { return folder_; }
    std::string file() const { return folder_ + "/moved.jsonl"; }

    /// Makes the folder (mode 0700, last component only) and accepts it only when it is a real
    /// folder of the effective user that neither group nor others may write to.
    support::Result<void, RecordError> prepareFolder() const;
    /// Appends one line (file mode 0600, never through a link) and forces it to the disk.
    support::Result<void, RecordError> append(const Entry& entry) const;
    /// Every line that decodes, in file order; an unreadable file reads as none.
    std::vector<Entry> read() const;
    /// By Trash path, the "moved" lines of the user that no later line restored or erased.
    std::map<std::string, Entry> outstanding(std::uint32_t uid) const;
    static std::map<std::string, Entry> outstanding(const std::vector<Entry>& entries, std::uint32_t uid);
    /// The intent lines that no later line of the same user and Trash path closed, in file order.
    std::vector<Entry> openIntents() const;
    static std::vector<Entry> openIntents(const std::vector<Entry>& entries);

    static bool isIntent(Event event) {
        return event == Event::moving || event == Event::puttingBack || event == Event::erasing;
    }

private:
    std::string folder_;
};

std::string_view toString(MovedItems::Event event) noexcept;
std::optional<MovedItems::Event> movedItemsEventFromString(std::string_view text) noexcept;

/// One line's object: keys date, event, identity, owner, parent, path, ruleID, trashPath, uid; a path
/// that is not valid UTF-8 also has "pathBase64" or "trashPathBase64", its exact bytes.
void to_json(support::json::Json& json, const MovedItems::Entry& entry);
void from_json(const support::json::Json& json, MovedItems::Entry& entry);

}  // namespace helper
