/*
 * Drives a systemd socket unit and its service through systemctl, translating between
 * property-list names and unit names and between systemctl's answers and raw status codes. Status
 * queries run systemctl directly and parse its output, while enabling and disabling share one path
 * that goes through pkexec. Both paths first check the marker that shows systemd is running, and
 * start no tool without it. The fake runs nothing: it returns preset answers and records its calls
 * under one mutex.
 */
#include "platform/services/ServiceManager.h"

#include <sys/stat.h>

#include <sstream>

#include "platform/ProcessLauncher.h"

namespace platform {

namespace {

// Strips trailing spaces and line ends only; leading ones stay. The empty test must come first,
// since back() on an empty string is undefined.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

std::string ServiceError::description() const {
    // For example, operation "register" with code 1 and no message gives "register failed (1)".
    if (message.empty()) return operation + " failed (" + std::to_string(code) + ")";
    return operation + " failed: " + message;
}

std::string SystemdServiceManager::unitBaseName(const std::string& plistName) {
    const std::string suffix = ".plist";
    // The size test keeps the subtraction below from wrapping on names shorter than the suffix. A
    // name without the suffix is returned unchanged, so a plain unit name works too.
    if (plistName.size() >= suffix.size() &&
        plistName.compare(plistName.size() - suffix.size(), suffix.size(), suffix) == 0)
        return plistName.substr(0, plistName.size() - suffix.size());
    return plistName;
}

std::int64_t SystemdServiceManager::statusOfShowOutput(const std::string& output) {
    std::istringstream lines(output);
    std::string line, load, fileState;
    while (std::getline(lines, line)) {
        // Calling rfind with position 0 is a prefix test, and 10 and 14 are the lengths of the two
        // prefixes. Lines may come in either order; of a repeated key the last one counts.
        if (line.rfind("LoadState=", 0) == 0) load = trimmed(line.substr(10));
        if (line.rfind("UnitFileState=", 0) == 0) fileState = trimmed(line.substr(14));
    }
    // The load state decides first: without it there is no usable answer, and "not-found" wins
    // whatever the file state says. "LoadState=loaded" with "UnitFileState=disabled" falls through
    // to notRegistered.
    if (load.empty()) return ServiceStatusCode::noAnswer;
    if (load == "not-found") return ServiceStatusCode::notFound;
    if (fileState == "enabled" || fileState == "enabled-runtime") return ServiceStatusCode::enabled;
    return ServiceStatusCode::notRegistered;
}

std::int64_t SystemdServiceManager::daemonStatus(const std::string& plistName) {
    struct stat marker {};
    if (::stat(options_.systemdMarker.c_str(), &marker) != 0) return ServiceStatusCode::noAnswer;
    ProcessRequest request;
    request.executable = options_.systemctlPath;
    // Only the socket unit is asked about, as it is the one registerDaemon enables. The "--" ends
    // the options, so a name that starts with a dash is still read as a unit.
    request.arguments = {"show", "-p", "LoadState", "-p", "UnitFileState", "--", unitBaseName(plistName) + ".socket"};
    request.standardOutput = OutputTarget::captured(64 * 1024);
    request.timeout = std::chrono::seconds(30);
    auto result = ProcessLauncher::run(request);
    // A tool that could not start and one that exited with failure look the same to the caller.
    if (!result || !result->termination.succeeded()) return ServiceStatusCode::noAnswer;
    return statusOfShowOutput(result->standardOutput);
}

support::Result<void, ServiceError> SystemdServiceManager::runPrivileged(const char* operation,
                                                                         std::vector<std::string> arguments) {
    struct stat marker {};
    if (::stat(options_.systemdMarker.c_str(), &marker) != 0)
        return support::unexpected(ServiceError{operation, 0, "systemd is not running on this system"});
    ProcessRequest request;
    request.executable = options_.pkexecPath;
    // pkexec takes the program to run as its first argument, so systemctl's path goes ahead of the
    // arguments meant for systemctl.
    request.arguments = {options_.systemctlPath};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.standardError = OutputTarget::captured(16 * 1024);
    auto result = ProcessLauncher::run(request);
    if (!result) return support::unexpected(ServiceError{operation, result.error().code, result.error().description()});
    // The code is now the tool's termination value and the message its error output; if that is
    // empty, description() falls back to the code.
    if (!result->termination.succeeded())
        return support::unexpected(ServiceError{operation, result->termination.value, trimmed(result->standardError)});
    return {};
}

support::Result<void, ServiceError> SystemdServiceManager::registerDaemon(const std::string& plistName) {
    return runPrivileged("register", {"enable", "--now", "--", unitBaseName(plistName) + ".socket"});
}

support::Result<void, ServiceError> SystemdServiceManager::unregisterDaemon(const std::string& plistName) {
    const auto base = unitBaseName(plistName);
    // Both units are named because stopping the socket alone would leave a helper it had already
    // started running.
    return runPrivileged("unregister", {"disable", "--now", "--", base + ".socket", base + ".service"});
}

// ---- FakeServiceManager ----

void FakeServiceManager::setStatus(std::int64_t status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}
void FakeServiceManager::setRegisterResult(support::Result<void, ServiceError> result) {
    std::lock_guard lock(mutex_);
    register_ = std::move(result);
}
void FakeServiceManager::setUnregisterResult(support::Result<void, ServiceError> result) {
    std::lock_guard lock(mutex_);
    unregister_ = std::move(result);
}
std::int64_t FakeServiceManager::daemonStatus(const std::string& plistName) {
    std::lock_guard lock(mutex_);
    ++statusCount_;
    // Status queries, registrations and removals all append to this one list, so names() shows
    // their order but not which call was which.
    names_.push_back(plistName);
    return status_;
}
support::Result<void, ServiceError> FakeServiceManager::registerDaemon(const std::string& plistName) {
    std::lock_guard lock(mutex_);
    names_.push_back(plistName);
    // The preset result is returned without touching status_, so a test that expects a new status
    // after registering must call setStatus itself.
    return register_;
}
support::Result<void, ServiceError> FakeServiceManager::unregisterDaemon(const std::string& plistName) {
    std::lock_guard lock(mutex_);
    names_.push_back(plistName);
    return unregister_;
}
void FakeServiceManager::openSystemSettingsLoginItems() {
    std::lock_guard lock(mutex_);
    ++openSettingsCount_;
}
int FakeServiceManager::statusCount() const {
    std::lock_guard lock(mutex_);
    return statusCount_;
}
int FakeServiceManager::openSettingsCount() const {
    std::lock_guard lock(mutex_);
    return openSettingsCount_;
}
std::vector<std::string> FakeServiceManager::names() const {
    std::lock_guard lock(mutex_);
    return names_;
}

}  // namespace platform
