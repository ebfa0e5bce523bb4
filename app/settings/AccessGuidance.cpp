#include "app/settings/AccessGuidance.h"

#include "app/core/ScanDocument.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {

FullDiskAccessPage FullDiskAccessPage::make(FullDiskAccessStatus access, bool hasDocument, bool canOpenSettings) {
    FullDiskAccessPage page;
    page.granted = access == FullDiskAccessStatus::granted;
    page.cancel = hasDocument
                      ? Button{support::trText("Settings", "Not Now"), Action::finishWithoutScan}
                      : Button{support::trText("Settings", "Scan Without Full Disk Access"), Action::finishWithScan};
    if (page.granted)
        page.defaultButton = Button{support::trText("Settings", "Scan System Disk"), Action::finishWithScan};
    else if (canOpenSettings)
        page.defaultButton = Button{support::trText("Settings", "Open Settings"), Action::openSettings};
    return page;
}

FullDiskAccessPage FullDiskAccessPage::of(const SettingsFeature& settings, const ScanFeature& scan) {
    return make(settings.access(), scan.document() != nullptr,
                static_cast<bool>(settings.environment().openSettingsURL));
}

void FullDiskAccessPage::perform(SettingsFeature& settings, Action action) {
    switch (action) {
        case Action::finishWithScan:
            settings.completeAccessOnboarding(true);
            return;
        case Action::finishWithoutScan:
            settings.completeAccessOnboarding(false);
            return;
        case Action::openSettings:
            settings.openFullDiskAccessSettings();
            return;
    }
}

OnboardingPage shownOnboardingPage(const std::vector<OnboardingPage>& pages) {
    return pages.empty() ? OnboardingPage::fullDiskAccess : pages.front();
}

bool isOnboardingDismissable(OnboardingPage page) {
    return page != OnboardingPage::menuBar;
}

void continueMenuBarOnboarding(SettingsFeature& settings, bool turnAgentOn) {
    settings.finishMenuBarOnboarding();
    if (turnAgentOn) settings.setAgentEnabled(true);
}

std::vector<AccessIssuesView::Row> AccessIssuesView::rows(const ScanDocument* document, FullDiskAccessStatus access,
                                                          Kind kind) {
    std::vector<Row> rows;
    if (!document) return rows;
    const auto& tree = document->scan.tree;
    const auto& context = document->matcher.context();
    const bool unreadable = kind == Kind::unreadable;
    for (const auto& issue : document->scan.info.issues) {
        if (node_model::isUnreadable(issue.reason) != unreadable) continue;
        // A stale or damaged scan may name a node the tree doesn't have: no row for it.
        if (issue.node.value >= tree.count()) continue;
        std::string fullPath = tree.path(issue.node);
        std::string shown = support::repairedUTF8(context.abbreviate(fullPath));
        rows.push_back(
            Row{issue.node, std::move(shown), std::move(fullPath), std::string(scanIssueTitle(access, issue.reason))});
    }
    return rows;
}

std::vector<AccessIssuesView::Row> AccessIssuesView::rows(const ScanFeature& scan, const SettingsFeature& settings,
                                                          Kind kind) {
    return rows(scan.document().get(), settings.access(), kind);
}

std::string AccessIssuesView::segmentTitle(Kind kind, std::size_t count) {
    //: A tab's title with the count of its folders.
    return kind == Kind::unreadable ? support::trFormat("Settings", "Couldn't Read ({0})")(count)
                                    : support::trFormat("Settings", "Skipped on Purpose ({0})")(count);
}

std::string AccessIssuesView::explanation(Kind kind, FullDiskAccessStatus access) {
    if (kind == Kind::unreadable && access == FullDiskAccessStatus::granted)
        // With access granted no setting of the app opens more: only the owner's or the
        // administrator's rights do.
        return support::trText("Settings",
                               "Your account isn't allowed to open these folders (they belong to another user or to "
                               "the system), or they couldn't be read, so their sizes aren't in the scan. A scan run "
                               "as their owner, or as the administrator (root), includes them.");
    if (kind == Kind::unreadable)
        return support::trText("Settings",
                               "The system kept these folders private, or they couldn't be read, so their sizes "
                               "aren't in the scan. Full Disk Access includes most of them; some folders of other "
                               "users stay private even then.");
    return support::trText("Settings",
                           "Other volumes, folders already scanned at their usual place, and folders the system "
                           "manages for itself. The space meter still counts them.");
}

std::optional<std::string> AccessIssuesView::pathToReveal(const std::vector<Row>& shown,
                                                          std::optional<NodeID> selection) {
    if (!selection) return std::nullopt;
    for (const auto& row : shown)
        if (row.node == *selection) return row.fullPath;
    return std::nullopt;
}

}  // namespace app
