#include "app/applications/UninstallWording.h"

#include "app/core/CleanupWording.h"

namespace app {

using Section = UninstallReview::Section;
using Case = uninstaller::Evidence::Case;

std::string_view sectionTitle(Section section) {
    switch (section) {
        case Section::background:
            return "Background Items";
        case Section::caches:
            return "Caches and Logs";
        case Section::settings:
            return "Settings and Saved Windows";
        case Section::webData:
            return "Web Data and Sign-Ins";
        case Section::plugIns:
            return "Plug-Ins and Drivers";
        case Section::data:
            return "Data the App Keeps";
        case Section::elsewhere:
            return "Elsewhere";
        case Section::similar:
            return "Similar Names";
    }
    return "Elsewhere";
}

std::optional<std::string_view> sectionNote(Section section) {
    switch (section) {
        case Section::background:
            return "They're stopped as they move, so nothing starts them again.";
        case Section::caches:
            return std::nullopt;
        case Section::settings:
            return "If you install the app again, it starts with its default settings.";
        case Section::webData:
            return "If you install the app again, you'll need to sign in again.";
        case Section::plugIns:
            return "Other apps that use a plug-in or driver stop finding it, so these start unchecked.";
        case Section::data:
            return "These can hold your own work, such as notes, messages, projects or scripts. They start "
                   "unchecked: check one only if you don't need what's in it.";
        case Section::elsewhere:
            return "Homebrew's data or the app's package names these. They can hold your own files, so they start "
                   "unchecked.";
        case Section::similar:
            return "Only a similar name ties these to the app. Look at each one before you include it.";
    }
    return std::nullopt;
}

bool sectionMayHoldOwnWork(Section section) {
    return section == Section::data || section == Section::elsewhere;
}

std::string evidenceSummary(const uninstaller::Evidence& evidence) {
    const std::string_view value = evidence.value;
    switch (evidence.kind) {
        case Case::appBundle:
            return "The app itself";
        case Case::bundleID:
            return "Named after the app's ID";
        case Case::helperID:
            return fill("Named after a helper inside the app (%@)", {value});
        case Case::appGroup:
            return fill("A group the app shares with its helpers (%@)", {value});
        case Case::containerRecord:
            return fill("The system records it as the container of %@", {value});
        case Case::homebrew:
            return fill("Homebrew lists it for this app (%@)", {value});
        case Case::homebrewBroadly:
            return fill("Homebrew lists it for this app (%@), but it may be another app's too", {value});
        case Case::receipt:
            return fill("Installed with the app by its package (%@)", {value});
        case Case::launchdJob:
            return fill("A background item of the app (%@)", {value});
        case Case::crashReport:
            return "A crash report of the app";
        case Case::appName:
            return "Named after the app";
        case Case::sharedPackage:
            return fill("Installed by a package that installed another app too (%@)", {value});
        case Case::similarName:
            return "A name like the app's";
        case Case::missingProgram:
            return "A background item whose program is gone";
        case Case::noAppWithID:
            return fill("No app on this computer has the ID %@", {value});
    }
    return {};
}

std::string leftoverReason(const uninstaller::Leftover& leftover) {
    if (leftover.evidence.empty()) return {};
    const uninstaller::Evidence* candidate = &leftover.evidence.front();
    for (const auto& evidence : leftover.evidence)
        if (evidence.confidence() > candidate->confidence()) candidate = &evidence;
    // A menu entry names the program it starts as a background item does, but it starts nothing
    // by itself.
    if (leftover.logicalPath.starts_with("~/.local/share/applications/")) {
        if (candidate->kind == Case::launchdJob) return "A menu entry that opens the app";
        if (candidate->kind == Case::missingProgram) return "A menu entry whose program is gone";
    }
    return evidenceSummary(*candidate);
}

std::string signerName(const app_evidence::AppIdentity& identity) {
    if (!identity.signer) return "Not signed";
    using Signer = app_evidence::AppIdentity::Signer;
    if (auto developer = std::get_if<Signer::Developer>(&identity.signer->value)) return developer->name;
    if (std::holds_alternative<Signer::AppStore>(identity.signer->value)) return "The App Store";
    return "Apple";
}

}  // namespace app
