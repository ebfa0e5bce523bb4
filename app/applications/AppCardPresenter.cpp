/*
 * Turns application rows and removed applications into the plain texts, sizes and button states
 * that the cards draw. The functions keep no state; `appCard` and `removedCard` each fill their
 * own struct and both leave the files to `leftoverList`. Names and paths meant for reading go
 * through `repairedUTF8`, whereas paths meant for opening a file stay byte for byte as they came.
 */
#include "app/applications/AppCardPresenter.h"

#include "app-evidence/LinuxApps.h"
#include "app/applications/UninstallWording.h"
#include "app/core/CleanupWording.h"
#include "app/core/EvidenceDate.h"
#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {

// Goes through the whole list once for each section, which gives the sections' fixed order and
// keeps the list's order inside each. With sections A, B and files b1, a1, b2 the result is A: a1
// and B: b1, b2. A file whose section isn't in `allSections` would not appear.
std::vector<CardLeftoverSection> AppCardPresenter::leftoverList(const std::vector<uninstaller::Leftover>& leftovers,
                                                                node_model::SizeMode mode) {
    std::vector<CardLeftoverSection> sections;
    // This is the one case that returns a section without rows; `addLeftovers` takes the missing
    // rows as its cue to say that nothing was found.
    if (leftovers.empty()) {
        sections.push_back({support::trText("Applications", "Its Files"), {}, {}});
        return sections;
    }
    for (const auto section : UninstallReview::allSections) {
        CardLeftoverSection text;
        text.title = sectionTitle(section);
        if (sectionMayHoldOwnWork(section)) text.footer = support::trText("Applications", "May hold your own work.");
        for (const auto& leftover : leftovers) {
            if (UninstallReview::sectionOf(leftover) != section) continue;
            CardLeftoverRow row;
            row.kind = std::string(leftoverName(leftover.kind, leftover.logicalPath));
            // Being closed is tested before the sizes, so a closed container reads "Not measured"
            // even if it has sizes.
            row.size = leftover.isClosed
                           ? SizeTextPresentation{support::trText("Applications", "Not measured"),
                                                  support::trText("Applications", "Not measured"), true}
                           : SizeTextPresentation::make(
                                 leftover.sizes ? std::optional(leftover.sizes->value(mode)) : std::nullopt, false);
            row.logicalPath = support::repairedUTF8(leftover.logicalPath);
            row.reason = support::repairedUTF8(leftoverReason(leftover));
            // Left unrepaired on purpose of use: a Linux file name need not be valid UTF-8, and a
            // repaired path could name no existing file.
            row.path = leftover.path;
            text.rows.push_back(std::move(row));
        }
        if (!text.rows.empty()) sections.push_back(std::move(text));
    }
    return sections;
}

AppCardText AppCardPresenter::appCard(const AppRow& row, node_model::SizeMode mode, bool measuring,
                                      bool canBeginUninstall, const rules::PathContext* context) {
    AppCardText card;
    const auto& app = row.app;
    card.name = support::repairedUTF8(app.name);
    card.bundleID = support::repairedUTF8(app.bundleID);
    card.iconPath = app.path;
    // Without a context the full path is shown.
    card.where = support::repairedUTF8(context ? context->abbreviate(app.path) : app.path);
    if (app.version) card.version = support::repairedUTF8(*app.version);
    // For other forms `signer` stays unset, and the card then leaves out its "Signed by" line.
    if (app_evidence::formOf(app) == app_evidence::AppForm::bundle) {
        card.signer = signerName(app);
        if (app.teamID) card.signerTooltip = support::trFormat("Applications", "Team ID {0}")(*app.teamID);
    }
    if (row.lastOpened) card.lastOpened = evidenceDate(*row.lastOpened, false);
    card.blockedNote = ApplicationsPresenter::blockedNote(row.blocked);
    // Only the application's own size is told about a running measurement; the size of its files
    // is made with false.
    card.appSize =
        SizeTextPresentation::make(row.appSizes ? std::optional(row.appSizes->value(mode)) : std::nullopt, measuring);
    card.files = SizeTextPresentation::make(row.leftoverBytes(mode), false);
    card.leftovers = leftoverList(row.leftovers, mode);
    // Both conditions must hold: a blocked application keeps its button disabled even while an
    // uninstall may begin.
    card.uninstallEnabled = !row.blocked && canBeginUninstall;
    return card;
}

RemovedAppCardText AppCardPresenter::removedCard(const uninstaller::RemovedApp& removed, node_model::SizeMode mode,
                                                 bool canBeginUninstall) {
    RemovedAppCardText card;
    card.name = support::repairedUTF8(removed.name);
    card.id = support::repairedUTF8(removed.id);
    card.total = SizeTextPresentation::make(ApplicationsPresenter::leftoverTotal(removed, mode), false);
    // An unrecorded removal has only name matches behind its list, so the note asks for a look at
    // each file.
    card.note =
        removed.isRecorded()
            ? support::trText("Applications", "The panel app recorded it when it was removed.")
            : support::trText("Applications",
                              "Its removal wasn't recorded, so its files are matched by name only. Look at each one.");
    card.leftovers = leftoverList(removed.leftovers, mode);
    // No blocked check as in `appCard`: this depends on `canBeginUninstall` alone.
    card.reviewEnabled = canBeginUninstall;
    return card;
}

}  // namespace app
