#pragma once
// The settings and access feature of the model: access to the protected folders, the onboarding
// and its pages, the access issues and the folder picker, re-read each time the application becomes
// active; and the model's side of the settings window (appearance, palette, the agent's switch and
// its history settings).

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/AppAppearance.h"
#include "app/core/Labels.h"
#include "app/core/MapColors.h"
#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "app/settings/SettingsEnvironment.h"
#include "history/HistorySettings.h"

namespace app {

class FeatureServices;

// The observed properties of the settings feature's model, in declaration order, numbered from 500 (see
// ObservedModel.h).
// clang-format off
#define PARDLE_SETTINGS_PROPERTIES(PROPERTY) \
    PROPERTY(access) \
    PROPERTY(showsOnboarding) \
    PROPERTY(showsAccessIssues) \
    PROPERTY(showsFolderPicker) \
    PROPERTY(onboardingPages) \
    PROPERTY(appearance) \
    PROPERTY(paletteStyle)
// clang-format on

class SettingsFeature final : public ObservedModel {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_SETTINGS_PROPERTIES, 500)

public:
    /// The feature takes the application's services (the places, the settings and writing one)
    /// and its environment.
    SettingsFeature(FeatureServices& services, const SettingsEnvironment& environment)
        : services_(services), environment_(environment) {}
    /// What the feature takes from its surroundings.
    const SettingsEnvironment& environment() const { return environment_; }

    const FullDiskAccessStatus& access() const { return access_; }
    void setAccess(FullDiskAccessStatus value) {
        assign<true>(Property::access, access_, std::move(value), &SettingsFeature::accessChanged);
    }
    template <class F>
    void mutateAccess(F&& change) {
        mutate(Property::access, access_, std::forward<F>(change), &SettingsFeature::accessChanged);
    }
    const bool& showsOnboarding() const { return showsOnboarding_; }
    void setShowsOnboarding(bool value) {
        assign<true>(Property::showsOnboarding, showsOnboarding_, std::move(value),
                     &SettingsFeature::showsOnboardingChanged);
    }
    template <class F>
    void mutateShowsOnboarding(F&& change) {
        mutate(Property::showsOnboarding, showsOnboarding_, std::forward<F>(change),
               &SettingsFeature::showsOnboardingChanged);
    }
    const bool& showsAccessIssues() const { return showsAccessIssues_; }
    void setShowsAccessIssues(bool value) {
        assign<true>(Property::showsAccessIssues, showsAccessIssues_, std::move(value),
                     &SettingsFeature::showsAccessIssuesChanged);
    }
    template <class F>
    void mutateShowsAccessIssues(F&& change) {
        mutate(Property::showsAccessIssues, showsAccessIssues_, std::forward<F>(change),
               &SettingsFeature::showsAccessIssuesChanged);
    }
    const bool& showsFolderPicker() const { return showsFolderPicker_; }
    void setShowsFolderPicker(bool value) {
        assign<true>(Property::showsFolderPicker, showsFolderPicker_, std::move(value),
                     &SettingsFeature::showsFolderPickerChanged);
    }
    template <class F>
    void mutateShowsFolderPicker(F&& change) {
        mutate(Property::showsFolderPicker, showsFolderPicker_, std::forward<F>(change),
               &SettingsFeature::showsFolderPickerChanged);
    }
    const std::vector<OnboardingPage>& onboardingPages() const { return onboardingPages_; }
    void setOnboardingPages(std::vector<OnboardingPage> value) {
        assign<true>(Property::onboardingPages, onboardingPages_, std::move(value),
                     &SettingsFeature::onboardingPagesChanged);
    }
    template <class F>
    void mutateOnboardingPages(F&& change) {
        mutate(Property::onboardingPages, onboardingPages_, std::forward<F>(change),
               &SettingsFeature::onboardingPagesChanged);
    }

    // ---- access and onboarding ----

    /// Probes access to the home's protected folders; stores a changed status only.
    void refreshAccess();
    /// Re-checks access each time the application becomes active, then tells `appActivated` (the
    /// shell checks the helper and the explainer again).
    void watchAppActivation();
    /// Chooses the onboarding pages (the access page only without a document, without access and
    /// before it was seen; the panel page while not seen and when the build has the agent).
    void prepareOnboarding(bool hasDocument);
    /// Marks the access page seen, removes it, and optionally asks for a scan of the scan root
    /// (`scanRequested`).
    void completeAccessOnboarding(bool startScan);
    /// Marks the panel page seen and removes it (turning the agent on is the agent services' part).
    void finishMenuBarOnboarding();
    /// Opens the access settings page, else the privacy page; nothing where there is no opener.
    void openFullDiskAccessSettings();

    // ---- the settings window ----

    /// The appearance and the map's palette style are observed properties whose value is the
    /// stored setting: whoever changes one through the feature (the toolbar's button, the View
    /// menu, the settings window) is heard by every view of it.
    /// The stored "appearance" setting.
    AppAppearance appearance() const;
    /// Stores the "appearance" setting (a failure to write is logged); notifies when it changed.
    void setAppearance(AppAppearance value);
    /// Asks for the panel agent on or off: `agentSwitchRequested`, which the shell hands to the
    /// agent services' seam (nothing without one).
    void setAgentEnabled(bool on) { Q_EMIT agentSwitchRequested(on); }
    /// The stored "mapPaletteStyle" (unknown values read as standard), and storing it; notifies
    /// when it changed.
    MapPaletteStyle paletteStyle() const;
    void setPaletteStyle(MapPaletteStyle style);

Q_SIGNALS:
    void accessChanged();
    void showsOnboardingChanged();
    void showsAccessIssuesChanged();
    void showsFolderPickerChanged();
    void onboardingPagesChanged();
    /// The appearance setting was stored anew with another value (`setAppearance`).
    void appearanceChanged();
    /// The map's palette style was stored anew with another value (`setPaletteStyle`).
    void paletteStyleChanged();
    /// The application became active and access was read again (`watchAppActivation`).
    void appActivated();
    /// The user turned the panel agent on or off (`setAgentEnabled`).
    void agentSwitchRequested(bool on);
    /// The onboarding's access page ended with a scan of the scan root (`completeAccessOnboarding`);
    /// the shell hands it to the scan.
    void scanRequested(const std::string& path);

private:
    /// Stores a setting whose value is an observed property, notifying around it when it changes.
    void storeSetting(Property property, std::string_view key, std::string value, bool changed,
                      void (SettingsFeature::*signal)());

    FeatureServices& services_;
    const SettingsEnvironment& environment_;
    FullDiskAccessStatus access_{FullDiskAccessStatus::unknown};
    bool showsOnboarding_{false};
    bool showsAccessIssues_{false};
    bool showsFolderPicker_{false};
    std::vector<OnboardingPage> onboardingPages_;
};

}  // namespace app
