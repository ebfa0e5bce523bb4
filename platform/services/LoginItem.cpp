/*
 * Makes a program start with the desktop session by keeping one autostart entry file, whose
 * presence and content are the only record of the registration. Registering creates the folder,
 * replaces the entry and then launches the program; unregistering deletes the entry before it asks
 * a running copy to quit. Status is read afresh from the file on each call, so edits made
 * elsewhere show up. The fake keeps the same interface in memory, with its status, failure and
 * call log behind one mutex.
 */
#include "platform/services/LoginItem.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/PrivateFiles.h"
#include "platform/ReadFile.h"
#include "platform/WriteFile.h"
#include "platform/desktop-entry/DesktopEntryText.h"

namespace platform {

namespace {

constexpr std::size_t entryLimit = 64 * 1024;

ServiceError errorOf(const char* operation, const SystemError& error) {
    return ServiceError{operation, error.code, error.description()};
}

}  // namespace

std::filesystem::path AutostartLoginItem::defaultFolder() {
    // A relative or empty value is passed over, as the XDG base directory rules ask; with HOME
    // unusable as well, the result is "/.config/autostart".
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::filesystem::path(config) / "autostart";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && home[0] == '/' ? home : "/") / ".config" / "autostart";
}

std::filesystem::path AutostartLoginItem::entryPath() const {
    return options_.folder / (options_.identifier + ".desktop");
}

std::string AutostartLoginItem::quotedArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            // The entry's string escape turns "\\" into "\", which the Exec quoting then reads as
            // the escape of the next character.
            quoted += "\\\\";
            // A "$" thus leaves here as two backslashes and "$", so the argument a$b is written as
            // "a\\$b" with its quotes.
            quoted += c;
        } else if (c == '%') {
            // A single "%" would start a field code such as %f in an Exec line.
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

std::string AutostartLoginItem::entryText(const std::string& executable, const std::string& name) {
    std::string text = "[Desktop Entry]\nType=Application\nName=";
    // A line break in the name would end the Name line and let the rest pass as another key:
    // "A\nHidden=true" becomes "A Hidden=true" on one line.
    for (const char c : name) text += (c == '\n' || c == '\r') ? ' ' : c;
    text += "\nExec=" + quotedArgument(executable) + "\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n";
    return text;
}

bool AutostartLoginItem::entryIsEnabled(std::string_view text) {
    const auto keys = readDesktopEntryKeys(text);
    return keys.isApplication && !keys.exec.empty() && !keys.hidden && keys.autostartEnabled;
}

std::int64_t AutostartLoginItem::status() {
    auto text = readFile(entryPath().string(), {.limit = entryLimit, .regularOnly = true});
    // Every read failure, not just a missing file, counts as not registered, so callers get no
    // error from here.
    if (!text) return LoginItemStatusCode::notRegistered;
    return entryIsEnabled(*text) ? LoginItemStatusCode::enabled : LoginItemStatusCode::notRegistered;
}

support::Result<void, ServiceError> AutostartLoginItem::registerItem() {
    // The folder has to exist before the entry can be written into it; a failure at either step
    // returns before anything is launched.
    if (auto made = makePrivateFolders(options_.folder.string()); !made)
        return support::unexpected(ServiceError{"register", made.error().code, errnoText(made.error().code)});
    if (auto written = replaceFile(entryPath().string(), entryText(options_.executable, options_.name)); !written)
        return support::unexpected(errorOf("register", written.error()));
    // Without an isRunning callback the program is taken as not running, so launch is still tried;
    // without a launch callback only the entry is written.
    const bool running = options_.isRunning && options_.isRunning();
    if (!running && options_.launch && !options_.launch())
        return support::unexpected(ServiceError{"register", ENOEXEC, options_.executable + " could not be started"});
    return {};
}

support::Result<void, ServiceError> AutostartLoginItem::unregisterItem() {
    const auto path = entryPath();
    // An entry that is already gone counts as removed, so unregistering twice succeeds. Any other
    // failure returns with the running copy left alone.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return support::unexpected(errorOf("unregister", SystemError::fromErrno("unlink", path.string())));
    if (options_.isRunning && options_.isRunning() && options_.quitAndWait) options_.quitAndWait();
    return {};
}

std::int64_t FakeLoginItem::status() {
    std::lock_guard lock(mutex_);
    calls_.push_back("status");
    return status_;
}

support::Result<void, ServiceError> FakeLoginItem::registerItem() {
    std::lock_guard lock(mutex_);
    // Logged before the failure check, so failed calls appear in calls() too; a set failure stays
    // in force until setFailure clears it, and leaves the status as it was.
    calls_.push_back("register");
    if (failure_) return support::unexpected(*failure_);
    status_ = LoginItemStatusCode::enabled;
    return {};
}

support::Result<void, ServiceError> FakeLoginItem::unregisterItem() {
    std::lock_guard lock(mutex_);
    calls_.push_back("unregister");
    if (failure_) return support::unexpected(*failure_);
    status_ = LoginItemStatusCode::notRegistered;
    return {};
}

void FakeLoginItem::setStatus(std::int64_t status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void FakeLoginItem::setFailure(std::optional<ServiceError> failure) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
}

std::vector<std::string> FakeLoginItem::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

}  // namespace platform
