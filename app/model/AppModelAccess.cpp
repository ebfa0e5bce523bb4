// Access to the home's privacy-protected folders, kept current at launch, at every scan and each
// time the application becomes active; the onboarding pages chosen at launch and finished by the
// onboarding sheet; and the settings page that grants the access, where the system has one.

#include <algorithm>

#include "app/model/AppModel.h"
#include "app/model/InspectorFeature.h"
#include "app/model/ModelAsync.h"

namespace app {

namespace {
constexpr std::string_view accessSettingsURL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
constexpr std::string_view privacySettingsURL = "x-apple.systempreferences:com.apple.preference.security";
}  // namespace

// Without a probe the stored access status stays as it was; nothing is assumed granted or refused.
// The probe is asked about the home of the configured places, not about a fixed path.
void AppModel::refreshAccess() {
    if (!environment_.accessProbe) return;
    settings_->setAccess(environment_.accessProbe(environment_.places.context.home()));
}

void AppModel::watchAppActivation() {
    if (!environment_.watchAppActivation) return;
    QPointer<AppModel> self(this);
    // The callback may outlive the model, so it carries a QPointer, which turns null when the
    // model is destroyed. It is tested again before each step because the step before it runs code
    // that could end the model.
    environment_.watchAppActivation([self] {
        if (!self) return;
        self->refreshAccess();
        if (!self) return;
        self->helper().refreshHelperStatus();
        if (!self) return;
        if (self->environment_.inspector.refreshExplainerAvailability)
            self->environment_.inspector.refreshExplainerAvailability(*self);
    });
}

void AppModel::prepareOnboarding() {
    // A flag missing from the defaults counts as not seen. On a first launch with no document,
    // access not granted and the menu bar page offered, both pages are added, access first, and
    // the sheet shows.
    auto pages = settings_->onboardingPages_;
    if (!scan_->document_ && settings_->access_ != FullDiskAccessStatus::granted &&
        !defaults_.boolValue("onboardingSeen").value_or(false))
        pages.push_back(OnboardingPage::fullDiskAccess);
    if (environment_.offersMenuBarPage && !defaults_.boolValue("menuBarOnboardingSeen").value_or(false))
        pages.push_back(OnboardingPage::menuBar);
    settings_->setOnboardingPages(std::move(pages));
    settings_->setShowsOnboarding(!settings_->onboardingPages_.empty());
}

void AppModel::completeAccessOnboarding(bool startScan) {
    // The flag is written first, so the page is not chosen again at the next launch whatever
    // follows. Only this page is removed: if the menu bar page is still in the list, the sheet
    // stays up for it.
    writeSetting("onboardingSeen", platform::PlistValue{true});
    auto pages = settings_->onboardingPages_;
    std::erase(pages, OnboardingPage::fullDiskAccess);
    settings_->mutateOnboardingPages([&](std::vector<OnboardingPage>& stored) { stored = std::move(pages); });
    settings_->setShowsOnboarding(!settings_->onboardingPages_.empty());
    // The scan starts after the sheet's state is settled.
    if (startScan) scan(environment_.places.scanRoot);
}

void AppModel::finishMenuBarOnboarding() {
    writeSetting("menuBarOnboardingSeen", platform::PlistValue{true});
    auto pages = settings_->onboardingPages_;
    std::erase(pages, OnboardingPage::menuBar);
    settings_->setOnboardingPages(std::move(pages));
    settings_->setShowsOnboarding(!settings_->onboardingPages_.empty());
}

void AppModel::openFullDiskAccessSettings() {
    const auto& open = environment_.openSettingsURL;
    if (!open) return;
    // The opener reports whether the address was accepted. If the page for full access is refused,
    // the general privacy page is tried, and its result is ignored because there is no further
    // fallback.
    if (open(std::string(accessSettingsURL))) return;
    (void)open(std::string(privacySettingsURL));
}

}  // namespace app
