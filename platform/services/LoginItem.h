#pragma once
// A program that starts with the user's session (a login item), in the terms the application was
// designed around: raw statuses 0 to 3, register and unregister.
//
// On Linux (AutostartLoginItem) the item is an XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/<identifier>.desktop" that runs the program. An entry that is
// present and not switched off ("Hidden=true", "X-GNOME-Autostart-enabled=false") is enabled;
// a missing, unreadable, malformed or switched-off entry is not registered. Approval is never
// required here. Registering writes the entry atomically and starts the program unless it runs;
// unregistering removes the entry and asks a running copy to quit, waiting until it has gone.
// Tests use FakeLoginItem.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/ServiceManager.h"
#include "support/Result.h"

namespace platform {

/// Raw login-item statuses (the same numbers as the daemon's).
namespace LoginItemStatusCode {
inline constexpr std::int64_t notRegistered = 0;
inline constexpr std::int64_t enabled = 1;
inline constexpr std::int64_t requiresApproval = 2;
inline constexpr std::int64_t notFound = 3;
}  // namespace LoginItemStatusCode

class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual std::int64_t status() = 0;
    /// Makes the program start with the session, and starts it now.
    virtual support::Result<void, ServiceError> registerItem() = 0;
    /// Stops it starting with the session, and ends the running copy. Blocks until done.
    virtual support::Result<void, ServiceError> unregisterItem() = 0;
};

class AutostartLoginItem final : public LoginItem {
public:
    struct Options {
        /// The entry's name without ".desktop" (the agent's identifier).
        std::string identifier;
        /// The folder of the entries ("$XDG_CONFIG_HOME/autostart").
        std::filesystem::path folder;
        /// The absolute path of the program the entry runs.
        std::string executable;
        /// The name the entry shows.
        std::string name;
        /// Whether a copy of the program runs now.
        std::function<bool()> isRunning;
        /// Starts the program, detached from this one; false when it could not be started.
        std::function<bool()> launch;
        /// Asks the running copy to quit and waits until it has gone (or a time-out passed).
        std::function<void()> quitAndWait;
    };
    explicit AutostartLoginItem(Options options) : options_(std::move(options)) {}

    std::int64_t status() override;
    support::Result<void, ServiceError> registerItem() override;
    support::Result<void, ServiceError> unregisterItem() override;

    /// The entry's file.
    std::filesystem::path entryPath() const;
    /// The entry's text for a program, with the name shown.
    static std::string entryText(const std::string& executable, const std::string& name);
    /// Whether an entry's text turns the program on: a "[Desktop Entry]" group of Type=Application
    /// with an Exec, and neither "Hidden=true" nor "X-GNOME-Autostart-enabled=false".
    static bool entryIsEnabled(std::string_view text);
    /// `Exec=` quoting of one argument: always in double quotes, with `"`, "`", "$" and "\"
    /// escaped by a backslash, and each "%" doubled.
    static std::string quotedArgument(std::string_view argument);
    /// "$XDG_CONFIG_HOME/autostart" when that is absolute, else "$HOME/.config/autostart".
    static std::filesystem::path defaultFolder();

private:
    Options options_;
};

/// A login item whose status and answers the test sets; it records the calls.
class FakeLoginItem final : public LoginItem {
public:
    std::int64_t status() override;
    support::Result<void, ServiceError> registerItem() override;
    support::Result<void, ServiceError> unregisterItem() override;

    void setStatus(std::int64_t status);
    /// The next calls fail with this error (none: they succeed and set the status).
    void setFailure(std::optional<ServiceError> failure);
    /// "status", "register", "unregister", in the order called.
    std::vector<std::string> calls() const;

private:
    mutable std::mutex mutex_;
    std::int64_t status_ = LoginItemStatusCode::notRegistered;
    std::optional<ServiceError> failure_;
    std::vector<std::string> calls_;
};

}  // namespace platform
