#pragma once
// Desktop entries (".desktop" files, and the files of the same key-file form: Flatpak metadata,
// systemd units) as text, read one way for every caller: the groups and keys of a file, the keys of
// the "[Desktop Entry]" group that the application indexes read, the escapes of string values, and
// the XDG data folders whose "applications" folders hold the entries.
//
// The rules of the one reader (the freedesktop key-file form, read leniently):
// - A line is blank, a comment ("#" first), a group header ("[Group]") or a key line
//   ("Key=Value"); blanks (spaces, tabs, the CR of a CR LF break) around the line, the key and the
//   value are dropped. Locale keys ("Name[de_CH]") are keys of their own, looked up by the language
//   lists of their callers.
// - A repeated key: the key files of a desktop must not repeat a key; when one does, the LAST line
//   of the key counts (as the desktop's own reader, GLib, takes it), an empty value included. A
//   group written twice continues the first.
// - A bad line: a line that is none of the above (no "=", an empty key), holds a NUL byte or is
//   not UTF-8, is skipped and the rest of the file read. A bad group header ("[Group" without its
//   bracket, or a header that is not UTF-8) opens no group: the key lines under it belong to no group
//   and are skipped up to the next good header, so that they never land in the group above. Key
//   lines before the first group are skipped too.
// Values are handed out as written; `desktopEntryString` undoes their escapes.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// One line of a desktop entry's text, as the rules above read it.
struct DesktopEntryLine {
    enum class Kind { skipped, group, badGroup, key };
    Kind kind = Kind::skipped;
    std::string_view group;  ///< a group header's name
    std::string_view key;    ///< a key line's key, trimmed
    std::string_view value;  ///< a key line's value, trimmed, escapes not undone
};
/// What one line (without its line feed) is.
DesktopEntryLine readDesktopEntryLine(std::string_view line);

/// Calls `visit(group, key, value)` for every key line of the text that belongs to a group, in
/// order, by the rules above (views into the text), and `visitGroup(group)` for every good header.
template <class Visit, class VisitGroup>
void forEachDesktopEntryKey(std::string_view text, Visit&& visit, VisitGroup&& visitGroup) {
    bool inGroup = false;
    std::string_view group;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = readDesktopEntryLine(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        switch (line.kind) {
            case DesktopEntryLine::Kind::group:
                inGroup = true;
                group = line.group;
                visitGroup(group);
                break;
            case DesktopEntryLine::Kind::badGroup:
                inGroup = false;
                break;
            case DesktopEntryLine::Kind::key:
                if (inGroup) visit(group, line.key, line.value);
                break;
            case DesktopEntryLine::Kind::skipped:
                break;
        }
    }
}
template <class Visit>
void forEachDesktopEntryKey(std::string_view text, Visit&& visit) {
    forEachDesktopEntryKey(text, std::forward<Visit>(visit), [](std::string_view) {});
}

/// A desktop entry file read whole by the rules above: its groups with their keys and values as
/// written (locale keys under their full key, "Name[de]").
class DesktopEntryFile {
public:
    static DesktopEntryFile read(std::string_view text);

    /// Whether the file has the group (with or without keys).
    bool hasGroup(std::string_view group) const;
    /// The value of a key as written (escapes not undone); none when the group or key is missing.
    std::optional<std::string> value(std::string_view group, std::string_view key) const;
    /// The value with its escapes undone (see `desktopEntryString`).
    std::optional<std::string> string(std::string_view group, std::string_view key) const;
    /// The string of `key[<locale>]` for the first of `languages` that has one ("de_CH", "de"),
    /// else of `key`.
    std::optional<std::string> localeString(std::string_view group, std::string_view key,
                                            const std::vector<std::string>& languages) const;

private:
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> groups_;
};

/// The keys of a desktop entry's "[Desktop Entry]" group as written: trimmed, their escapes not yet
/// undone (see `desktopEntryString`); views into the text read. They read as `DesktopEntryFile`
/// reads the group, without building it.
struct DesktopEntryKeys {
    bool isApplication = false;      ///< Type=Application
    bool hidden = false;             ///< Hidden=true
    bool noDisplay = false;          ///< NoDisplay=true: not listed in menus (a handler, not a program's entry)
    std::string_view name;           ///< Name
    std::string_view localizedName;  ///< Name[<locale>] for the first of the languages asked that has one
    std::size_t language = 0;        ///< that locale's index in the languages; their count when none has one
    std::string_view icon;           ///< Icon
    std::string_view exec;           ///< Exec
    std::string_view flatpak;        ///< X-Flatpak
    bool autostartEnabled = true;    ///< false for X-GNOME-Autostart-enabled=false

    /// Whether the entry is an application a user sees: of Type=Application, not Hidden, named.
    bool isVisibleApplication() const { return isApplication && !hidden && !name.empty(); }
};

/// Reads the entry group of a desktop entry's text. `languages` are locale keys, most wanted first
/// ("de_CH", "de"): the Name of the first that has one is `localizedName`.
DesktopEntryKeys readDesktopEntryKeys(std::string_view text, const std::vector<std::string>& languages = {});

/// A string value with its escapes undone: \s \n \t \r and \\. A backslash before any other
/// character, or at the end, stays as written.
std::string desktopEntryString(std::string_view value);

/// The user's data folder: XDG_DATA_HOME when it is absolute, else `home`/.local/share (`home` is
/// $HOME when not given); none without an absolute one of them. Trailing slashes are removed.
std::optional<std::string> xdgDataHome(std::optional<std::string> home = std::nullopt);
/// The system's data folders, in the order they count: those of XDG_DATA_DIRS, else
/// /usr/local/share and /usr/share. Relative ones are skipped, trailing slashes removed.
std::vector<std::string> xdgDataDirs();

}  // namespace platform
