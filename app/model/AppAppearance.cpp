/*
 * Converts the appearance choice to and from its stored text and keeps it in the user defaults. A
 * missing or unknown text reads as system. AppearanceSetting reads the value once when built, then
 * writes later choices through and signals changes.
 */
#include "app/model/AppAppearance.h"

#include "app/model/AppModel.h"

namespace app {

std::string_view toString(AppAppearance appearance) {
    switch (appearance) {
        case AppAppearance::system:
            return "system";
        case AppAppearance::light:
            return "light";
        case AppAppearance::dark:
            return "dark";
    }
    return "system";
}

std::optional<AppAppearance> appAppearanceFromString(std::string_view text) {
    for (auto appearance : allAppAppearances) {
        if (toString(appearance) == text) return appearance;
    }
    return std::nullopt;
}

std::string_view title(AppAppearance appearance) {
    switch (appearance) {
        case AppAppearance::system:
            return "Match System";
        case AppAppearance::light:
            return "Light";
        case AppAppearance::dark:
            return "Dark";
    }
    return "Match System";
}

AppAppearance readAppearance(const platform::UserDefaults& defaults) {
    const auto stored = defaults.stringValue("appearance");
    if (!stored) return AppAppearance::system;
    return appAppearanceFromString(*stored).value_or(AppAppearance::system);
}

bool writeAppearance(platform::UserDefaults& defaults, AppAppearance appearance) {
    return defaults.set("appearance", platform::PlistValue{std::string(toString(appearance))}).has_value();
}

// value_ reads from the member defaults_, as the parameter has been moved from; defaults_ must
// therefore be declared before value_.
AppearanceSetting::AppearanceSetting(platform::UserDefaults defaults, platform::Logger logger, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), logger_(std::move(logger)), value_(readAppearance(defaults_)) {}

AppearanceSetting& AppearanceSetting::of(AppModel& model) {
    // The model is the parent, so later calls find the same setting again and Qt deletes it with
    // the model.
    if (auto* existing = model.findChild<AppearanceSetting*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
    return *new AppearanceSetting(model.defaults(), model.logger(), &model);
}

void AppearanceSetting::set(AppAppearance appearance) {
    // Written even when unchanged; a failed write is only logged, and the new value still applies
    // to this run.
    if (!writeAppearance(defaults_, appearance)) {
        logger_.error("Couldn't store the setting appearance");
    }
    if (appearance == value_) return;
    value_ = appearance;
    Q_EMIT changed();
}

}  // namespace app
