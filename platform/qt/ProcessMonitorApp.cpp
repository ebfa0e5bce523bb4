/*
 * Finds applications by their desktop entries and starts them as detached processes. A lookup
 * reads the entry's file, parseDesktopEntry turns its text into a name and a command, with
 * parseExec splitting the command line, and launchDetached starts the result. The two lookups
 * expect different folders: findProcessMonitor adds "/applications/" to data folders, while
 * findDesktopApp is given the applications folders themselves.
 */
#include "platform/qt/ProcessMonitorApp.h"

#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/desktop-entry/DesktopEntryText.h"

namespace platform {

const std::vector<std::string>& processMonitorEntries() {
    static const std::vector<std::string> entries{
        "org.gnome.SystemMonitor.desktop",  "gnome-system-monitor.desktop",
        "gnome-system-monitor-kde.desktop", "org.kde.plasma-systemmonitor.desktop",
        "org.kde.ksysguard.desktop",        "xfce4-taskmanager.desktop",
        "mate-system-monitor.desktop",      "lxtask.desktop",
    };
    return entries;
}

std::vector<std::string> xdgDataFolders() {
    // The data folders as every reader of desktop entries finds them.
    std::vector<std::string> folders;
    // The user's own folder goes first, so a lookup in order prefers its entries to the system's.
    if (auto home = xdgDataHome()) folders.push_back(std::move(*home));
    for (auto& folder : xdgDataDirs()) folders.push_back(std::move(folder));
    return folders;
}

// Walks the text with two flags: quoted between double quotes, and inArgument once an argument has
// begun, even an empty one. So "a b" in quotes followed by %U and c gives two arguments, and a
// bare pair of quotes gives one empty argument.
std::optional<std::vector<std::string>> parseExec(std::string_view exec) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                // Within quotes a backslash takes the next character as it is, so an escaped quote
                // doesn't end the argument. Outside quotes a backslash is an ordinary character.
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = true;
            inArgument = true;
        } else if (c == ' ' || c == '\t') {
            if (inArgument) arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[++i];
            if (code == '%') current += '%';
            // A dropped code must not begin an argument, or a lone %U would pass an empty one.
            // Inside an argument the rest stays: --file=%f becomes --file=.
            inArgument = inArgument || code == '%';
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

std::optional<DesktopApp> parseDesktopEntry(std::string_view text) {
    // The entries are read as every other reader of desktop entries reads them.
    const auto keys = readDesktopEntryKeys(text);
    if (!keys.isVisibleApplication()) return std::nullopt;
    auto command = parseExec(desktopEntryString(keys.exec));
    // An Exec of nothing but field codes parses to an empty list, which names no program to start.
    if (!command || command->empty()) return std::nullopt;
    return DesktopApp{desktopEntryString(keys.name), std::move(*command)};
}

namespace {

/// The text of the file, none when it cannot be opened.
std::optional<std::string> entryText(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::optional<DesktopApp> findProcessMonitor(const std::vector<std::string>& dataFolders) {
    // The entry's rank counts before the folder's: gnome-system-monitor.desktop in the last folder
    // wins over lxtask.desktop in the first. An unusable entry is passed over here, whereas
    // findDesktopApp stops at it.
    for (const auto& entry : processMonitorEntries()) {
        for (const auto& folder : dataFolders) {
            const auto text = entryText(folder + "/applications/" + entry);
            if (!text) continue;
            if (auto app = parseDesktopEntry(*text)) return app;
        }
    }
    return std::nullopt;
}

std::optional<DesktopApp> findDesktopApp(std::string_view id, const std::vector<std::string>& applicationsFolders) {
    // The id becomes part of a path and must stay inside the folder: "../x" and "a/b" are refused,
    // and so is a null character, where the system would end the path.
    if (id.empty() || id.front() == '.' || id.find('/') != std::string_view::npos ||
        id.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string name = std::string(id) + ".desktop";
    for (const auto& folder : applicationsFolders) {
        // The first folder holding the id decides, as for every other reader of the entries.
        if (const auto text = entryText(folder + "/" + name)) return parseDesktopEntry(*text);
    }
    return std::nullopt;
}

bool launch(std::string_view id, const std::vector<std::string>& applicationsFolders) {
    const auto app = findDesktopApp(id, applicationsFolders);
    return app && launchDetached(*app);
}

bool launchDetached(const DesktopApp& app) {
    if (app.command.empty()) return false;
    QStringList arguments;
    // The first element is the program, so arguments start at 1. Each is passed on whole: one
    // holding a space is not split again.
    for (std::size_t i = 1; i < app.command.size(); ++i) arguments << QString::fromStdString(app.command[i]);
    return QProcess::startDetached(QString::fromStdString(app.command.front()), arguments);
}

}  // namespace platform
