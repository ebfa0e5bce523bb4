#pragma once
// The helper program's start: its command line (--help, --version, --check-configuration, a wrong
// option exit 2), its identity (exit 78 without one), its configuration, the
// open-file limit, then "--check-configuration" (print and exit 0 or 1) or listening until idle
// (exit 0). The environment is never read here: the caller passes what socket activation handed
// down, and the installed program clears its environment before anything else.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/AdminAuthority.h"
#include "support/Clock.h"

namespace helper {

struct ProgramParts {
    /// The listening descriptor handed down by the service manager, if any.
    std::optional<int> activatedDescriptor;
    /// The authority that checks a peer process for the administrator action: the peer as it was
    /// accepted (pid and start time) with the user it connected as.
    std::function<std::unique_ptr<platform::AdminAuthority>(const platform::PolkitSubject& peer,
                                                            const std::string& actionID)>
        authorityFor;
    support::Clock* clock = nullptr;
    /// The journal's folder in place of the configuration's (the test build only).
    std::optional<std::string> recordFolder;
};

/// What the command line asks for. Options end at the first other argument; whatever follows an
/// option that selects an action is not looked at.
struct CommandLine {
    enum class Action { listen, checkConfiguration, help, version, wrong };
    Action action = Action::listen;
    /// For `wrong`: one line naming the option and how to get help.
    std::string problem;
};
/// `arguments` holds the program path first, as argv does.
CommandLine readCommandLine(const std::vector<std::string>& arguments);

/// The program's exit status: --help and --version answer at once (0), a wrong option is 2; then
/// as above.
int runHelper(const std::vector<std::string>& arguments, const ProgramParts& parts);

/// Raises the soft open-file limit to min(hard, 4096) when it is below 4096; nothing otherwise.
struct FileLimit {
    std::uint64_t current = 0;
    std::uint64_t maximum = 0;
};
FileLimit raisedFileLimit(FileLimit limit);
void raiseOpenFileLimit();

}  // namespace helper
