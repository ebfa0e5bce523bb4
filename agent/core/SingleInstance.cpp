/*
 * Decides whether this process may stay. claim() returns an object that has to be kept alive for
 * as long as the claim should last, or null when the process should leave. One way is tried, never
 * both: a connected bus settles the matter, and a refused name doesn't lead on to the lock.
 * ownsName_ and lockDescriptor_ record what was taken, so the destructor gives back just that.
 */
#include "agent/core/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cstdlib>

namespace agent {

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& agentIdentifier,
                                                      const std::filesystem::path& fallbackFolder,
                                                      std::function<void()> quit) {
    std::unique_ptr<SingleInstance> instance(new SingleInstance(agentIdentifier, std::move(quit)));
    auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() != nullptr) {
        const auto name = QString::fromStdString(agentIdentifier);
        auto reply = bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                                      QDBusConnectionInterface::DontAllowReplacement);
        // A failed call to the bus counts as a refusal, like a name already taken.
        if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) return nullptr;
        instance->ownsName_ = true;
        bus.registerObject("/", instance.get(), QDBusConnection::ExportScriptableSlots);
        return instance;
    }
    std::filesystem::path folder = fallbackFolder;
    // A relative or empty value is ignored, and the fallback folder stays.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') folder = runtime;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const auto path = folder / (agentIdentifier + ".lock");
    // Close-on-exec keeps programs started by the agent from inheriting the descriptor, which
    // would hold the lock after the agent has gone.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return instance;  // nothing to hold: run rather than never run
    // Without LOCK_NB a second copy would wait here for the first to end.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    instance->lockDescriptor_ = descriptor;
    return instance;
}

SingleInstance::~SingleInstance() {
    if (ownsName_) {
        auto bus = QDBusConnection::sessionBus();
        bus.unregisterObject("/");
        bus.unregisterService(QString::fromStdString(name_));
    }
    // Closing the descriptor releases the lock. The file stays, and the next claim opens it again.
    if (lockDescriptor_ >= 0) ::close(lockDescriptor_);
}

void SingleInstance::Quit() {
    if (quit_) quit_();
}

}  // namespace agent
