#pragma once
// The applications and uninstall feature of the model: the Applications page, the uninstall review
// and its progress. The uninstall services fill its seams and add its operations.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/model/ModelTypes.h"
#include "app/model/ObservedModel.h"

namespace app {

class AppModel;

/// What the applications feature takes from its surroundings (each default answers nothing).
struct ApplicationsEnvironment {
    /// The id of the selected row of the Applications page's installed and removed tabs; that page.
    std::function<std::optional<std::string>(const AppModel&)> selectedApplication;
    std::function<std::optional<std::string>(const AppModel&)> selectedRemovedApp;
    /// The uninstall pages: whether an uninstall may begin, whether an installed application is
    /// blocked (the system's own, this program), and opening the uninstall or leftover review.
    std::function<bool(const AppModel&)> canBeginUninstall;
    std::function<bool(const AppModel&, const std::string&)> isApplicationBlocked;
    std::function<void(AppModel&, const std::string&)> beginUninstall;
    std::function<void(AppModel&, const std::string&)> beginLeftoverReview;
    /// Reloads the Applications page (forced); the uninstall pages.
    std::function<void(AppModel&)> reloadApplications;
    /// Loads the Applications page (again when forced, else only when not loaded or loading),
    /// then calls `done` on the main thread; the uninstall pages.
    std::function<void(AppModel&, bool force, std::function<void()> done)> loadApplications;
};

/// The Applications page and the uninstall review, observed.
class ApplicationsFeature final : public ObservedModel {
    Q_OBJECT

public:
    using ObservedModel::ObservedModel;

    const ApplicationsPage& applicationsPage() const { return applicationsPage_; }
    void setApplicationsPage(ApplicationsPage value) {
        assign<false>(Property::applicationsPage, applicationsPage_, std::move(value),
                      &ApplicationsFeature::applicationsPageChanged);
    }
    template <class F>
    void mutateApplicationsPage(F&& change) {
        mutate(Property::applicationsPage, applicationsPage_, std::forward<F>(change),
               &ApplicationsFeature::applicationsPageChanged);
    }
    const std::optional<UninstallReview>& uninstallReview() const { return uninstallReview_; }
    void setUninstallReview(std::optional<UninstallReview> value) {
        assign<false>(Property::uninstallReview, uninstallReview_, std::move(value),
                      &ApplicationsFeature::uninstallReviewChanged);
    }
    template <class F>
    void mutateUninstallReview(F&& change) {
        mutate(Property::uninstallReview, uninstallReview_, std::forward<F>(change),
               &ApplicationsFeature::uninstallReviewChanged);
    }
    const std::optional<cleanup::CleanupProgress>& uninstallProgress() const { return uninstallProgress_; }
    void setUninstallProgress(std::optional<cleanup::CleanupProgress> value) {
        assign<true>(Property::uninstallProgress, uninstallProgress_, std::move(value),
                     &ApplicationsFeature::uninstallProgressChanged);
    }
    template <class F>
    void mutateUninstallProgress(F&& change) {
        mutate(Property::uninstallProgress, uninstallProgress_, std::forward<F>(change),
               &ApplicationsFeature::uninstallProgressChanged);
    }

Q_SIGNALS:
    void applicationsPageChanged();
    void uninstallReviewChanged();
    void uninstallProgressChanged();

private:
    ApplicationsPage applicationsPage_;
    std::optional<UninstallReview> uninstallReview_;
    std::optional<cleanup::CleanupProgress> uninstallProgress_;
};

}  // namespace app
