#pragma once
// The agent's command line. One executable serves three modes, chosen by the first argument alone:
// "--measure" the measurement child, "--leftovers" the leftover child (its bundle identifier is the
// next argument, taken verbatim), anything else the agent itself. Options ("-Key value" pairs) are
// read only after these, so that no later argument, such as an application's identifier, can change
// the mode.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agent {

struct LaunchMode {
    enum class Mode { agent, measure, leftovers };
    Mode mode = Mode::agent;
    /// The leftover child's bundle identifier; none when nothing follows "--leftovers".
    std::optional<std::string> subject;
    /// The arguments after the mode (and the subject).
    std::vector<std::string> options;

    /// `arguments` holds the program path first, as argv does.
    static LaunchMode of(const std::vector<std::string>& arguments);

    friend bool operator==(const LaunchMode&, const LaunchMode&) = default;
};

/// What the agent's own command line asks for (the child modes aside), read with
/// QCommandLineParser: --help, --version, and "-FixtureRoot PATH" for automated runs; anything else
/// is wrong (one line naming it, exit status 2).
struct AgentCommandLine {
    enum class Action { run, help, version, wrong };
    Action action = Action::run;
    /// For `wrong`: what was wrong, one line without the program's name.
    std::string problem;

    /// `arguments` holds the program path first, as argv does.
    static AgentCommandLine read(const std::vector<std::string>& arguments);
    /// The text of --help.
    static std::string helpText();
};

/// A signed 64-bit decimal: an optional "+" or "-", then digits 0 to 9 only, within range; none for
/// an empty text or any other character.
std::optional<std::int64_t> parseSignedDecimal(std::string_view text);

}  // namespace agent
