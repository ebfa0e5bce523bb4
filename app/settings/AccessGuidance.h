#pragma once
// The decisions of the Full Disk Access page, the onboarding sheet and the access issues sheet,
// as plain values the widgets show: which buttons the access page offers and what each does,
// which onboarding page is up and whether it may be dismissed, and the rows of the folders the
// scan did not read.

#include <optional>
#include <string>
#include <vector>

#include "app/core/Labels.h"
#include "app/core/ModelTypes.h"

namespace app {

class ScanFeature;
class SettingsFeature;
struct ScanDocument;

/// The Full Disk Access page for one access status and whether a scan is loaded.
struct FullDiskAccessPage {
    enum class Action { finishWithScan, finishWithoutScan, openSettings };
    struct Button {
        std::string title;
        Action action = Action::finishWithoutScan;
        friend bool operator==(const Button&, const Button&) = default;
    };

    /// Only `granted` counts as granted; `denied` and `unknown` show the steps.
    bool granted = false;
    /// Escape: "Scan Without Full Disk Access" without a scan (and scans), else "Not Now".
    Button cancel;
    /// Return: "Scan System Disk" with access; "Open Settings" without, only where the system has
    /// an access settings page to open (none here: the button is left out).
    std::optional<Button> defaultButton;

    static FullDiskAccessPage make(FullDiskAccessStatus access, bool hasDocument, bool canOpenSettings);
    /// The page for the settings' access and settings opener and the scan's document.
    static FullDiskAccessPage of(const SettingsFeature& settings, const ScanFeature& scan);
    /// Runs a button's action on the settings.
    static void perform(SettingsFeature& settings, Action action);

    friend bool operator==(const FullDiskAccessPage&, const FullDiskAccessPage&) = default;
};

/// The page the onboarding sheet shows: the first listed one, the access page when none is.
OnboardingPage shownOnboardingPage(const std::vector<OnboardingPage>& pages);
/// Whether Escape or closing may end the sheet on this page (never on the panel page).
bool isOnboardingDismissable(OnboardingPage page);
/// "Continue" of the panel page: marks it seen and removes it, then turns the agent on when asked.
void continueMenuBarOnboarding(SettingsFeature& settings, bool turnAgentOn);

/// The folders a scan did not read, in two lists.
struct AccessIssuesView {
    enum class Kind { unreadable, skipped };
    struct Row {
        NodeID node;
        std::string path;      ///< display form: "~" for the home, repaired to valid UTF-8
        std::string fullPath;  ///< the absolute path, the file system's bytes
        std::string reason;
        friend bool operator==(const Row&, const Row&) = default;
    };

    /// The rows of one kind in issue order: each issue of the kind whose node is in the scanned
    /// tree, its path abbreviated with the document's path context, its reason's title worded for
    /// the access status (only `granted` counts as granted). Empty without a document.
    static std::vector<Row> rows(const ScanDocument* document, FullDiskAccessStatus access, Kind kind);
    /// The same for the scan's document and the settings' access.
    static std::vector<Row> rows(const ScanFeature& scan, const SettingsFeature& settings, Kind kind);
    /// "Couldn't Read (3)" and "Skipped on Purpose (1)".
    static std::string segmentTitle(Kind kind, std::size_t count);
    /// The explanation under the segments. Only without access (`denied`, `unknown`) does it point
    /// to Full Disk Access; with access granted it says what does open those folders.
    static std::string explanation(Kind kind, FullDiskAccessStatus access);
    /// The absolute path to reveal: the row of the shown list whose node is the selection, or none.
    static std::optional<std::string> pathToReveal(const std::vector<Row>& shown, std::optional<NodeID> selection);
};

}  // namespace app
