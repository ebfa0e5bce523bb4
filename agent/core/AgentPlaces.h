#pragma once
// Where the agent finds things: the path context its catalog paths are read against, the main
// application it belongs to (identifier and bundle), the folder of the space history it shares with
// that application, and the optional fixture root of a test run. One value per process, built on
// first use; every user takes a copy.
//
// The agent's bundle lies in "<app>.app/Contents/Library/LoginItems/", so four levels above it is
// the application's bundle, accepted only when it is an ".app" whose identifier is the
// application's. A fixture run (launch argument "-FixtureRoot" PATH) works inside the fixture: root
// the fixture, home "<root>/Users/tester".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/PathContext.h"

namespace agent {

struct AgentPlaces {
    rules::PathContext context = rules::PathContext("/", "/");
    std::string appBundleID;
    std::optional<std::filesystem::path> appURL;
    std::filesystem::path historyFolder;
    std::optional<std::string> fixtureRoot;

    /// The agent's own identifier for logs, names and its defaults domain: the bundle's, else
    /// "org.pardle.Pardle.agent".
    std::string agentIdentifier;

    /// The process's value, built on first read (thread-safe) from the launch options set before.
    static const AgentPlaces& live();
    /// The options `live` reads (the "-Key value" pairs after the mode); call before its first read.
    static void setLaunchOptions(std::vector<std::string> options);

    /// What `live` builds: from the agent's identifier (none when its bundle has none), its bundle
    /// folder (empty outside a bundle) and the launch options. The history folder is the
    /// application's ($XDG_DATA_HOME/<app id>/History).
    static AgentPlaces make(const std::optional<std::string>& agentIdentifier, const std::filesystem::path& agentBundle,
                            const std::vector<std::string>& options);

    /// The main application's executable inside `appURL`.
    std::optional<std::filesystem::path> appExecutable() const;

    friend bool operator==(const AgentPlaces&, const AgentPlaces&) = default;
};

/// "<app id>" from "<app id>.agent"; other identifiers whole.
std::string appIdentifierOf(std::string_view agentIdentifier);

/// The value of the last "-Key value" pair named `key` in `options`; none when absent.
std::optional<std::string> optionValue(const std::vector<std::string>& options, std::string_view key);

}  // namespace agent
