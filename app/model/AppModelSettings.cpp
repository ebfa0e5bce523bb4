// The model's side of the settings window and the panel page of the onboarding: the agent's switch
// and its history settings, and the map's palette setting.

#include "app/model/AppModel.h"

namespace app {

void AppModel::setAgentEnabled(bool on) {
    if (environment_.setAgentEnabled) environment_.setAgentEnabled(*this, on);
}

void AppModel::updateHistorySettings(history::HistorySettings settings) {
    mutateAgent([&settings](AgentState& agent) { agent.settings = settings; });
    if (auto saved = history::HistorySettings::save(settings, defaults_); !saved) {
        const auto description = saved.error().description();
        logger_.error("Couldn't store the history settings: {}", description);
        noteWrite(Kept::settings, description);
    } else {
        noteWrite(Kept::settings, std::nullopt);
    }
    if (environment_.historySettingsChanged) environment_.historySettingsChanged();
}

MapPaletteStyle AppModel::paletteStyle() const {
    const auto stored = defaults_.stringValue("mapPaletteStyle");
    return mapPaletteStyleFromString(stored ? std::optional<std::string_view>(*stored) : std::nullopt);
}

void AppModel::setPaletteStyle(MapPaletteStyle style) {
    writeSetting("mapPaletteStyle", platform::PlistValue{std::string(toString(style))});
}

}  // namespace app
