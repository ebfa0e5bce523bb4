/*
 * Takes the helper from its command line to an exit status. Options that only print are answered
 * first; the rest needs the package's identity, then loads the configuration and raises the
 * open-file limit. A configuration check ends there, before unfinished changes are settled or a
 * socket is opened. Listening goes on to settle those changes, obtain a listener and hand it to
 * HelperServer, whose run blocks until the helper is idle or stopped. The server's options refer
 * to the local logger and to the caller's `parts`, so both have to outlive the server.
 */
#include "helper/core/HelperProgram.h"

#include <getopt.h>

#include <cstdio>

#include "helper-protocol/HelperIdentity.h"
#include "helper/core/AdministratorCheck.h"
#include "helper/core/HelperConfiguration.h"
#include "helper/core/HelperServer.h"
#include "helper/core/PrivilegedTrash.h"
#include "platform/Logger.h"
#include "platform/ProcessResources.h"
#include "platform/fsops/FileOps.h"
#include "platform/services/IdentityManifest.h"
#include "platform/services/UnixSocket.h"
#include "support/Translation.h"

namespace helper {

// A soft limit of 1024 under a hard limit of 524288 becomes 4096; under a hard limit of 2048 it
// becomes 2048, as the soft limit may not exceed the hard one. A current value of 4096 or more
// comes back unchanged, so nothing is lowered.
FileLimit raisedFileLimit(FileLimit limit) {
    if (limit.current >= 4096) return limit;
    limit.current = std::min<std::uint64_t>(limit.maximum, 4096);
    return limit;
}

void raiseOpenFileLimit() {
    platform::raiseOpenFileLimit(4096);
}

namespace {

// Derived from the manifest's path, which is the executable's path with ".identity" added:
// "/a/PardleHelper.identity" gives "/a/PardleHelper". Without a usable manifest the result is "/",
// which lies in no ".app" folder, so HelperConfiguration::load reports a problem.
std::string executablePath() {
    auto manifest = platform::ownIdentityManifestPath();
    const std::string suffix = ".identity";
    if (!manifest || manifest->size() < suffix.size()) return "/";
    return manifest->substr(0, manifest->size() - suffix.size());
}

/// The helper's own socket, when no service manager handed one down: "/run/<own id>/socket" in a
/// folder that only root may change, open to every user for connecting.
support::Result<platform::UnixListener, platform::SocketError> ownListener(const std::string& ownIdentifier) {
    const std::string path = platform::serviceSocketPath(ownIdentifier);
    // The folder must exist before a socket can be bound in it. The result of making it is ignored
    // because it may already be there; if it is really absent, listening fails and runHelper
    // reports that.
    const std::string folder = path.substr(0, path.rfind('/'));
    (void)platform::makeFolderAt(platform::workingFolder, folder.c_str(), 0755);
    // On Linux, connecting to a Unix socket needs write permission on it, hence 0666.
    return platform::UnixListener::listen(path, 0666);
}

std::string helpText() {
    return support::trFormat(
        "PardleHelper",
        "Usage: PardleHelper [--check-configuration]\n"
        "The privileged helper of {0}. The service manager starts it as root when the application\n"
        "connects to its socket; it moves items that belong to the system or to other users into the\n"
        "Trash of the user who asked, after polkit has confirmed an administrator's consent, and quits\n"
        "after a minute without work. It is not meant to be started by hand.\n"
        "\n"
        "      --check-configuration  print whether the helper is ready (its rules and version) and exit:\n"
        "                             0 ready, 1 not ready, 78 when its package gave it no identity\n"
        "  -h, --help                 show this help and exit\n"
        "  -V, --version              show the version and exit\n")(support::applicationDisplayName());
}

void writeOut(const std::string& text, std::FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

// getopt_long takes mutable `char*`, so it is given copies of the arguments. `copies` must not
// change once `argv` points into its strings.
CommandLine readCommandLine(const std::vector<std::string>& arguments) {
    std::vector<std::string> copies = arguments;
    if (copies.empty()) copies.emplace_back("PardleHelper");
    std::vector<char*> argv;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    static const option longOptions[] = {
        {"check-configuration", no_argument, nullptr, 'c'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // "+": the options end at the first other argument, which selects listening whatever follows.
    optind = 0;
    // The zero in `optind` makes glibc start its scan afresh, so that an earlier call in the same
    // process has no effect on this one. The zero in `opterr` silences getopt's own message, since
    // runHelper prints `problem` instead.
    opterr = 0;
    const int argc = static_cast<int>(copies.size());
    CommandLine line;
    for (;;) {
        // Remembers which argument getopt is about to look at, as `optind` may have moved past it
        // by the time an error is returned. For "PardleHelper --bogus" the first round has
        // `optind` 0, so `previous` is 1 and the message names "--bogus".
        const int previous = optind == 0 ? 1 : optind;
        // An unambiguous beginning of a long option is accepted too: "--check" selects the
        // configuration check.
        const int choice = getopt_long(argc, argv.data(), "+hV", longOptions, nullptr);
        if (choice == -1) break;
        switch (choice) {
            case 'c':
                line.action = CommandLine::Action::checkConfiguration;
                return line;  // what follows is not looked at
            case 'h':
                line.action = CommandLine::Action::help;
                return line;
            case 'V':
                line.action = CommandLine::Action::version;
                return line;
            default:
                line.action = CommandLine::Action::wrong;
                line.problem =
                    support::trFormat("PardleHelper", "unknown option ''{0}'' (try ''PardleHelper --help'')")(
                        previous < argc ? copies[static_cast<std::size_t>(previous)] : std::string());
                return line;
        }
    }
    return line;
}

int runHelper(const std::vector<std::string>& arguments, const ProgramParts& parts) {
    const CommandLine commandLine = readCommandLine(arguments);
    switch (commandLine.action) {
        case CommandLine::Action::help:
            writeOut(helpText(), stdout);
            return 0;
        case CommandLine::Action::version:
            writeOut(std::string("PardleHelper ") + PARDLE_VERSION + "\n", stdout);
            return 0;
        case CommandLine::Action::wrong:
            writeOut(support::trFormat("PardleHelper", "PardleHelper: {0}")(commandLine.problem) + "\n", stderr);
            return 2;
        case CommandLine::Action::listen:
        case CommandLine::Action::checkConfiguration:
            break;
    }
    namespace identity = helper_protocol::HelperIdentity;
    const auto& own = identity::ownIdentifier();
    const platform::Logger log(own.value_or("helper"), "helper");
    const auto appIdentifier = own ? identity::appIdentifier(*own) : std::nullopt;
    // In the journal under the application's identifier, with the application and its agent.
    if (appIdentifier) platform::setJournalIdentifier(*appIdentifier);
    const auto& team = identity::ownTeamIdentifier();
    const auto requirement = appIdentifier && team
                                 ? identity::requirementText(*appIdentifier, *team, identity::requiresDeveloperID)
                                 : std::nullopt;
    if (!own || !appIdentifier || !team || !requirement) {
        log.error("The helper has no identity from its package; it won't accept connections.");
        return 78;
    }
    auto configuration = std::make_shared<const HelperConfiguration>(
        HelperConfiguration::load(executablePath(), *own, *appIdentifier, *team));
    // The reason is the helper's own configuration (its bundle, catalog and identity), which an
    // administrator needs to read.
    if (configuration->problem) log.error("The helper won't act: {}", *configuration->problem);
    raiseOpenFileLimit();
    if (commandLine.action == CommandLine::Action::checkConfiguration) {
        const auto line = configuration->checkLine() + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        return configuration->problem ? 1 : 0;
    }

    // Changes a previous run announced but did not finish are finished or undone first.
    {
        const std::string folder = parts.recordFolder.value_or(configuration->recordFolder);
        // Runs before a listener is obtained, so no request of this run is being served while old
        // changes are settled. `parts.clock` must be set by now.
        const auto settled = PrivilegedTrash::settleIntents(MovedItems(folder), &Caller::make, *parts.clock);
        if (settled > 0) log.info("Settled {} changes an earlier run left unfinished", settled);
    }

    auto listener =
        parts.activatedDescriptor ? platform::UnixListener::adopt(*parts.activatedDescriptor) : ownListener(*own);
    if (!listener) {
        log.error("The helper can't listen: {}", listener.error().description());
        return 1;
    }
    const std::string actionID = identity::administratorActionID(*appIdentifier);
    HelperServer::Options options;
    options.configuration = configuration;
    options.clock = parts.clock;
    options.logger = &log;
    options.snapshots = std::make_shared<LocalSnapshotTool>();
    options.recordFolder = parts.recordFolder.value_or("");
    // Answers false when there is no authority to ask, or no pid or start time to name the process
    // by. The start time goes along with the pid because the system reuses pids: the pair tells
    // the accepted peer from a later process with the same number.
    options.isAdministrator = [&parts, actionID](const platform::PeerProcess& peer) {
        const auto& credentials = peer.credentials();
        if (!parts.authorityFor || credentials.pid <= 0 || !peer.startTime()) return false;
        // polkit judges the user the socket recorded, never whoever the process's pid runs as by now.
        const platform::PolkitSubject subject{credentials.pid, *peer.startTime(), credentials.uid};
        auto authority = parts.authorityFor(subject, actionID);
        return authority && holdsAdministratorRight(*authority);
    };
    HelperServer server(std::move(listener).value(), std::move(options));
    log.info("The helper is listening as {}", *own);
    // `run` returns true when idleness ended it and false when it was stopped some other way; the
    // exit status is 0 in both cases.
    if (server.run()) log.info("The helper is idle and quits");
    return 0;
}

}  // namespace helper
