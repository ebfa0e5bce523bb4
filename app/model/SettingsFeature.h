/*
 * Keeps the access status, three visibility flags and the list of onboarding pages, and announces
 * their changes through ObservedModel. All five setters compare first, so repeating a value is
 * silent, while the mutate… calls notify even when the change leaves the value as it was. The
 * flags are independent: setting one doesn't clear another, so a caller that wants a single sheet
 * open must close the others itself. paletteStyleChanged has no field in this class, so its
 * listeners read the style elsewhere.
 */
#pragma once
// The settings and access feature of the model: access to the protected folders, the onboarding
// and its pages, the access issues and the folder picker.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/Labels.h"
#include "app/model/ModelTypes.h"
#include "app/model/ObservedModel.h"

namespace app {

class AppModel;

class SettingsFeature final : public ObservedModel {
    Q_OBJECT

public:
    // The model is held by reference and must outlive the feature.
    explicit SettingsFeature(AppModel& model) : model_(model) {}

    const FullDiskAccessStatus& access() const { return access_; }
    void setAccess(FullDiskAccessStatus value) {
        // Setting the status it already has emits nothing, so a repeated check of the access
        // doesn't disturb listeners.
        assign<true>(Property::access, access_, std::move(value), &SettingsFeature::accessChanged);
    }
    template <class F>
    void mutateAccess(F&& change) {
        mutate(Property::access, access_, std::forward<F>(change), &SettingsFeature::accessChanged);
    }
    const bool& showsOnboarding() const { return showsOnboarding_; }
    void setShowsOnboarding(bool value) {
        // Opening an onboarding that is already shown emits nothing, so a listener can't use the
        // signal to count requests.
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
        // The vectors are compared element by element and in order, so the same pages in another
        // order count as a change.
        assign<true>(Property::onboardingPages, onboardingPages_, std::move(value),
                     &SettingsFeature::onboardingPagesChanged);
    }
    // Suits a change to one page without copying the list. Several edits made inside one call
    // cause a single round of signals.
    template <class F>
    void mutateOnboardingPages(F&& change) {
        mutate(Property::onboardingPages, onboardingPages_, std::forward<F>(change),
               &SettingsFeature::onboardingPagesChanged);
    }

Q_SIGNALS:
    void accessChanged();
    void showsOnboardingChanged();
    void showsAccessIssuesChanged();
    void showsFolderPickerChanged();
    void onboardingPagesChanged();
    /// The map's palette style was stored anew (`AppModel::setPaletteStyle`).
    void paletteStyleChanged();

private:
    friend class AppModel;
    AppModel& model_;
    // The status is unknown until the first setAccess, so readers must not take the initial value
    // for a refusal.
    FullDiskAccessStatus access_{FullDiskAccessStatus::unknown};
    bool showsOnboarding_{false};
    bool showsAccessIssues_{false};
    bool showsFolderPicker_{false};
    std::vector<OnboardingPage> onboardingPages_;
};

}  // namespace app
