/*
 * Claims the agent's place in the session and serves `Quit` on the bus while the claim is held.
 * The instance is made and offered on the bus first, and takes over the platform guard only once
 * the guard says this copy is the first. On the other outcomes the half-made instance is destroyed
 * on return, which also withdraws the bus object.
 */
#include "agent/tray/SingleInstance.h"

#include <QDBusConnection>
#include <cstdio>

#include "platform/Logger.h"
#include "platform/qt/SingleInstance.h"
#include "support/Translation.h"

namespace agent {

SingleInstance::SingleInstance(std::function<void()> quit) : quit_(std::move(quit)) {}

// Asks about the lock by identifier and folder, the same two values that `claim` passes on as
// options; a caller must give both functions the same ones.
bool SingleInstance::anotherCopyRuns(const std::string& agentIdentifier, const std::filesystem::path& fallbackFolder) {
    return platform::SingleInstance::lockIsHeld(fallbackFolder.string(), QString::fromStdString(agentIdentifier));
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& agentIdentifier,
                                                      const std::filesystem::path& fallbackFolder,
                                                      std::function<void()> quit, bool* refused) {
    platform::SingleInstance::Options options;
    options.appId = QString::fromStdString(agentIdentifier);
    options.fallbackFolder = fallbackFolder.string();
    options.activatesOther = false;
    // `Quit` is served before the name is asked for: whoever sees the name may ask this copy to
    // quit at once, and must not be told there is no such object.
    std::unique_ptr<SingleInstance> instance(new SingleInstance(std::move(quit)));
    auto bus = QDBusConnection::sessionBus();
    // Stays false without a bus or when "/" is already taken in this process. The claim goes on
    // regardless, only without `Quit`.
    instance->offered_ =
        bus.isConnected() && bus.registerObject("/", instance.get(), QDBusConnection::ExportScriptableSlots);
    auto place = platform::SingleInstance::claim(options);
    if (place->outcome() == platform::SingleInstance::Outcome::unsure) {
        platform::Logger(agentIdentifier, "agent")
            .error("The agent can't tell whether it runs already: {}", platform::privateValue(place->problem()));
        const auto line = support::trFormat("Agent",
                                            "{0} can't tell whether it is already running in this session, so it "
                                            "doesn't start: {1}.")("PardleAgent", place->problem());
        std::fprintf(stderr, "%s\n", line.c_str());
        if (refused) *refused = true;
        return nullptr;
    }
    // Another copy has the place: `refused` is left untouched, which is how runAgent tells this
    // quiet exit (status 0) from the unsure one (status 1).
    if (place->outcome() != platform::SingleInstance::Outcome::first) return nullptr;
    // A first copy may still carry a problem; it is logged and the agent runs on.
    if (!place->problem().empty())
        platform::Logger(agentIdentifier, "agent")
            .error("The agent can't make sure it runs only once: {}", platform::privateValue(place->problem()));
    instance->place_ = std::move(place);
    return instance;
}

SingleInstance::~SingleInstance() {
    // Unregisters only what this object registered. `place_` is destroyed after this body, so the
    // bus object goes before the claim does.
    if (offered_) QDBusConnection::sessionBus().unregisterObject("/");
}

bool SingleInstance::ownsBusName() const noexcept {
    // `place_` is empty until the claim has succeeded.
    return place_ && place_->ownedBus().has_value();
}

void SingleInstance::Quit() {
    if (quit_) quit_();
}

}  // namespace agent

#include "moc_SingleInstance.cpp"
