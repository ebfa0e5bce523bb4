#include "helper/core/HelperProgram.h"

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

namespace helper {

FileLimit raisedFileLimit(FileLimit limit) {
    if (limit.current >= 4096) return limit;
    limit.current = std::min<std::uint64_t>(limit.maximum, 4096);
    return limit;
}

void raiseOpenFileLimit() {
    platform::raiseOpenFileLimit(4096);
}

namespace {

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
    const std::string folder = path.substr(0, path.rfind('/'));
    (void)platform::makeFolderAt(platform::workingFolder, folder.c_str(), 0755);
    return platform::UnixListener::listen(path, 0666);
}

}  // namespace

int runHelper(const std::vector<std::string>& arguments, const ProgramParts& parts) {
    namespace identity = helper_protocol::HelperIdentity;
    const auto& own = identity::ownIdentifier();
    const platform::Logger log(own.value_or("helper"), "helper");
    const auto appIdentifier = own ? identity::appIdentifier(*own) : std::nullopt;
    const auto& team = identity::ownTeamIdentifier();
    const auto requirement = appIdentifier && team
                                 ? identity::requirementText(*appIdentifier, *team, identity::requiresDeveloperID)
                                 : std::nullopt;
    if (!own || !appIdentifier || !team || !requirement) {
        log.error("The helper isn't signed by a team; it won't accept connections.");
        return 78;
    }
    auto configuration = std::make_shared<const HelperConfiguration>(
        HelperConfiguration::load(executablePath(), *own, *appIdentifier, *team));
    if (configuration->problem) log.error("The helper won't act: {}", platform::privateValue(*configuration->problem));
    raiseOpenFileLimit();
    if (arguments.size() >= 2 && arguments[1] == "--check-configuration") {
        const auto line = configuration->checkLine() + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        return configuration->problem ? 1 : 0;
    }

    // Changes a previous run announced but did not finish are finished or undone first.
    {
        const std::string folder = parts.recordFolder.value_or(configuration->recordFolder);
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
    options.isAdministrator = [&parts, actionID](const platform::PeerCredentials& peer) {
        if (!parts.authorityFor || peer.pid <= 0) return false;
        auto authority = parts.authorityFor(peer.pid, actionID);
        return authority && holdsAdministratorRight(*authority);
    };
    HelperServer server(std::move(listener).value(), std::move(options));
    log.info("The helper is listening as {}", *own);
    if (server.run()) log.info("The helper is idle and quits");
    return 0;
}

}  // namespace helper
