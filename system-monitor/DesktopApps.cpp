/*
 * Builds a searchable list of desktop applications from .desktop files and reads application ids
 * out of control-group paths. DesktopApps::load lists the data folders in order of precedence;
 * collect walks each one, has parseDesktopEntry read the text, then adds the id, the file and the
 * resolved executable. The constructor indexes the entries, and the first one to claim a key keeps
 * it, so folder order settles duplicates. applicationIdOfControlGroup yields the kind of id that
 * forApplicationId looks up, while forExecutable needs a path in the form resolvedProgram returns.
 */
#include "system-monitor/DesktopApps.h"

#include <array>
#include <cstdlib>
#include <memory>

#include "platform/desktop-entry/DesktopEntryText.h"
#include "platform/files/PathCalls.h"
#include "system-monitor/SystemFiles.h"

namespace system_monitor {

namespace {

std::string programName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Programs that start another program: an entry naming one says nothing about its processes.
bool isLauncher(std::string_view name) {
    // The size has to equal the number of names: a larger one would leave empty entries at the
    // end, and those would match an empty name.
    static constexpr std::array<std::string_view, 18> launchers{
        "env", "sh",   "bash", "dash", "zsh",  "flatpak", "snap", "xdg-open", "gtk-launch",
        "gio", "perl", "java", "node", "sudo", "pkexec",  "wine", "ruby",     "exo-open"};
    for (auto launcher : launchers) {
        if (name == launcher) return true;
    }
    // A prefix test, so that versioned interpreters such as "python3.11" count too.
    return name.starts_with("python");
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// systemd's unit-name escapes: "\x2d" is "-".
std::string unescapedUnitName(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape takes four characters, hence the test of i + 3. "\x2d" gives 2 * 16 + 13 = 45,
        // which is "-"; an incomplete or non-hexadecimal sequence is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int high = hexDigit(text[i + 2]), low = hexDigit(text[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The parts are views into `path`, so its text must outlive the result. Empty parts are dropped:
// "/a//b/" gives "a" and "b".
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto part = path.substr(0, slash);
        if (!part.empty()) out.push_back(part);
        // Needed to end the loop: npos + 1 wraps to 0, and removing nothing would repeat the last
        // part forever.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

// The resolved path, inside `root`, of a program an entry names.
std::optional<std::string> resolvedProgram(std::string_view root, const std::string& program) {
    std::vector<std::string> candidates;
    // front() needs a non-empty program, which execProgram guarantees. A relative path with a
    // slash, such as "bin/tool", gets no candidate and so stays unresolved.
    if (program.front() == '/') {
        candidates.push_back(program);
    } else if (program.find('/') == std::string::npos) {
        for (const char* folder : {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin",
                                   "/usr/games", "/usr/local/games"})
            candidates.push_back(std::string(folder) + "/" + program);
    }
    std::string base = files::rooted(root, "");
    for (const auto& candidate : candidates) {
        const std::string inside = files::rooted(root, candidate);
        auto real = platform::resolvedPath(inside);
        if (!real) continue;
        std::string path = std::move(*real);
        if (!base.empty()) {
            // A link may lead out of `root`; such a candidate is passed over and the next one
            // tried. The added "/" keeps "/mnt/a2" from counting as inside "/mnt/a", and the erase
            // below leaves the path's own leading slash in place.
            if (!path.starts_with(base + "/")) continue;
            path.erase(0, base.size());
        }
        return path;
    }
    return std::nullopt;
}

// Appends the entries below `folder` to `out`. Subfolder names go into the id, so
// "kde/foo.desktop" becomes "kde-foo". Depth starts at 0 and grows to 3 at most, which also ends
// the walk when links form a circle.
void collect(std::string_view root, const std::string& folder, const std::string& idPrefix, int depth,
             std::vector<DesktopEntry>& out) {
    const auto names = files::listFolder(folder);
    if (!names) return;
    for (const auto& name : *names) {
        const std::string path = folder + "/" + name;
        if (name.ends_with(".desktop")) {
            const auto text = files::readText(path, 1 << 20);
            if (!text) continue;
            auto entry = parseDesktopEntry(*text);
            if (!entry) continue;
            // 8 is the length of ".desktop".
            entry->id = idPrefix + name.substr(0, name.size() - 8);
            entry->file = path.substr(files::rooted(root, "").size());
            if (entry->executable) {
                const std::string program = *entry->executable;
                // Cleared first, so that a launcher or a program that doesn't resolve leaves none.
                entry->executable.reset();
                if (!isLauncher(programName(program))) {
                    entry->executable = resolvedProgram(root, program);
                    // Tested again after resolving, because an innocent name can be a link to an
                    // interpreter. Without this, unrelated programs run by that interpreter would
                    // be taken for this application.
                    if (entry->executable && isLauncher(programName(*entry->executable))) entry->executable.reset();
                }
            }
            out.push_back(std::move(*entry));
        } else if (depth < 3) {
            // Anything but a folder (links followed) lists as nothing.
            collect(root, path, idPrefix + name + "-", depth + 1, out);
        }
    }
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text) {
    const auto keys = platform::readDesktopEntryKeys(text);
    if (!keys.isVisibleApplication()) return std::nullopt;
    DesktopEntry entry;
    entry.name = platform::desktopEntryString(keys.name);
    if (!keys.icon.empty()) entry.icon = platform::desktopEntryString(keys.icon);
    const std::string exec = platform::desktopEntryString(keys.exec);
    // The entry is kept even when it gets no executable, so it can still be found by its id.
    if (!keys.noDisplay && !execPassesOption(exec)) entry.executable = execProgram(exec);
    if (!keys.flatpak.empty()) entry.flatpak = std::string(keys.flatpak);
    return entry;
}

std::optional<std::string> execProgram(std::string_view exec) {
    while (!exec.empty() && (exec.front() == ' ' || exec.front() == '\t')) exec.remove_prefix(1);
    if (exec.empty()) return std::nullopt;
    std::string program;
    if (exec.front() == '"') {
        for (std::size_t i = 1; i < exec.size(); ++i) {
            // Inside quotes a backslash makes the next character literal, so \" doesn't end the
            // word. A backslash at the very end is kept, and a missing closing quote takes the
            // rest of the line.
            if (exec[i] == '\\' && i + 1 < exec.size()) {
                program += exec[++i];
            } else if (exec[i] == '"') {
                break;
            } else {
                program += exec[i];
            }
        }
    } else {
        program = std::string(exec.substr(0, exec.find_first_of(" \t")));
    }
    // Reached by an empty pair of quotes; callers may rely on a returned program having at least
    // one character.
    if (program.empty()) return std::nullopt;
    return program;
}

bool execPassesOption(std::string_view exec) {
    bool first = true;
    bool quoted = false;
    bool wordStart = true;
    for (const char c : exec) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t')) {
            // Blanks before the program don't end the first word, since wordStart is still true
            // there. In "foo -x" the blank after "foo" clears `first`, and the "-" then returns
            // true.
            if (!wordStart) first = false;
            wordStart = true;
            continue;
        }
        if (wordStart && !first && !quoted && c == '-') return true;
        wordStart = false;
    }
    return false;
}

std::optional<std::string> applicationIdOfControlGroup(std::string_view cgroup) {
    const auto parts = components(cgroup);
    // Goes from the innermost part outwards, so the unit closest to the process decides; a part
    // that yields no id leaves the search to its parents.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        std::string_view unit = *it;
        if (!unit.starts_with("app-")) continue;
        unit.remove_prefix(4);
        if (unit.ends_with(".scope")) {
            unit.remove_suffix(6);
            // Searched from the end, as the launcher and the id come before it:
            // "flatpak-org.gnome.Calculator-4121" loses "-4121" here, and the cut at the first "-"
            // below removes "flatpak-".
            const auto dash = unit.rfind('-');  // the random part
            if (dash == std::string_view::npos) continue;
            unit = unit.substr(0, dash);
        } else if (unit.ends_with(".service")) {
            unit.remove_suffix(8);
            if (const auto at = unit.find('@'); at != std::string_view::npos) unit = unit.substr(0, at);
        } else {
            continue;  // a slice groups units; it is no application's own
        }
        // Inside the id every "-" is escaped; an unescaped one ends the launcher's name.
        if (const auto dash = unit.find('-'); dash != std::string_view::npos) unit.remove_prefix(dash + 1);
        if (unit.empty()) continue;
        // Unescaping has to come last. In "gnome-firefox\x2desr" an earlier pass would create a
        // second plain "-", which the cuts above could take for a separator; this way the result
        // is "firefox-esr".
        return unescapedUnitName(unit);
    }
    return std::nullopt;
}

bool isServiceControlGroup(std::string_view cgroup) {
    const auto parts = components(cgroup);
    if (parts.empty()) return false;
    const std::string_view last = parts.back();
    return last.ends_with(".service") && !last.starts_with("app-") && !last.starts_with("user@");
}

DesktopApps::DesktopApps(std::vector<DesktopEntry> entries) {
    for (auto& entry : entries) {
        // byId_ also holds Flatpak ids, so an entry whose id equals an earlier entry's Flatpak id
        // is dropped as well.
        if (byId_.contains(entry.id)) continue;
        // The maps hold positions rather than pointers, which stay right when the vector grows or
        // the object is copied. The position is taken before push_back, and the keys are read
        // before the entry is moved from.
        const std::size_t index = entries_.size();
        byId_.emplace(entry.id, index);
        if (entry.flatpak) byId_.try_emplace(*entry.flatpak, index);
        if (entry.executable) byExecutable_.try_emplace(*entry.executable, index);
        entries_.push_back(std::move(entry));
    }
}

DesktopApps DesktopApps::load(std::string_view root, std::optional<std::string> home) {
    if (!home) {
        if (const char* value = std::getenv("HOME"); value && *value == '/') home = value;
    }
    // The user's folders come before the system's, so a user's own copy of an entry replaces the
    // installed one of the same id.
    std::vector<std::string> dataFolders;
    if (auto dataHome = platform::xdgDataHome(home)) dataFolders.push_back(std::move(*dataHome));
    if (home) dataFolders.push_back(*home + "/.local/share/flatpak/exports/share");
    for (auto& folder : platform::xdgDataDirs()) dataFolders.push_back(std::move(folder));
    dataFolders.emplace_back("/var/lib/flatpak/exports/share");

    std::vector<DesktopEntry> entries;
    std::vector<std::string> seen;
    for (const auto& folder : dataFolders) {
        const std::string applications = files::rooted(root, folder + "/applications");
        bool again = false;
        // Folders are compared as text. Skipping a repeated one saves reading it again; the
        // constructor would drop its entries anyway.
        for (const auto& s : seen) again = again || s == applications;
        if (again) continue;
        seen.push_back(applications);
        collect(root, applications, "", 0, entries);
    }
    return DesktopApps(std::move(entries));
}

// The pointer leads into entries_, so it's valid no longer than this object and its list; null
// means no such id.
const DesktopEntry* DesktopApps::forApplicationId(std::string_view id) const {
    const auto found = byId_.find(std::string(id));
    return found == byId_.end() ? nullptr : &entries_[found->second];
}

// Compares the whole text, so a link's path finds nothing unless the caller resolves it first.
const DesktopEntry* DesktopApps::forExecutable(std::string_view path) const {
    const auto found = byExecutable_.find(std::string(path));
    return found == byExecutable_.end() ? nullptr : &entries_[found->second];
}

}  // namespace system_monitor
