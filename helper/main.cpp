// PardleHelper: the privileged helper, started as root by the service manager.
#include <cstdlib>
#include <string>
#include <vector>

#include "helper/core/HelperProgram.h"
#include "platform/ProcessResources.h"
#include "platform/services/AdminAuthority.h"
#include "platform/services/BootClock.h"
#include "platform/services/UnixSocket.h"

int main(int argc, char** argv) {
    helper::ProgramParts parts;
    parts.activatedDescriptor = platform::socketActivationDescriptor(
        std::getenv("LISTEN_PID"), std::getenv("LISTEN_FDS"), platform::ownProcessID());
    // Nothing a caller's environment says reaches the helper or its children.
    platform::clearEnvironment();
    parts.clock = &platform::BootClock::shared();
    parts.authorityFor = [](const platform::PolkitSubject& peer,
                            const std::string& actionID) -> std::unique_ptr<platform::AdminAuthority> {
        platform::PolkitAuthority::Options options;
        options.actionID = actionID;
        options.process = peer.pid;
        options.subject = peer;
        // Asked without interaction, polkit answers at once; a check that hangs is a refusal.
        options.timeout = std::chrono::seconds(25);
        return std::make_unique<platform::PolkitAuthority>(options);
    };
    return helper::runHelper(std::vector<std::string>(argv, argv + argc), parts);
}
