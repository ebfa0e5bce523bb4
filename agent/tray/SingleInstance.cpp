#include "agent/tray/SingleInstance.h"

#include <cstdio>

#include "platform/Logger.h"
#include "platform/qt/SingleInstance.h"
#include "support/Translation.h"

namespace agent {

SingleInstance::SingleInstance(std::unique_ptr<platform::SingleInstance> place, std::function<void()> quit)
    : place_(std::move(place)), quit_(std::move(quit)) {}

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
    if (place->outcome() != platform::SingleInstance::Outcome::first) return nullptr;
    if (!place->problem().empty())
        platform::Logger(agentIdentifier, "agent")
            .error("The agent can't make sure it runs only once: {}", platform::privateValue(place->problem()));
    std::unique_ptr<SingleInstance> instance(new SingleInstance(std::move(place), std::move(quit)));
    if (auto bus = instance->place_->ownedBus())
        bus->registerObject("/", instance.get(), QDBusConnection::ExportScriptableSlots);
    return instance;
}

SingleInstance::~SingleInstance() {
    if (auto bus = place_->ownedBus()) bus->unregisterObject("/");
}

bool SingleInstance::ownsBusName() const noexcept {
    return place_->ownedBus().has_value();
}

void SingleInstance::Quit() {
    if (quit_) quit_();
}

}  // namespace agent

#include "moc_SingleInstance.cpp"
