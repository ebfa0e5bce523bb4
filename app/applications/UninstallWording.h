#pragma once
// The names the applications page, the app cards, the uninstall review and its result share: each
// section's title, note and whether it may hold the user's own work, the one-line description of
// each piece of evidence and the rule that picks a leftover's reason, and an application's signer.
// The names of leftover kinds are in CleanupWording.h (`leftoverKindName`, `leftoverTitle`). Pure
// functions in the user's language; any thread may call them.

#include <optional>
#include <string>
#include <string_view>

#include "app-evidence/AppIdentity.h"
#include "app/applications/UninstallReview.h"
#include "uninstaller/Evidence.h"

namespace app {

std::string sectionTitle(UninstallReview::Section section);
/// The explanation shown with the section; none for caches.
std::optional<std::string> sectionNote(UninstallReview::Section section);
/// Data and elsewhere: "May hold your own work." goes under them.
bool sectionMayHoldOwnWork(UninstallReview::Section section);

/// The description of one piece of evidence, its value inserted where it is shown.
std::string evidenceSummary(const uninstaller::Evidence& evidence);
/// The description of the first piece of the highest confidence; empty without evidence.
std::string leftoverReason(const uninstaller::Leftover& leftover);

/// The developer's name as recorded, "The App Store", "Apple", or "Not signed".
std::string signerName(const app_evidence::AppIdentity& identity);

}  // namespace app
