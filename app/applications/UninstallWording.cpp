/*
 * Supplies the wording for uninstall reviews: titles and notes for the sections, the reason a
 * leftover is tied to the app, and the name of an app's signer. The texts are looked up in the
 * translation at each call and nothing is stored. `leftoverReason` picks the strongest piece of
 * evidence and leaves its phrase to `evidenceSummary`, except for menu entries, which it words
 * itself. The switches have no default, so a compiler can warn when an enumerator is added without
 * a text; the return after each one catches values outside the enumeration.
 */
#include "app/applications/UninstallWording.h"

#include "support/Translation.h"

namespace app {

using Section = UninstallReview::Section;
using Case = uninstaller::Evidence::Case;

std::string sectionTitle(Section section) {
    switch (section) {
        case Section::background:
            return support::trText("Applications", "Background Items");
        case Section::caches:
            return support::trText("Applications", "Caches and Logs");
        case Section::settings:
            return support::trText("Applications", "Settings and Saved Windows");
        case Section::webData:
            return support::trText("Applications", "Web Data and Sign-Ins");
        case Section::plugIns:
            return support::trText("Applications", "Plug-Ins and Drivers");
        case Section::data:
            return support::trText("Applications", "Data the App Keeps");
        case Section::elsewhere:
            return support::trText("Applications", "Elsewhere");
        case Section::similar:
            return support::trText("Applications", "Similar Names");
    }
    // A heading can't be blank, so an unexpected value gets the most general title.
    return support::trText("Applications", "Elsewhere");
}

// No value means the section needs no caution, as with caches; the presenter's `outline` then
// leaves the note empty.
std::optional<std::string> sectionNote(Section section) {
    switch (section) {
        case Section::background:
            return support::trText("Applications", "They're stopped as they move, so nothing starts them again.");
        case Section::caches:
            return std::nullopt;
        case Section::settings:
            return support::trText("Applications",
                                   "If you install the app again, it starts with its default settings.");
        case Section::webData:
            return support::trText("Applications", "If you install the app again, you'll need to sign in again.");
        // This note and the two after it tell the user that the items start unchecked. The text
        // doesn't make it so: if the review's rule for preselecting changes, these sentences have
        // to change with it.
        case Section::plugIns:
            return support::trText(
                "Applications", "Other apps that use a plug-in or driver stop finding it, so these start unchecked.");
        case Section::data:
            return support::trText(
                "Applications",
                "These can hold your own work, such as notes, messages, projects or scripts. They start "
                "unchecked: check one only if you don't need what's in it.");
        case Section::elsewhere:
            return support::trText(
                "Applications",
                "Homebrew's data or the app's package names these. They can hold your own files, so they start "
                "unchecked.");
        case Section::similar:
            return support::trText(
                "Applications", "Only a similar name ties these to the app. Look at each one before you include it.");
    }
    return std::nullopt;
}

// Names the two sections whose notes warn about the user's own work or files. Keep it in step with
// `sectionNote`, or the warning and this answer will disagree.
bool sectionMayHoldOwnWork(Section section) {
    return section == Section::data || section == Section::elsewhere;
}

// Some cases put `value` into the sentence, such as an ID or a package name; the others have a
// fixed text and ignore it.
std::string evidenceSummary(const uninstaller::Evidence& evidence) {
    const std::string_view value = evidence.value;
    switch (evidence.kind) {
        case Case::appBundle:
            return support::trText("Applications", "The app itself");
        case Case::bundleID:
            return support::trText("Applications", "Named after the app's ID");
        case Case::helperID:
            return support::trFormat("Applications", "Named after a helper inside the app ({0})")(value);
        case Case::appGroup:
            return support::trFormat("Applications", "A group the app shares with its helpers ({0})")(value);
        case Case::containerRecord:
            return support::trFormat("Applications", "The system records it as the container of {0}")(value);
        case Case::homebrew:
            return support::trFormat("Applications", "Homebrew lists it for this app ({0})")(value);
        // The same source as the case above but a weaker claim, so the sentence adds that the item
        // may belong to another app. `sharedPackage` stands in the same relation to `receipt`.
        case Case::homebrewBroadly:
            return support::trFormat("Applications",
                                     "Homebrew lists it for this app ({0}), but it may be another app's too")(value);
        case Case::receipt:
            return support::trFormat("Applications", "Installed with the app by its package ({0})")(value);
        case Case::launchdJob:
            return support::trFormat("Applications", "A background item of the app ({0})")(value);
        case Case::crashReport:
            return support::trText("Applications", "A crash report of the app");
        case Case::appName:
            return support::trText("Applications", "Named after the app");
        case Case::sharedPackage:
            return support::trFormat("Applications",
                                     "Installed by a package that installed another app too ({0})")(value);
        case Case::similarName:
            return support::trText("Applications", "A name like the app's");
        case Case::missingProgram:
            return support::trText("Applications", "A background item whose program is gone");
        case Case::noAppWithID:
            return support::trFormat("Applications", "No app on this computer has the ID {0}")(value);
    }
    // An empty text means there is no reason to show, and a leftover's row then falls back to its
    // note.
    return {};
}

std::string leftoverReason(const uninstaller::Leftover& leftover) {
    // Must come before `front()`, which is undefined on an empty vector.
    if (leftover.evidence.empty()) return {};
    const uninstaller::Evidence* candidate = &leftover.evidence.front();
    // The strict comparison keeps the earlier of two equals: confidences ranked low, high, high
    // pick the second entry. For ties, the order of the evidence therefore decides the sentence.
    for (const auto& evidence : leftover.evidence)
        if (evidence.confidence() > candidate->confidence()) candidate = &evidence;
    // A menu entry names the program it starts as a background item does, but it starts nothing
    // by itself.
    if (leftover.logicalPath.starts_with("~/.local/share/applications/")) {
        // Tests the evidence already picked, so a menu entry tied to the app more strongly by
        // something else, such as its ID, keeps the usual sentence.
        if (candidate->kind == Case::launchdJob)
            return support::trText("Applications", "A menu entry that opens the app");
        if (candidate->kind == Case::missingProgram)
            return support::trText("Applications", "A menu entry whose program is gone");
    }
    return evidenceSummary(*candidate);
}

// A missing signer is handled first because the variant inside it is read next. A developer's name
// is returned as it stands, without translation.
std::string signerName(const app_evidence::AppIdentity& identity) {
    if (!identity.signer) return support::trText("Applications", "Not signed");
    using Signer = app_evidence::AppIdentity::Signer;
    if (auto developer = std::get_if<Signer::Developer>(&identity.signer->value)) return developer->name;
    if (std::holds_alternative<Signer::AppStore>(identity.signer->value))
        return support::trText("Applications", "The App Store");
    // Reached by any signer that is neither of the two kinds tested above, so a new kind would get
    // this name until it has a branch of its own.
    return support::trText("Applications", "Apple");
}

}  // namespace app
