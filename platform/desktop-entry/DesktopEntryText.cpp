/*
 * Reads desktop entry text line by line and finds the XDG data folders. `readDesktopEntryLine`
 * classifies a line; `forEachDesktopEntryKey` tracks the open group and feeds two consumers:
 * `DesktopEntryFile::read` copies every group into maps, while `readDesktopEntryKeys` keeps views
 * of a few keys of one group. Values stay raw until `desktopEntryString` runs:
 * `DesktopEntryFile::string` does that for its caller, users of `DesktopEntryKeys` do it
 * themselves. The folder functions depend only on the environment and their argument, not on
 * whether the folders exist.
 */
#include "platform/desktop-entry/DesktopEntryText.h"

#include <cstdlib>

#include "support/Text.h"
#include "support/Unicode.h"

namespace platform {

namespace {

// Blanks around a line, its key and its value (a CR of a CR LF break among them).
std::string_view trimmed(std::string_view text) {
    return support::trimmed(text, " \t\r");
}

// The size test keeps the root: "/" stays "/", while "/opt/other//" becomes "/opt/other".
std::string_view withoutTrailingSlashes(std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    return folder;
}

}  // namespace

DesktopEntryLine readDesktopEntryLine(std::string_view line) {
    line = trimmed(line);
    if (line.empty() || line.front() == '#') return {};
    // Tested before the kinds part, because a failure means different things: a bad header must
    // close the group above it, a bad key line is merely dropped.
    const bool text = line.find('\0') == std::string_view::npos && support::isValidUTF8(line);
    if (line.front() == '[') {
        const bool closed = line.size() >= 2 && line.back() == ']';
        const auto name = closed ? line.substr(1, line.size() - 2) : std::string_view();
        if (!text || !closed || name.find_first_of("[]") != std::string_view::npos)
            return {DesktopEntryLine::Kind::badGroup, {}, {}, {}};
        return {DesktopEntryLine::Kind::group, name, {}, {}};
    }
    // The first "=" splits the line, so a value may hold more of them: "Exec=env A=1" gives the
    // key "Exec" and the value "env A=1".
    const auto equals = line.find('=');
    if (!text || equals == std::string_view::npos) return {};
    const auto key = trimmed(line.substr(0, equals));
    if (key.empty()) return {};
    return {DesktopEntryLine::Kind::key, {}, key, trimmed(line.substr(equals + 1))};
}

DesktopEntryFile DesktopEntryFile::read(std::string_view text) {
    DesktopEntryFile file;
    // Null until the first good header. `forEachDesktopEntryKey` reports a key only after its
    // group, so this is set before a key is stored; map nodes do not move, so it stays valid while
    // later groups are added.
    std::map<std::string, std::string, std::less<>>* keys = nullptr;
    forEachDesktopEntryKey(
        text,
        [&](std::string_view, std::string_view key, std::string_view value) {
            keys->insert_or_assign(std::string(key), std::string(value));  // the last line counts
        },
        [&](std::string_view group) {
            // A group written again continues the first.
            keys = &file.groups_.try_emplace(std::string(group)).first->second;
        });
    return file;
}

bool DesktopEntryFile::hasGroup(std::string_view group) const {
    return groups_.find(group) != groups_.end();
}

// A key written with an empty value yields an empty string, which is not the same as none.
std::optional<std::string> DesktopEntryFile::value(std::string_view group, std::string_view key) const {
    const auto g = groups_.find(group);
    if (g == groups_.end()) return std::nullopt;
    const auto k = g->second.find(key);
    if (k == g->second.end()) return std::nullopt;
    return k->second;
}

std::optional<std::string> DesktopEntryFile::string(std::string_view group, std::string_view key) const {
    auto raw = value(group, key);
    if (!raw) return std::nullopt;
    return desktopEntryString(*raw);
}

std::optional<std::string> DesktopEntryFile::localeString(std::string_view group, std::string_view key,
                                                          const std::vector<std::string>& languages) const {
    // For "Name" and {"de_CH", "de"} this tries "Name[de_CH]", then "Name[de]"; an empty localized
    // value counts as found and ends the search.
    for (const auto& language : languages) {
        if (auto localized = string(group, std::string(key) + "[" + language + "]")) return localized;
    }
    return string(group, key);
}

DesktopEntryKeys readDesktopEntryKeys(std::string_view text, const std::vector<std::string>& languages) {
    DesktopEntryKeys entry;
    // One past the last index stands for "no locale found", and lets the loop below try every
    // language at first.
    entry.language = languages.size();
    forEachDesktopEntryKey(text, [&](std::string_view group, std::string_view key, std::string_view value) {
        if (group != "Desktop Entry") return;
        if (key == "Type") {
            // Assigned rather than only set, so a later "Type=Link" takes an earlier
            // "Type=Application" back; the flags below work alike.
            entry.isApplication = value == "Application";
        } else if (key == "Hidden") {
            entry.hidden = value == "true";
        } else if (key == "NoDisplay") {
            entry.noDisplay = value == "true";
        } else if (key == "Name") {
            entry.name = value;
        } else if (key == "Icon") {
            entry.icon = value;
        } else if (key == "Exec") {
            entry.exec = value;
        } else if (key == "X-GNOME-Autostart-enabled") {
            entry.autostartEnabled = value != "false";
        } else if (key == "X-Flatpak") {
            // More than 6 characters means at least one between the brackets: "Name[]" is passed
            // over, "Name[de]" has 8 and gives the 2 from index 5.
            entry.flatpak = value;
        } else if (key.size() > 6 && key.substr(0, 5) == "Name[" && key.back() == ']') {
            const auto locale = key.substr(5, key.size() - 6);
            // A later line of the locale found, or of a locale asked for first, takes its place.
            for (std::size_t i = 0; i < languages.size() && i <= entry.language; ++i) {
                if (languages[i] == locale) {
                    entry.language = i;
                    entry.localizedName = value;
                    break;
                }
            }
        }
    });
    return entry;
}

std::string desktopEntryString(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Stepping onto the escaped character consumes it, so the second backslash of a pair
        // cannot begin another escape.
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                out += '\\';
                out += value[i];
        }
    }
    return out;
}

std::optional<std::string> xdgDataHome(std::optional<std::string> home) {
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome == '/')
        return std::string(withoutTrailingSlashes(dataHome));
    // $HOME stands in only for a `home` not given; a relative or empty one that was given ends in
    // none.
    if (!home) {
        if (const char* value = std::getenv("HOME")) home = value;
    }
    if (!home || home->empty() || home->front() != '/') return std::nullopt;
    return std::string(withoutTrailingSlashes(*home)) + "/.local/share";
}

std::vector<std::string> xdgDataDirs() {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An empty variable counts as unset. The defaults do not replace a list whose folders are all
    // skipped.
    std::string_view rest = dirs && *dirs ? std::string_view(dirs) : std::string_view("/usr/local/share:/usr/share");
    std::vector<std::string> out;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const auto folder = rest.substr(0, colon);
        if (!folder.empty() && folder.front() == '/') out.emplace_back(withoutTrailingSlashes(folder));
        // Needed to end the loop: npos + 1 wraps to 0, which would remove nothing from `rest`.
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return out;
}

}  // namespace platform
