/*
 * Works out where the agent and its enclosing application live and which file tree they look at.
 * Launch options are stored under a lock, and the first call of live() copies them and builds the
 * one set of places the process then keeps, so they must be set before that call. make() does the
 * deriving from its arguments: identifiers first, then the enclosing bundle, which is accepted
 * only if its identifier matches, then the history folder and the path context. A fixture root
 * among the options moves that context into another tree.
 */
#include "agent/core/AgentPlaces.h"

#include <mutex>

#include "history/HistoryStore.h"
#include "platform/bundle/BundleInfo.h"

namespace agent {
namespace {

std::mutex optionsMutex;
// Held inside a function so that the list exists at its first use, whatever the order in which
// other files' globals are set up. Callers hold optionsMutex.
std::vector<std::string>& launchOptions() {
    static std::vector<std::string> options;
    return options;
}

}  // namespace

// "org.example.agent" becomes "org.example"; an identifier without the suffix is returned
// unchanged.
std::string appIdentifierOf(std::string_view agentIdentifier) {
    constexpr std::string_view suffix = ".agent";
    if (agentIdentifier.size() >= suffix.size() && agentIdentifier.ends_with(suffix)) {
        agentIdentifier.remove_suffix(suffix.size());
    }
    return std::string(agentIdentifier);
}

// Looks for "-key" followed by its value. The last one wins: "-FixtureRoot /a -FixtureRoot /b"
// gives "/b". The value is stepped over, so it is not taken for a key itself, and a key at the
// very end has no value and is ignored.
std::optional<std::string> optionValue(const std::vector<std::string>& options, std::string_view key) {
    std::optional<std::string> value;
    for (std::size_t i = 0; i + 1 < options.size(); ++i) {
        const auto& option = options[i];
        if (option.size() == key.size() + 1 && option[0] == '-' && std::string_view(option).substr(1) == key) {
            value = options[i + 1];
            ++i;
        }
    }
    return value;
}

AgentPlaces AgentPlaces::make(const std::optional<std::string>& agentIdentifier,
                              const std::filesystem::path& agentBundle, const std::vector<std::string>& options) {
    AgentPlaces places;
    places.agentIdentifier = agentIdentifier && !agentIdentifier->empty()
                                 ? *agentIdentifier
                                 : std::string(platform::BundleInfo::fallbackIdentifier) + ".agent";
    places.appBundleID = appIdentifierOf(places.agentIdentifier);

    if (!agentBundle.empty()) {
        auto candidate = agentBundle.lexically_normal();
        // A path ending in a slash has an empty last part, which would use up one of the four
        // steps below.
        if (!candidate.has_filename()) candidate = candidate.parent_path();
        // Four steps lead from Main.app/Contents/Library/LoginItems/Agent.app up to Main.app. The
        // walk stops early at the root of a short path.
        for (int level = 0; level < 4 && candidate.has_relative_path(); ++level) candidate = candidate.parent_path();
        if (candidate.extension() == ".app") {
            const auto info = platform::BundleInfo::read(candidate / "Contents/Info.plist", candidate);
            // Another application that happens to enclose the agent has a different identifier and
            // is not taken; appURL then stays empty and the agent has no application to open.
            if (info.identifier() == places.appBundleID) places.appURL = candidate;
        }
    }

    places.historyFolder = history::HistoryStore::defaultFolder(places.appBundleID);

    auto root = optionValue(options, "FixtureRoot");
    // A relative or empty root is ignored and the real system's context is used.
    if (root && !root->empty() && root->front() == '/') {
        const auto fixture = rules::PathContext::normalized(*root);
        places.fixtureRoot = fixture;
        // For a root of "/" the prefix is left empty, giving "/Users/tester" and not
        // "//Users/tester".
        places.context = rules::PathContext(fixture, (fixture == "/" ? std::string() : fixture) + "/Users/tester");
    } else {
        places.context = rules::PathContext::current();
    }
    return places;
}

void AgentPlaces::setLaunchOptions(std::vector<std::string> options) {
    std::lock_guard lock(optionsMutex);
    launchOptions() = std::move(options);
}

const AgentPlaces& AgentPlaces::live() {
    // Built once, at the first call, even if several threads arrive together. Options set later
    // have no effect on it.
    static const AgentPlaces places = [] {
        std::vector<std::string> options;
        {
            // The lock covers just the copy, so it is not held while make() reads bundles from
            // disk.
            std::lock_guard lock(optionsMutex);
            options = launchOptions();
        }
        const auto& bundle = platform::BundleInfo::main();
        return make(bundle.identifier(), bundle.bundlePath(), options);
    }();
    return places;
}

std::optional<std::filesystem::path> AgentPlaces::appExecutable() const {
    if (!appURL) return std::nullopt;
    return *appURL / "Contents/MacOS/Pardle";
}

}  // namespace agent
