#pragma once
// When a file was last opened, as the desktop records it: the "visited" date of the file's bookmark
// in "$XDG_DATA_HOME/recently-used.xbel". A file's access time is never used (under relatime it says
// nothing). The record is read once and again whenever it changes; a record larger than 16 MiB, or
// one that cannot be read, gives no dates.

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "support/Date.h"

namespace platform {

class RecentlyUsed {
public:
    static constexpr std::size_t sizeLimit = 16 * 1024 * 1024;

    /// Reads the record at `recordPath` (not yet: on the first question).
    explicit RecentlyUsed(std::string recordPath);

    /// "$XDG_DATA_HOME/recently-used.xbel", or "~/.local/share/recently-used.xbel" without it.
    static std::string defaultRecordPath();

    /// The newest "visited" date of a bookmark whose file URI names exactly `path` (compared as
    /// bytes after percent-decoding); none without one. Safe to call from any thread.
    std::optional<support::Date> lastOpened(const std::string& path);

    /// The bookmarks of a record's text: path bytes → newest visited date. Bookmarks that are not
    /// local files, or have no readable visited date, are left out; text that is not well-formed
    /// keeps what was read before the fault.
    static std::unordered_map<std::string, support::Date> parse(const std::string& text);

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::int64_t changeSeconds = 0;
        long changeNanoseconds = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    void refreshLocked();

    std::mutex mutex_;
    std::string recordPath_;
    std::optional<Stamp> stamp_;
    std::unordered_map<std::string, support::Date> visited_;
};

}  // namespace platform
