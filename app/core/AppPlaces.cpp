/*
 * Works out the folders and the path context of a run from the environment, the launch arguments
 * and the bundle identifier. The arguments have to be recorded before the first call of shared,
 * which builds the places once and keeps them. A fixture root replaces the context's root and
 * home, and with them the Trash folder that is looked up.
 */
#include "app/core/AppPlaces.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "cleanup/restore/UserTrash.h"
#include "platform/bundle/BundleInfo.h"

namespace app {
namespace {

std::mutex argumentsMutex;
std::vector<std::string>& launchArguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

// A relative or empty value counts as unset. Without an absolute HOME the fallback hangs off the
// root, so ".cache" becomes "/.cache".
std::filesystem::path xdgFolder(const std::function<const char*(const char*)>& environment, const char* variable,
                                const char* fallback) {
    const char* value = environment(variable);
    if (value != nullptr && value[0] == '/') return value;
    const char* home = environment("HOME");
    return std::filesystem::path(home != nullptr && home[0] == '/' ? home : "/") / fallback;
}

}  // namespace

const char* processEnvironment(const char* name) {
    return std::getenv(name);
}

std::filesystem::path userDataFolder(const std::function<const char*(const char*)>& environment) {
    return xdgFolder(environment, "XDG_DATA_HOME", ".local/share");
}

std::filesystem::path userCachesFolder(const std::function<const char*(const char*)>& environment) {
    return xdgFolder(environment, "XDG_CACHE_HOME", ".cache");
}

std::optional<std::string> fixtureRootOf(const std::vector<std::string>& arguments,
                                         const std::function<const char*(const char*)>& environment) {
    std::optional<std::string> root;
    // Stopping one short means a flag in last place, with no value after it, is ignored. A
    // relative path given here still keeps the variable from being read, and the result is then
    // none.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-FixtureRoot") root = arguments[i + 1];
    }
    if (!root) {
        if (const char* value = environment("PARDLE_FIXTURE_ROOT")) root = value;
    }
    if (!root || root->empty() || root->front() != '/') return std::nullopt;
    return rules::PathContext::normalized(*root);
}

AppPlaces AppPlaces::make(const std::optional<std::string>& bundleIdentifier,
                          const std::function<const char*(const char*)>& environment,
                          const std::vector<std::string>& arguments) {
    const auto fixture = fixtureRootOf(arguments, environment);
    // A fixture of "/" is emptied before joining, giving "/Users/tester" rather than
    // "//Users/tester".
    rules::PathContext context =
        fixture ? rules::PathContext(*fixture, (*fixture == "/" ? std::string() : *fixture) + "/Users/tester")
                : rules::PathContext::current();
    const std::string identifier = bundleIdentifier && !bundleIdentifier->empty()
                                       ? *bundleIdentifier
                                       : std::string(platform::BundleInfo::fallbackIdentifier);
    // The fixture changes only the context and the recorded root; the support and cache folders
    // come from the environment either way.
    return AppPlaces{std::move(context), "/", userDataFolder(environment) / identifier, fixture,
                     userCachesFolder(environment) / identifier};
}

void AppPlaces::setLaunchArguments(int argc, const char* const* argv) {
    std::lock_guard lock(argumentsMutex);
    auto& arguments = launchArguments();
    arguments.clear();
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
}

const AppPlaces& AppPlaces::shared() {
    static const AppPlaces places = [] {
        std::vector<std::string> arguments;
        {
            // Held only for the copy, so make runs without the lock.
            std::lock_guard lock(argumentsMutex);
            arguments = launchArguments();
        }
        return make(platform::BundleInfo::main().identifier(), processEnvironment, arguments);
    }();
    return places;
}

std::vector<std::string> AppPlaces::trashFolders() const {
    if (!fixtureRoot) return cleanup::UserTrash::folders(context.home());
    const std::string trash = context.home() + "/.Trash";
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling ".Trash" link still counts as
    // present. An error while looking gives no folders.
    if (std::filesystem::symlink_status(trash, ec).type() == std::filesystem::file_type::not_found || ec) return {};
    return {trash};
}

}  // namespace app
