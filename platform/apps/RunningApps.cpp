// The user's running applications from /proc, and SIGTERM through pidfds.

#include "platform/apps/RunningApps.h"

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "platform/ReadFile.h"
#include "platform/UniqueFd.h"
#include "platform/plist/PropertyList.h"

namespace platform {

namespace {

constexpr std::size_t environmentLimit = 1 << 20;
// The two limits act differently: a plist over its limit fails to read, while an environment over
// its limit is cut and its first 1 MiB searched.
constexpr std::size_t bundlePlistLimit = 1 << 20;

// Picks the process folders out of the other names in /proc. The whole name has to be a positive
// number that fits pid_t: "812" passes, while "self", "12a", "0" and an overflowing number do not.
std::optional<pid_t> pidOf(const char* name) {
    pid_t pid = 0;
    const auto* end = name + std::strlen(name);
    auto [at, error] = std::from_chars(name, end, pid);
    if (error != std::errc() || at != end || pid <= 0) return std::nullopt;
    return pid;
}

/// The real user id of a process, from the "Uid:" line of its status.
std::optional<uid_t> realUser(const std::string& procRoot, pid_t pid) {
    auto status = readFile(procRoot + "/" + std::to_string(pid) + "/status",
                           {.limit = 64 * 1024, .overflow = ReadOptions::Overflow::truncate});
    if (!status) return std::nullopt;
    // The leading newline ties the match to the start of a line, so a process whose name contains
    // "Uid:" does not match on its "Name:" line.
    auto at = status->find("\nUid:");
    if (at == std::string::npos) return std::nullopt;
    // Five is the length of "\nUid:". The blanks after it are skipped by hand because from_chars
    // accepts no leading whitespace.
    at += 5;
    while (at < status->size() && ((*status)[at] == '\t' || (*status)[at] == ' ')) ++at;
    uid_t uid = 0;
    // Parsing stops at the first non-digit, so of the several ids on the line only the first, the
    // real one, is taken.
    auto [end, error] = std::from_chars(status->data() + at, status->data() + status->size(), uid);
    if (error != std::errc()) return std::nullopt;
    return uid;
}

std::optional<std::string> executableOf(const std::string& procRoot, pid_t pid) {
    std::string link = procRoot + "/" + std::to_string(pid) + "/exe";
    std::string target(4096, '\0');
    auto length = ::readlink(link.c_str(), target.data(), target.size());
    // readlink adds no NUL and cuts a long target without an error, so a completely filled buffer
    // is taken as cut and refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    // Linux appends this to the link once the executable's file has been removed, as an update may
    // do while the program runs. Without it "/opt/x.app/run (deleted)" becomes "/opt/x.app/run",
    // and the name tests on the path work again.
    constexpr std::string_view deleted = " (deleted)";
    if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
        target.resize(target.size() - deleted.size());
    return target;
}

std::optional<std::string> identifierInPlist(const std::string& path) {
    auto bytes = readFile(path, {.limit = bundlePlistLimit, .regularOnly = true});
    if (!bytes || bytes->empty()) return std::nullopt;
    const auto root = parsePropertyList(*bytes);
    if (!root) return std::nullopt;
    auto identifier = plistStringOfKey(*root, "CFBundleIdentifier");
    if (!identifier || identifier->empty()) return std::nullopt;
    return identifier;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

/// The file name of an absolute path whose name ends in ".AppImage" (any letter case) after at least
/// one character; none for any other path.
std::optional<std::string> appImageName(const std::string& path) {
    if (!path.starts_with("/")) return std::nullopt;
    std::string name = path.substr(path.rfind('/') + 1);
    constexpr std::string_view suffix = ".appimage";
    // Nine characters or fewer leave nothing before the suffix, so a file named just ".AppImage"
    // is refused; the check also keeps the index below from going under zero.
    if (name.size() <= suffix.size()) return std::nullopt;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = name[name.size() - suffix.size() + i];
        // Lowers ASCII letters only, whatever the locale. The returned name keeps its own case:
        // "/opt/Foo.AppImage" gives "Foo.AppImage".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return std::nullopt;
    }
    return name;
}

}  // namespace

// The first entry with the name wins. A variable set to nothing gives an empty string, not none,
// so callers that need a value test for that themselves.
std::optional<std::string> environmentValue(const std::string& block, const std::string& name) {
    // With the "=" included, a search for "APP" does not stop at "APPIMAGE=...".
    const std::string prefix = name + "=";
    std::size_t at = 0;
    while (at < block.size()) {
        auto end = block.find('\0', at);
        // The last entry may lack its NUL, for instance when the block was cut at the limit; it
        // then runs to the end of the block.
        if (end == std::string::npos) end = block.size();
        if (block.compare(at, prefix.size(), prefix) == 0 && end - at >= prefix.size())
            return block.substr(at + prefix.size(), end - at - prefix.size());
        // Steps over the NUL: in "A=1\0B=2" the first entry ends at 3, the next starts at 4, and
        // the value of B is read from 6.
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> desktopFileID(const std::string& path) {
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    constexpr std::string_view extension = ".desktop";
    // A file named only ".desktop" would give an empty id, so it is refused.
    if (!endsWith(name, extension) || name.size() == extension.size()) return std::nullopt;
    return name.substr(0, name.size() - extension.size());
}

namespace {

/// The innermost ".app" folder among the executable's folders, with the identifier its Info.plist
/// names; none when that folder names none.
std::optional<std::pair<std::string, std::string>> bundleOf(const std::string& executable) {
    std::string folder = executable;
    // Each pass cuts the last component, so the walk goes outwards and ends at the root. For
    // "/a/Outer.app/Inner.app/run" it tests "/a/Outer.app/Inner.app" first.
    while (true) {
        auto slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0) return std::nullopt;
        folder.resize(slash);
        if (!endsWith(folder, ".app")) continue;
        if (auto identifier = identifierInPlist(folder + "/Contents/Info.plist")) return {{folder, *identifier}};
        if (auto identifier = identifierInPlist(folder + "/Info.plist")) return {{folder, *identifier}};
        // The innermost ".app" decides: when it names no identifier, an outer one is not tried.
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> bundleIdentifierOf(const std::string& executable) {
    if (auto bundle = bundleOf(executable)) return std::move(bundle->second);
    return std::nullopt;
}

// Tries the sources in a fixed order and stops at the first that gives a name. The executable
// comes before the environment, which a process may simply have inherited from the program that
// started it. An unreadable exe link is no failure yet: the environment is still tried.
std::optional<ApplicationOrigin> applicationOrigin(pid_t pid, const std::string& procRoot) {
    if (auto executable = executableOf(procRoot, pid)) {
        if (auto bundle = bundleOf(*executable))
            return ApplicationOrigin{std::move(bundle->second), std::move(bundle->first), false, {}, {}};
        // An AppImage run as itself (its runtime, or any program so named): the file is the application.
        if (auto name = appImageName(*executable))
            return ApplicationOrigin{std::move(*name), {}, false, {}, *executable};
    }
    auto environment = readFile(procRoot + "/" + std::to_string(pid) + "/environ",
                                {.limit = environmentLimit, .overflow = ReadOptions::Overflow::truncate});
    if (!environment) return std::nullopt;
    // Set but empty counts as not set, and the search goes on with the next variable.
    if (auto flatpak = environmentValue(*environment, "FLATPAK_ID"); flatpak && !flatpak->empty())
        return ApplicationOrigin{std::move(*flatpak), {}, true, {}, {}};
    if (auto image = environmentValue(*environment, "APPIMAGE"); image && image->starts_with("/")) {
        auto slash = image->rfind('/');
        std::string name = image->substr(slash + 1);
        // A path ending in "/" has no file name and falls through to the desktop file.
        if (!name.empty()) return ApplicationOrigin{std::move(name), {}, false, {}, std::move(*image)};
    }
    if (auto desktop = environmentValue(*environment, "GIO_LAUNCHED_DESKTOP_FILE"))
        if (auto identifier = desktopFileID(*desktop))
            return ApplicationOrigin{std::move(*identifier), {}, false, std::move(*desktop), {}};
    return std::nullopt;
}

std::optional<std::string> applicationIdentifier(pid_t pid, const std::string& procRoot) {
    if (auto origin = applicationOrigin(pid, procRoot)) return std::move(origin->identifier);
    return std::nullopt;
}

std::optional<ApplicationOrigin> runningApplicationOrigin(const std::string& identifier, uid_t user,
                                                          const std::string& procRoot) {
    // The list is sorted, so the lowest pid is tried first. The origin is read again after the
    // listing; a process that has ended or changed its identifier since then is passed over for
    // the next match.
    for (const auto& app : runningApplications(user, procRoot))
        if (app.identifier == identifier)
            if (auto origin = applicationOrigin(app.pid, procRoot); origin && origin->identifier == identifier)
                return origin;
    return std::nullopt;
}

std::vector<RunningApp> runningApplications(uid_t user, const std::string& procRoot) {
    std::vector<RunningApp> apps;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(procRoot.c_str()), ::closedir);
    // An unreadable procRoot gives an empty list, which a caller cannot tell from a user with no
    // applications.
    if (!folder) return apps;
    while (auto* entry = ::readdir(folder.get())) {
        auto pid = pidOf(entry->d_name);
        if (!pid) continue;
        // An optional without a value is unequal to every uid, so a process whose status could not
        // be read is skipped here too. Testing the user first also spares reading the links and
        // environments of other users' processes.
        if (realUser(procRoot, *pid) != user) continue;
        if (auto identifier = applicationIdentifier(*pid, procRoot)) apps.push_back({*pid, std::move(*identifier)});
    }
    // readdir promises no order; runningApplicationOrigin relies on this sort.
    std::sort(apps.begin(), apps.end(), [](const RunningApp& a, const RunningApp& b) { return a.pid < b.pid; });
    return apps;
}

std::set<std::string> runningApplicationIDs(uid_t user, const std::string& procRoot) {
    std::set<std::string> identifiers;
    // Several processes of one application share an identifier, and the set merges them. The loop
    // takes a non-const reference so that the strings can be moved out of the temporary list.
    for (auto& app : runningApplications(user, procRoot)) identifiers.insert(std::move(app.identifier));
    return identifiers;
}

bool signalApplication(pid_t pid, const std::string& identifier, uid_t user, bool force) {
    // The order matters: once the pidfd is open it stays with that one process, whoever gets the
    // number later. Checking first and opening afterwards would leave a gap in which the pid could
    // change hands.
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd.valid()) return false;
    // The pid now names the process the pidfd holds (or a gone one, which the signal misses):
    // read it again so that a pid taken over since the listing is left alone.
    if (realUser("/proc", pid) != user || applicationIdentifier(pid) != identifier) return false;
    // The null siginfo makes the kernel fill it in as for an ordinary kill. If the process has
    // ended since the check, the call fails and the answer is false.
    return ::syscall(SYS_pidfd_send_signal, pidfd.get(), force ? SIGKILL : SIGTERM, nullptr, 0) == 0;
}

namespace {

// Works from one listing, so a process started after it is not signalled. The count is of signals
// sent, not of processes that have quit: nothing here waits for them.
int signalApplications(const std::string& identifier, uid_t user, bool force) {
    int asked = 0;
    for (const auto& app : runningApplications(user))
        if (app.identifier == identifier && signalApplication(app.pid, identifier, user, force)) ++asked;
    return asked;
}

}  // namespace

int terminateApplications(const std::string& identifier, uid_t user) {
    return signalApplications(identifier, user, false);
}

// SIGKILL cannot be caught or ignored, so the application gets no chance to save its work.
int forceTerminateApplications(const std::string& identifier, uid_t user) {
    return signalApplications(identifier, user, true);
}

// The same walk as runningApplications, but it keeps the whole origin, which spares the caller a
// second read of each process and the chance that it has changed in between.
std::vector<std::pair<pid_t, ApplicationOrigin>> runningApplicationOrigins(uid_t user, const std::string& procRoot) {
    std::vector<std::pair<pid_t, ApplicationOrigin>> origins;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(procRoot.c_str()), ::closedir);
    if (!folder) return origins;
    while (auto* entry = ::readdir(folder.get())) {
        auto pid = pidOf(entry->d_name);
        if (!pid) continue;
        if (realUser(procRoot, *pid) != user) continue;
        if (auto origin = applicationOrigin(*pid, procRoot)) origins.emplace_back(*pid, std::move(*origin));
    }
    std::sort(origins.begin(), origins.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return origins;
}

std::set<std::string> runningApplicationIDsOfThisUser() {
    // The real user id, not the effective one, to match what realUser compares.
    return runningApplicationIDs(::getuid());
}

int terminateApplicationsOfThisUser(const std::string& identifier) {
    return terminateApplications(identifier, ::getuid());
}

}  // namespace platform
