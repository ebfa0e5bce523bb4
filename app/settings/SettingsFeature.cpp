// Access to the home's privacy-protected folders, kept current at launch, at every scan and each
// time the application becomes active; the onboarding pages chosen at launch and finished by the
// onboarding sheet; the settings page that grants the access, where the system has one; and the
// model's side of the settings window and the panel page of the onboarding: the appearance, the
// agent's switch and its history settings, and the map's palette setting.

#include "app/settings/SettingsFeature.h"

#include <algorithm>

#include "app/core/FeatureServices.h"
#include "app/core/ModelGuard.h"

namespace app {

namespace {
constexpr std::string_view accessSettingsURL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
constexpr std::string_view privacySettingsURL = "x-apple.systempreferences:com.apple.preference.security";
}  // namespace

void SettingsFeature::refreshAccess() {
    if (!environment().accessProbe) return;
    setAccess(environment().accessProbe(services_.environment().places.context.home()));
}

void SettingsFeature::watchAppActivation() {
    if (!environment().watchAppActivation) return;
    ModelGuard<SettingsFeature> self(this, services_.lifetime());
    environment().watchAppActivation([self] {
        if (!self) return;
        self->refreshAccess();
        if (!self) return;
        Q_EMIT self->appActivated();
    });
}

void SettingsFeature::prepareOnboarding(bool hasDocument) {
    auto pages = onboardingPages_;
    if (!hasDocument && access_ != FullDiskAccessStatus::granted &&
        !services_.defaults().boolValue("onboardingSeen").value_or(false))
        pages.push_back(OnboardingPage::fullDiskAccess);
    if (environment().offersMenuBarPage && !services_.defaults().boolValue("menuBarOnboardingSeen").value_or(false))
        pages.push_back(OnboardingPage::menuBar);
    setOnboardingPages(std::move(pages));
    setShowsOnboarding(!onboardingPages_.empty());
}

void SettingsFeature::completeAccessOnboarding(bool startScan) {
    services_.writeSetting("onboardingSeen", platform::PlistValue{true});
    auto pages = onboardingPages_;
    std::erase(pages, OnboardingPage::fullDiskAccess);
    mutateOnboardingPages([&](std::vector<OnboardingPage>& stored) { stored = std::move(pages); });
    setShowsOnboarding(!onboardingPages_.empty());
    if (startScan) Q_EMIT scanRequested(services_.environment().places.scanRoot);
}

void SettingsFeature::finishMenuBarOnboarding() {
    services_.writeSetting("menuBarOnboardingSeen", platform::PlistValue{true});
    auto pages = onboardingPages_;
    std::erase(pages, OnboardingPage::menuBar);
    setOnboardingPages(std::move(pages));
    setShowsOnboarding(!onboardingPages_.empty());
}

void SettingsFeature::openFullDiskAccessSettings() {
    const auto& open = environment().openSettingsURL;
    if (!open) return;
    if (open(std::string(accessSettingsURL))) return;
    (void)open(std::string(privacySettingsURL));
}

AppAppearance SettingsFeature::appearance() const {
    return storedAppearance(services_.defaults());
}

void SettingsFeature::storeSetting(Property property, std::string_view key, std::string value, bool changed,
                                   void (SettingsFeature::*signal)()) {
    if (changed) Q_EMIT willChange(propertyID(property));
    services_.writeSetting(key, platform::PlistValue{std::move(value)});
    if (!changed) return;
    Q_EMIT didChange(propertyID(property));
    Q_EMIT(this->*signal)();
}

void SettingsFeature::setAppearance(AppAppearance value) {
    storeSetting(Property::appearance, "appearance", std::string(toString(value)), value != appearance(),
                 &SettingsFeature::appearanceChanged);
}

MapPaletteStyle SettingsFeature::paletteStyle() const {
    const auto stored = services_.defaults().stringValue("mapPaletteStyle");
    return mapPaletteStyleFromString(stored ? std::optional<std::string_view>(*stored) : std::nullopt);
}

void SettingsFeature::setPaletteStyle(MapPaletteStyle style) {
    // The map draws with the new colours at once.
    storeSetting(Property::paletteStyle, "mapPaletteStyle", std::string(toString(style)), style != paletteStyle(),
                 &SettingsFeature::paletteStyleChanged);
}

}  // namespace app

#include "moc_SettingsFeature.cpp"
