#pragma once
// Stopping an application's background items in the user's session before its files are moved, and
// starting again afterwards those that had been running and whose definition stayed in place.
//
// Two kinds of item:
// - launch agents of the user's launchd domain: stopped with "launchctl bootout gui/<uid>/<label>",
//   started with "launchctl bootstrap gui/<uid> <plist>";
// - on this platform, user services of the user's service manager (a unit file in
//   "~/.config/systemd/user"): stopped with "systemctl --user stop <unit>", started with
//   "systemctl --user start <unit>". An autostart entry ("~/.config/autostart/*.desktop") has no
//   process to stop and is not an item here.
// Tools run from injectable absolute paths, one at a time, with a minimal environment (the user
// service manager also gets XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS, without which it cannot be
// reached); their output is discarded and only the exit status counts.

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/UserAccounts.h"

namespace uninstaller {

class BackgroundItems {
public:
    /// One job of the user's session.
    struct UserJob {
        enum class Kind { launchAgent, userService };
        std::string label;      ///< the launchd label, or the unit's file name
        std::string plistPath;  ///< the job's definition (property list or unit file)
        Kind kind = Kind::launchAgent;
        friend bool operator==(const UserJob&, const UserJob&) = default;
    };

    struct Outcome {
        UserJob job;
        bool stopped = false;    ///< not running any more after the attempt
        bool wasLoaded = false;  ///< was running and has been stopped by the attempt
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    struct Tools {
        std::string launchctl = "/bin/launchctl";
        std::string systemctl = "/usr/bin/systemctl";
        /// The real user whose session is meant; empty: this process's real user.
        std::optional<uid_t> user;
    };

    BackgroundItems() = default;
    explicit BackgroundItems(Tools tools) : tools_(std::move(tools)) {}

    /// One outcome per job with a valid label, in order, each tool run awaited before the next.
    std::vector<Outcome> stop(const std::vector<UserJob>& jobs, std::stop_token stop = {}) const;
    /// Starts again the jobs that were running and whose definition still exists; the number started.
    int start(const std::vector<Outcome>& outcomes, std::stop_token stop = {}) const;

    /// A launchd label: 1 to 255 ASCII letters, digits, ".", "_" and "-", not beginning with "-".
    static bool isValidLabel(std::string_view label);
    /// A user service's unit name: a valid label ending in ".service" (letters, digits, ".", "_", "-",
    /// "@" and "\" are what unit names allow; only the first set is accepted here).
    static bool isValidUnitName(std::string_view unit);

    /// Runs launchctl with the arguments; its exit status, or nothing when it could not start or
    /// ended by a signal.
    std::optional<int> runLaunchctl(const std::vector<std::string>& arguments, std::stop_token stop = {}) const;
    std::optional<int> runSystemctl(const std::vector<std::string>& arguments, std::stop_token stop = {}) const;

private:
    uid_t user() const;
    Tools tools_;
};

}  // namespace uninstaller

template <>
struct std::hash<uninstaller::BackgroundItems::UserJob> {
    std::size_t operator()(const uninstaller::BackgroundItems::UserJob& job) const noexcept;
};
template <>
struct std::hash<uninstaller::BackgroundItems::Outcome> {
    std::size_t operator()(const uninstaller::BackgroundItems::Outcome& outcome) const noexcept;
};
