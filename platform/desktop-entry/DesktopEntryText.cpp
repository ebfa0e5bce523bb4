#include "platform/desktop-entry/DesktopEntryText.h"

#include <cstdlib>

#include "support/Text.h"

namespace platform {

namespace {

// Blanks around a line, its key and its value (a CR of a CR LF break among them).
std::string_view trimmed(std::string_view text) {
    return support::trimmed(text, " \t\r");
}

std::string_view withoutTrailingSlashes(std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    return folder;
}

}  // namespace

DesktopEntryKeys readDesktopEntryKeys(std::string_view text, const std::vector<std::string>& languages) {
    DesktopEntryKeys entry;
    entry.language = languages.size();
    bool inEntry = false;
    for (std::string_view line : support::lines(text)) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (inEntry) break;  // the entry's group is the first; what follows are actions
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const auto key = trimmed(line.substr(0, equals));
        const auto value = trimmed(line.substr(equals + 1));
        if (key == "Type") {
            entry.isApplication = value == "Application";
        } else if (key == "Hidden") {
            entry.hidden = value == "true";
        } else if (key == "Name") {
            entry.name = value;
        } else if (key == "Icon") {
            if (!value.empty()) entry.icon = value;
        } else if (key == "Exec") {
            entry.exec = value;
        } else if (key == "X-GNOME-Autostart-enabled") {
            entry.autostartEnabled = value != "false";
        } else if (key == "X-Flatpak") {
            if (!value.empty()) entry.flatpak = value;
        } else if (key.size() > 6 && key.substr(0, 5) == "Name[" && key.back() == ']') {
            const auto locale = key.substr(5, key.size() - 6);
            for (std::size_t i = 0; i < entry.language; ++i) {
                if (languages[i] == locale) {
                    entry.language = i;
                    entry.localizedName = value;
                    break;
                }
            }
        }
    }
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
    if (!home) {
        if (const char* value = std::getenv("HOME")) home = value;
    }
    if (!home || home->empty() || home->front() != '/') return std::nullopt;
    return std::string(withoutTrailingSlashes(*home)) + "/.local/share";
}

std::vector<std::string> xdgDataDirs() {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view rest = dirs && *dirs ? std::string_view(dirs) : std::string_view("/usr/local/share:/usr/share");
    std::vector<std::string> out;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const auto folder = rest.substr(0, colon);
        if (!folder.empty() && folder.front() == '/') out.emplace_back(withoutTrailingSlashes(folder));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return out;
}

}  // namespace platform
