#pragma once
// The applications installed on the desktop, by their desktop-file id: "<id>.desktop" in the
// "applications" folders of XDG_DATA_HOME (else ~/.local/share) and XDG_DATA_DIRS (else
// /usr/local/share and /usr/share), the first folder holding an id winning. Desktop-file ids are
// reverse-DNS names like bundle identifiers, so "org.gnome.Calculator" finds that application and
// its display name (its Name, translated for the user's language when the entry has it).
//
// The index is read once and read again when a watched folder changes (inotify: a file added,
// removed, renamed or written); a look-up costs a hash look-up and one non-blocking read of the
// watch. Unreadable or malformed entries, hidden ones and those that are no application are skipped.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

/// The display name of a desktop entry's text: its Name for the first of `languages` that has one
/// (Name[de_CH], Name[de] …), else its plain Name. None unless the text has a "[Desktop Entry]"
/// group of Type=Application with a name that is not Hidden.
std::optional<std::string> desktopEntryDisplayName(std::string_view text, const std::vector<std::string>& languages);

/// The locale keys to try for a message locale such as "de_CH.UTF-8@euro", most specific first:
/// "de_CH@euro", "de_CH", "de@euro", "de". None for "C", "POSIX" or an empty value.
std::vector<std::string> localeKeys(std::string_view messagesLocale);

class DesktopApplications {
public:
    /// The applications folders of this user's environment, in the order they count.
    static std::vector<std::string> folders();
    /// The locale keys of LC_ALL, else LC_MESSAGES, else LANG.
    static std::vector<std::string> languages();

    /// Indexes the folders (missing ones are skipped) and watches those that exist.
    DesktopApplications(std::vector<std::string> folders, std::vector<std::string> languages);
    /// This user's applications.
    DesktopApplications() : DesktopApplications(folders(), languages()) {}
    ~DesktopApplications();
    DesktopApplications(const DesktopApplications&) = delete;
    DesktopApplications& operator=(const DesktopApplications&) = delete;

    /// The display name of the application with that id; none when no entry has it. Reads the
    /// folders again first when they changed since the last look.
    std::optional<std::string> displayName(std::string_view id);
    /// The number of applications indexed.
    std::size_t count();

private:
    void index();
    void refreshIfChanged();

    std::vector<std::string> folders_;
    std::vector<std::string> languages_;
    std::unordered_map<std::string, std::string> names_;
    int watch_ = -1;
    std::mutex mutex_;
};

}  // namespace platform
