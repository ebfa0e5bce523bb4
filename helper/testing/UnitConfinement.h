#pragma once
// The confinement the service manager puts the helper under, read from the helper's generated
// service unit, so that the tests start the helper as the package installs it (and a later change
// to the unit is tested too).
//
// UnitConfinement::read takes the unit's [Service] settings; a ChildConfinement made from it before
// a fork applies them in the child, before exec (or before the child serves as the helper itself):
//
// - CapabilityBoundingSet= (with "~" and several lines, as the service manager merges them): the
//   bounding set, and with it the permitted and effective sets, which for a service of root are the
//   bounding set; the inheritable set is emptied. AmbientCapabilities=, User= and Group= for a
//   service of another user (the user's groups, and the ambient set as its capabilities).
// - NoNewPrivileges=, UMask= (0022 when unset, as the service manager's default).
// - The environment: what the service manager gives a socket-activated service of its own (PATH,
//   LISTEN_FDS, LISTEN_PID, LISTEN_FDNAMES, INVOCATION_ID; HOME, USER, LOGNAME and SHELL with
//   User=), then Environment=.
// - PrivateTmp=: /tmp and /var/tmp of its own, empty but for the folders the test names (the
//   fixture bundle, socket and journal, which the installed helper has outside them);
//   ProtectSystem= yes and full: /usr, /boot and /efi (and /etc for full) read-only.
//
// Left to the service manager's own checks (HelperUnits tests: systemd-analyze verify and
// security): the system-call filter, address families, the private network, devices and IPC, and
// the kernel protections. A setting this rig reads but cannot apply (ProtectSystem=strict, a
// capability it does not know) makes read() fail, so that no test runs under less than the unit
// says while claiming otherwise.

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/Result.h"

namespace helper::testing {

struct UnitConfinement {
    enum class Protection { no, yes, full };

    std::uint64_t boundingSet = ~std::uint64_t{0};
    std::uint64_t ambientSet = 0;
    bool noNewPrivileges = false;
    std::optional<std::string> user;
    std::optional<std::string> group;
    mode_t umask = 022;
    std::vector<std::string> environment;  ///< Environment=, "NAME=value", in order
    bool privateTmp = false;
    Protection protectSystem = Protection::no;
    std::string unitName;  ///< the service's file name

    /// The capability of a name ("CAP_KILL"); none for a name this rig does not know.
    static std::optional<int> capability(const std::string& name) {
        static const char* const names[] = {"CAP_CHOWN",
                                            "CAP_DAC_OVERRIDE",
                                            "CAP_DAC_READ_SEARCH",
                                            "CAP_FOWNER",
                                            "CAP_FSETID",
                                            "CAP_KILL",
                                            "CAP_SETGID",
                                            "CAP_SETUID",
                                            "CAP_SETPCAP",
                                            "CAP_LINUX_IMMUTABLE",
                                            "CAP_NET_BIND_SERVICE",
                                            "CAP_NET_BROADCAST",
                                            "CAP_NET_ADMIN",
                                            "CAP_NET_RAW",
                                            "CAP_IPC_LOCK",
                                            "CAP_IPC_OWNER",
                                            "CAP_SYS_MODULE",
                                            "CAP_SYS_RAWIO",
                                            "CAP_SYS_CHROOT",
                                            "CAP_SYS_PTRACE",
                                            "CAP_SYS_PACCT",
                                            "CAP_SYS_ADMIN",
                                            "CAP_SYS_BOOT",
                                            "CAP_SYS_NICE",
                                            "CAP_SYS_RESOURCE",
                                            "CAP_SYS_TIME",
                                            "CAP_SYS_TTY_CONFIG",
                                            "CAP_MKNOD",
                                            "CAP_LEASE",
                                            "CAP_AUDIT_WRITE",
                                            "CAP_AUDIT_CONTROL",
                                            "CAP_SETFCAP",
                                            "CAP_MAC_OVERRIDE",
                                            "CAP_MAC_ADMIN",
                                            "CAP_SYSLOG",
                                            "CAP_WAKE_ALARM",
                                            "CAP_BLOCK_SUSPEND",
                                            "CAP_AUDIT_READ",
                                            "CAP_PERFMON",
                                            "CAP_BPF",
                                            "CAP_CHECKPOINT_RESTORE"};
        static_assert(sizeof names / sizeof names[0] == CAP_LAST_CAP + 1);
        for (int value = 0; value <= CAP_LAST_CAP; ++value)
            if (name == names[value]) return value;
        return std::nullopt;
    }

    /// The capabilities of a set as /proc/<pid>/status shows them (CapEff and the others): hex.
    static std::string hex(std::uint64_t set) {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(set));
        return text;
    }

    /// The settings of the unit's [Service] section; the reason where a setting can't be read or
    /// applied.
    static support::Result<UnitConfinement, std::string> read(const std::string& path) {
        std::ifstream file(path);
        if (!file) return support::unexpected("can't read the unit " + path);
        UnitConfinement unit;
        unit.unitName = path.substr(path.rfind('/') + 1);
        std::optional<std::uint64_t> bounding;
        std::string section;
        std::string line;
        std::string pending;
        while (std::getline(file, line)) {
            // A backslash at the end continues the line.
            if (!line.empty() && line.back() == '\\') {
                pending += line.substr(0, line.size() - 1) + " ";
                continue;
            }
            line = pending + line;
            pending.clear();
            const auto text = trim(line);
            if (text.empty() || text[0] == '#' || text[0] == ';') continue;
            if (text.front() == '[') {
                section = text;
                continue;
            }
            if (section != "[Service]") continue;
            const auto equals = text.find('=');
            if (equals == std::string::npos) return support::unexpected("a line without '=': " + text);
            const std::string key = trim(text.substr(0, equals));
            const std::string value = trim(text.substr(equals + 1));
            if (key == "CapabilityBoundingSet" || key == "AmbientCapabilities") {
                std::uint64_t& set =
                    key == "CapabilityBoundingSet" ? bounding.emplace(bounding.value_or(0)) : unit.ambientSet;
                if (value.empty()) {
                    set = 0;
                    continue;
                }
                const bool inverted = value[0] == '~';
                std::uint64_t named = 0;
                std::istringstream words(inverted ? value.substr(1) : value);
                for (std::string word; words >> word;) {
                    const auto capability = UnitConfinement::capability(word);
                    if (!capability)
                        return support::unexpected(key + " names a capability the rig doesn't know: " + word);
                    named |= std::uint64_t{1} << *capability;
                }
                // Lines are merged: named ones added, or with "~" taken away from what the set holds
                // (all of them, before any line).
                if (inverted)
                    set = (set == 0 && key == "CapabilityBoundingSet" ? ~std::uint64_t{0} : set) & ~named;
                else
                    set |= named;
            } else if (key == "NoNewPrivileges") {
                const auto on = boolean(value);
                if (!on) return support::unexpected("NoNewPrivileges=" + value);
                unit.noNewPrivileges = *on;
            } else if (key == "User" || key == "Group") {
                (key == "User" ? unit.user : unit.group) =
                    value.empty() ? std::nullopt : std::optional<std::string>(value);
            } else if (key == "UMask") {
                unit.umask = static_cast<mode_t>(std::stoul(value, nullptr, 8));
            } else if (key == "Environment") {
                if (value.empty()) unit.environment.clear();
                auto assignments = words(value);
                if (!assignments) return support::unexpected("Environment=" + value);
                for (auto& assignment : *assignments) unit.environment.push_back(std::move(assignment));
            } else if (key == "EnvironmentFile") {
                return support::unexpected("EnvironmentFile= is not applied by the rig");
            } else if (key == "PrivateTmp") {
                const auto on = boolean(value);
                if (!on) return support::unexpected("PrivateTmp=" + value);
                unit.privateTmp = *on;
            } else if (key == "ProtectSystem") {
                const auto on = boolean(value);
                if (value == "full")
                    unit.protectSystem = Protection::full;
                else if (on)
                    unit.protectSystem = *on ? Protection::yes : Protection::no;
                else
                    return support::unexpected("ProtectSystem=" + value + " is not applied by the rig");
            }
        }
        if (bounding) unit.boundingSet = *bounding;
        return unit;
    }

private:
    static std::string trim(const std::string& text) {
        const auto first = text.find_first_not_of(" \t\r");
        if (first == std::string::npos) return {};
        return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
    }
    static std::optional<bool> boolean(const std::string& value) {
        for (const char* yes : {"yes", "true", "on", "1"})
            if (value == yes) return true;
        for (const char* no : {"no", "false", "off", "0"})
            if (value == no) return false;
        return std::nullopt;
    }
    /// Space-separated words, each of which may be quoted with "" or ''.
    static std::optional<std::vector<std::string>> words(const std::string& value) {
        std::vector<std::string> found;
        std::string word;
        bool inWord = false;
        char quote = 0;
        for (const char c : value) {
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
                else
                    word += c;
            } else if (c == '"' || c == '\'') {
                quote = c;
                inWord = true;
            } else if (c == ' ' || c == '\t') {
                if (inWord) found.push_back(std::exchange(word, {}));
                inWord = false;
            } else {
                word += c;
                inWord = true;
            }
        }
        if (quote != 0) return std::nullopt;
        if (inWord) found.push_back(word);
        return found;
    }
};

/// A unit's confinement made ready before a fork, so that the child applies it with system calls
/// alone (nothing allocates between fork and exec).
class ChildConfinement {
public:
    /// `keptFolders`: folders under /tmp or /var/tmp that stay visible in a private /tmp (the
    /// fixture's); each is opened here, before the fork.
    ChildConfinement(const UnitConfinement& unit, const std::vector<std::string>& keptFolders) : unit_(unit) {
        if (unit.user) {
            const passwd* entry = ::getpwnam(unit.user->c_str());
            if (entry == nullptr) {
                problem_ = "no user " + *unit.user;
                return;
            }
            uid_ = entry->pw_uid;
            gid_ = entry->pw_gid;
            home_ = std::string("HOME=") + entry->pw_dir;
            shell_ = std::string("SHELL=") + entry->pw_shell;
            userName_ = "USER=" + *unit.user;
            logName_ = "LOGNAME=" + *unit.user;
            int count = 64;
            groups_.resize(static_cast<std::size_t>(count));
            if (::getgrouplist(entry->pw_name, gid_, groups_.data(), &count) < 0) count = 0;
            groups_.resize(static_cast<std::size_t>(count));
        }
        if (unit.group) {
            const group* entry = ::getgrnam(unit.group->c_str());
            if (entry == nullptr) {
                problem_ = "no group " + *unit.group;
                return;
            }
            gid_ = entry->gr_gid;
        }
        if (unit.privateTmp) {
            for (const char* base : {"/tmp", "/var/tmp"}) {
                Private tmp{base, {}};
                for (const auto& folder : keptFolders) {
                    if (folder.rfind(std::string(base) + "/", 0) != 0) continue;
                    Kept kept;
                    kept.path = folder;
                    // Opened in the child's own mount namespace (a mount of another one can't be
                    // bound there), at a number fixed here so that its name needs no allocation.
                    kept.descriptor = firstKeptDescriptor + static_cast<int>(keptCount_++);
                    kept.source = "/proc/self/fd/" + std::to_string(kept.descriptor);
                    // Every folder on the way, below the base, to be made in the empty one.
                    for (auto slash = folder.find('/', std::string(base).size() + 1); slash != std::string::npos;
                         slash = folder.find('/', slash + 1))
                        kept.parents.push_back(folder.substr(0, slash));
                    kept.parents.push_back(folder);
                    tmp.kept.push_back(std::move(kept));
                }
                tmps_.push_back(std::move(tmp));
            }
        }
        if (unit.protectSystem != UnitConfinement::Protection::no) {
            for (const char* folder : {"/usr", "/boot", "/efi"}) readOnly_.emplace_back(folder);
            if (unit.protectSystem == UnitConfinement::Protection::full) readOnly_.emplace_back("/etc");
        }
        environment_ = {"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "LISTEN_FDS=1",
                        "LISTEN_FDNAMES=" + unit.unitName.substr(0, unit.unitName.rfind('.')) + ".socket",
                        "INVOCATION_ID=" + invocationID()};
        if (unit.user) {
            for (const auto* variable : {&home_, &userName_, &logName_, &shell_}) environment_.push_back(*variable);
        }
        for (const auto& assignment : unit.environment) environment_.push_back(assignment);
    }
    ChildConfinement(const ChildConfinement&) = delete;
    ChildConfinement& operator=(const ChildConfinement&) = delete;

    /// Why it can't be applied (none: it can).
    const std::optional<std::string>& problem() const { return problem_; }
    /// The service's environment but LISTEN_PID, which the child adds (its own pid).
    const std::vector<std::string>& environment() const { return environment_; }

    /// In the child: the mounts, the user, the capabilities, no new privileges. False (errno set)
    /// when a step fails; the child should then end at once. Call it before lowering the limit of
    /// open descriptors.
    bool apply() const noexcept {
        if (!tmps_.empty() || !readOnly_.empty()) {
            if (::unshare(CLONE_NEWNS) != 0) return false;
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
        }
        for (const auto& tmp : tmps_) {
            struct stat base {};
            if (::stat(tmp.base.c_str(), &base) != 0) continue;
            for (const auto& kept : tmp.kept) {
                const int opened = ::open(kept.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (opened < 0 || ::dup3(opened, kept.descriptor, O_CLOEXEC) != kept.descriptor) return false;
                ::close(opened);
            }
            if (::mount("tmpfs", tmp.base.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) return false;
            for (const auto& kept : tmp.kept) {
                for (const auto& parent : kept.parents) (void)::mkdir(parent.c_str(), 0755);
                if (::mount(kept.source.c_str(), kept.path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
                    return false;
                ::close(kept.descriptor);
            }
        }
        for (const auto& folder : readOnly_) {
            struct stat status {};
            if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
            if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
            if (::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) return false;
        }
        ::umask(unit_.umask);
        const bool otherUser = unit_.user.has_value() && uid_ != 0;
        if (unit_.user || unit_.group) {
            if (otherUser && ::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0) return false;
            if (::setgroups(groups_.size(), groups_.data()) != 0 || ::setresgid(gid_, gid_, gid_) != 0) return false;
            if (unit_.user && ::setresuid(uid_, uid_, uid_) != 0) return false;
        }
        for (int capability = 0; ::prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability)
            if (capability > 63 || (unit_.boundingSet & (std::uint64_t{1} << capability)) == 0)
                if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
        // Root's service has the bounding set as its permitted and effective sets; another user's,
        // the ambient set.
        const std::uint64_t kept = otherUser ? unit_.ambientSet & unit_.boundingSet : unit_.boundingSet;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) != 0) return false;
        const std::uint64_t permitted = (std::uint64_t{data[1].permitted} << 32 | data[0].permitted) & kept;
        const std::uint64_t inheritable = otherUser ? permitted : 0;
        for (int i = 0; i < 2; ++i) {
            data[i].permitted = data[i].effective = static_cast<std::uint32_t>(permitted >> (32 * i));
            data[i].inheritable = static_cast<std::uint32_t>(inheritable >> (32 * i));
        }
        if (::syscall(SYS_capset, &header, data) != 0) return false;
        if (otherUser)
            for (int capability = 0; capability < 64; ++capability)
                if ((permitted & (std::uint64_t{1} << capability)) != 0 &&
                    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, capability, 0, 0) != 0)
                    return false;
        if (unit_.noNewPrivileges && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
        return true;
    }

private:
    struct Kept {
        std::string path;
        std::string source;
        std::vector<std::string> parents;
        int descriptor = -1;
    };
    struct Private {
        std::string base;
        std::vector<Kept> kept;
    };

    static std::string invocationID() {
        unsigned char bytes[16]{};
        if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return "0";
        std::string text;
        for (const unsigned char byte : bytes) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", byte);
            text += pair;
        }
        return text;
    }

    /// Where the child keeps the folders it binds into a private /tmp while it makes it.
    static constexpr int firstKeptDescriptor = 900;

    UnitConfinement unit_;
    std::optional<std::string> problem_;
    std::size_t keptCount_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::vector<gid_t> groups_;
    std::string home_, shell_, userName_, logName_;
    std::vector<Private> tmps_;
    std::vector<std::string> readOnly_;
    std::vector<std::string> environment_;
};

}  // namespace helper::testing
