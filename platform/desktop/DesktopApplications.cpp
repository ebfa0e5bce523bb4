/*
 * Keeps an index from desktop entry id to display name for the applications in a list of folders.
 * The constructor sets up inotify watches and then fills the index; each lookup takes the mutex,
 * drains the pending events and rebuilds the whole index if there were any. Folders are read in
 * order and the first entry that claims an id wins, so the user's folder overrides the system's.
 * Parsing is left to `readDesktopEntryKeys`, whose views last only as long as the file buffer.
 */
#include "platform/desktop/DesktopApplications.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <unordered_set>

#include "platform/UniqueFd.h"
#include "platform/desktop-entry/DesktopEntryText.h"

namespace platform {

namespace {

// The plain Name must be there even when a localized one is shown, since visibility is judged by
// it. An empty localized name falls back to the plain one.
std::optional<std::string> displayNameOf(const DesktopEntryKeys& entry) {
    if (!entry.isVisibleApplication()) return std::nullopt;
    return desktopEntryString(entry.localizedName.empty() ? entry.name : entry.localizedName);
}

// The size test comes first because the subtraction would wrap for a text shorter than the suffix.
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// The text of a regular file below a folder, up to 1 MiB; none when it cannot be read.
bool readEntry(int folder, const char* name, std::string& buffer) {
    // O_NONBLOCK keeps the open from waiting on a FIFO of that name; the file type is checked only
    // once it is open.
    UniqueFd fd(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) return false;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > (1 << 20)) return false;
    buffer.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < buffer.size()) {
        const auto got = ::read(fd.get(), buffer.data() + done, buffer.size() - done);
        if (got < 0) return false;
        // A file that shrank after fstat ends early, and the buffer is cut to what was read.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    buffer.resize(done);
    return true;
}

}  // namespace

std::optional<std::string> desktopEntryDisplayName(std::string_view text, const std::vector<std::string>& languages) {
    return displayNameOf(readDesktopEntryKeys(text, languages));
}

std::vector<std::string> localeKeys(std::string_view locale) {
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    std::string_view modifier;
    // The modifier stands last, so it is taken off before the encoding: "de_CH.UTF-8@euro" leaves
    // "@euro" and "de_CH", and gives "de_CH@euro", "de_CH", "de@euro", "de".
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at);
        locale = locale.substr(0, at);
    }
    if (const auto dot = locale.find('.'); dot != std::string_view::npos) locale = locale.substr(0, dot);
    std::string_view language = locale;
    std::string_view country;
    if (const auto underscore = locale.find('_'); underscore != std::string_view::npos) {
        language = locale.substr(0, underscore);
        country = locale.substr(underscore);
    }
    // Checked again because "C.UTF-8" becomes "C" only once its encoding is gone.
    if (language.empty() || language == "C" || language == "POSIX") return {};
    std::vector<std::string> keys;
    auto add = [&](std::string key) {
        for (const auto& k : keys)
            if (k == key) return;
        keys.push_back(std::move(key));
    };
    if (!country.empty() && !modifier.empty())
        add(std::string(language) + std::string(country) + std::string(modifier));
    if (!country.empty()) add(std::string(language) + std::string(country));
    if (!modifier.empty()) add(std::string(language) + std::string(modifier));
    add(std::string(language));
    return keys;
}

std::vector<std::string> DesktopApplications::folders() {
    std::vector<std::string> out;
    auto add = [&](const std::string& folder) {
        std::string path = folder + "/applications";
        for (const auto& f : out)
            if (f == path) return;
        out.push_back(std::move(path));
    };
    // The user's folder goes first, as `index` lets earlier folders win. A folder named twice
    // keeps its first place.
    if (const auto home = xdgDataHome()) add(*home);
    for (const auto& folder : xdgDataDirs()) add(folder);
    return out;
}

std::vector<std::string> DesktopApplications::languages() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first variable that is not empty decides, even if it is "C" and yields no languages;
        // later ones are then not consulted.
        if (value && *value) return localeKeys(value);
    }
    return {};
}

DesktopApplications::DesktopApplications(std::vector<std::string> folders, std::vector<std::string> languages)
    : folders_(std::move(folders)), languages_(std::move(languages)) {
    // Watches are placed before the first `index`, so a change made during the scan is still
    // queued and leads to a rebuild at the next lookup.
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ >= 0) {
        for (const auto& folder : folders_)
            ::inotify_add_watch(watch_, folder.c_str(),
                                IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    }
    index();
}

DesktopApplications::~DesktopApplications() {
    if (watch_ >= 0) ::close(watch_);
}

void DesktopApplications::index() {
    names_.clear();
    std::unordered_set<std::string> seen;
    std::string buffer;
    for (const auto& folder : folders_) {
        UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.valid()) continue;
        DIR* listing = ::fdopendir(fd.get());
        if (!listing) continue;
        // The listing owns the descriptor once fdopendir succeeds, so `fd` gives it up here;
        // otherwise it would be closed twice.
        const int folderFd = fd.release();
        while (const dirent* item = ::readdir(listing)) {
            const std::string_view name(item->d_name);
            // A file named just ".desktop" has 8 characters and would leave an empty id.
            if (!endsWith(name, ".desktop") || name.size() == 8) continue;
            // Some file systems report no type, and a link may lead anywhere; `readEntry` settles
            // both by checking the opened file.
            if (item->d_type != DT_REG && item->d_type != DT_LNK && item->d_type != DT_UNKNOWN) continue;
            std::string id(name.substr(0, name.size() - 8));
            if (seen.contains(id)) continue;  // an earlier folder has it
            // An unreadable file does not claim its id, so a later folder may still supply it.
            if (!readEntry(folderFd, item->d_name, buffer)) continue;
            // The views point into `buffer`, which the next `readEntry` overwrites; the name is
            // copied out before that.
            const auto entry = readDesktopEntryKeys(buffer, languages_);
            if (!entry.isApplication && !entry.hidden) continue;  // not an application: skipped
            // Claimed before the name is known: an application without a name also blocks the id
            // in later folders.
            seen.insert(id);
            // A hidden entry hides the same id in later folders too.
            if (auto display = displayNameOf(entry)) names_.emplace(std::move(id), std::move(*display));
        }
        ::closedir(listing);  // closes folderFd
    }
}

void DesktopApplications::refreshIfChanged() {
    if (watch_ < 0) return;
    // Large enough for an event with the longest file name, which read requires. The events
    // themselves are not examined; the loop only empties the queue, and the non-blocking read ends
    // it.
    alignas(inotify_event) char events[4096];
    bool changed = false;
    while (::read(watch_, events, sizeof events) > 0) changed = true;
    if (changed) index();
}

std::optional<std::string> DesktopApplications::displayName(std::string_view id) {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    const auto found = names_.find(std::string(id));
    if (found == names_.end()) return std::nullopt;
    // The copy is made while the lock is held, so a rebuild by another thread cannot affect the
    // result.
    return found->second;
}

std::size_t DesktopApplications::count() {
    std::lock_guard lock(mutex_);
    refreshIfChanged();
    return names_.size();
}

}  // namespace platform
