// The model's side of the settings window and the panel page of the onboarding: the agent's switch
// and its history settings, and the map's palette setting.

#include "app/model/AppModel.h"
#include "app/model/PanelAgentFeature.h"
#include "app/model/SettingsFeature.h"

namespace app {

void AppModel::setAgentEnabled(bool on) {
    if (environment_.panelAgent.setAgentEnabled) environment_.panelAgent.setAgentEnabled(*this, on);
}

void AppModel::updateHistorySettings(history::HistorySettings settings) {
    panelAgent().mutateAgent([&settings](AgentState& agent) { agent.settings = settings; });
    if (auto saved = history::HistorySettings::save(settings, defaults_); !saved) {
        const auto description = saved.error().description();
        logger_.error("Couldn't store the history settings: {}", description);
        noteWrite(Kept::settings, description);
    } else {
        noteWrite(Kept::settings, std::nullopt);
    }
    if (environment_.panelAgent.historySettingsChanged) environment_.panelAgent.historySettingsChanged();
}

MapPaletteStyle AppModel::paletteStyle() const {
    const auto stored = defaults_.stringValue("mapPaletteStyle");
    return mapPaletteStyleFromString(stored ? std::optional<std::string_view>(*stored) : std::nullopt);
}

void AppModel::setPaletteStyle(MapPaletteStyle style) {
    const bool changed = style != paletteStyle();
    writeSetting("mapPaletteStyle", platform::PlistValue{std::string(toString(style))});
    // The map draws with the new colours at once.
    if (changed) Q_EMIT settings_->paletteStyleChanged();
}

}  // namespace app
