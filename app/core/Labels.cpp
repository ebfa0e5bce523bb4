/*
 * Turns the values of the cleanup and scan code into what people read and see: translated titles
 * and explanations, map colours, and formatted sizes, shares and lists. Most functions are a
 * switch from one enumerator to one text or colour and hold no state, so a caller can ask again
 * after the language or appearance changes. Fixed texts are looked up under "Core", while
 * instructions that come with a rule are looked up under "Rules". Titles and details of the same
 * enum are separate switches that have to be kept in step. The larger pieces are removalSummary,
 * which assembles sentences, and andList, which leaves the joining to ICU.
 */
#include "app/core/Labels.h"

#include <unicode/listformatter.h>
#include <unicode/locid.h>

#include <limits>
#include <memory>

#include "support/ByteCount.h"
#include "support/NumberFormat.h"
#include "support/Translation.h"

namespace app {

using cleanup::CleanupProblem;
using cleanup::PutBackOutcome;
using rules::Rule;
using rules::RuleRemoval;
using Reason = node_model::ScanIssue::Reason;

// The short name of a safety level; safetyExplanation gives the reasoning behind it.
std::string safetyTitle(Rule::Safety safety) {
    switch (safety) {
        case Rule::Safety::safe:
            return support::trText("Core", "Safe");
        case Rule::Safety::caveat:
            return support::trText("Core", "Usually safe");
        case Rule::Safety::review:
            return support::trText("Core", "Review first");
        case Rule::Safety::managed:
            return support::trText("Core", "Managed by the system");
    }
    // Only a value outside the listed enumerators gets here. The switches have no default label,
    // so a compiler that warns about unhandled enumerators can point to each one when an
    // enumerator is added.
    return {};
}

// The general text for a level, without regard to a particular rule. Where a rule is at hand, use
// the overload that takes it: this text can contradict the rule's regenerable flag.
std::string safetyExplanation(Rule::Safety safety) {
    switch (safety) {
        case Rule::Safety::safe:
            return support::trText("Core",
                                   "Its owner recreates it by itself when it needs it, and nothing you made is lost.");
        case Rule::Safety::caveat:
            return support::trText(
                "Core", "It can be recreated, but it takes a download, a reinstall or the tool's own command.");
        case Rule::Safety::review:
            return support::trText("Core", "It's your own data, or hard to recreate. Decide item by item.");
        case Rule::Safety::managed:
            return support::trText("Core", "The system manages it. It's never moved to the Trash.");
    }
    return {};
}

// Replaces the level's general text in the two cases where it would be untrue of the rule. A
// regenerable review rule isn't "hard to recreate", and a caveat rule that isn't regenerable can't
// promise that "it can be recreated". Every other combination uses the general text, so a safe
// rule reads the same whatever its flag says.
std::string safetyExplanation(const Rule& rule) {
    if (rule.safety == Rule::Safety::review && rule.regenerable)
        return support::trText("Core",
                               "It can be made or downloaded again, but what uses it needs it until then. Decide item "
                               "by item.");
    if (rule.safety == Rule::Safety::caveat && !rule.regenerable)
        return support::trText("Core",
                               "Nothing makes it again by itself, but it's seldom needed once it's done its job.");
    return safetyExplanation(rule.safety);
}

// Headings for items that share a problem, hence the plural wording such as "Need an
// administrator". problemDetail gives the matching explanation, and the two texts are meant to be
// read together.
std::string problemTitle(CleanupProblem problem) {
    switch (problem) {
        case CleanupProblem::missing:
            return support::trText("Core", "No longer there");
        case CleanupProblem::changed:
            return support::trText("Core", "Changed since the scan");
        case CleanupProblem::noLongerMatches:
            return support::trText("Core", "No longer fit their rule");
        case CleanupProblem::inUse:
            return support::trText("Core", "Changed in the last few minutes");
        case CleanupProblem::locked:
            return support::trText("Core", "Locked");
        case CleanupProblem::needsAdministrator:
            return support::trText("Core", "Need an administrator");
        case CleanupProblem::leftForFinder:
            return support::trText("Core", "Left where they are");
        case CleanupProblem::notAllowed:
            return support::trText("Core", "Not allowed by the system");
        // The underscore is there because protected is a C++ keyword.
        case CleanupProblem::protected_:
            return support::trText("Core", "Never removed");
        case CleanupProblem::appRunning:
            return support::trText("Core", "Their app is open");
        case CleanupProblem::toolNotFound:
            return support::trText("Core", "The tool isn't installed");
        case CleanupProblem::commandFailed:
            return support::trText("Core", "The command didn't finish");
        case CleanupProblem::failed:
            return support::trText("Core", "Couldn't be moved");
        case CleanupProblem::cancelled:
            return support::trText("Core", "Not reached before you stopped");
    }
    return {};
}

// These are clauses, with a small first letter and no full stop, to be set into or after other
// text. refusalDetail has the whole sentences for the same refusals, so the two can't be swapped.
std::string refusalTitle(cleanup::CleanupPlan::Refusal refusal) {
    using Refusal = cleanup::CleanupPlan::Refusal;
    switch (refusal) {
        case Refusal::notRemovable:
            return support::trText("Core", "its rule doesn't remove it");
        case Refusal::protected_:
            return support::trText("Core", "the app never removes it");
        case Refusal::scanRoot:
            return support::trText("Core", "it's the scanned folder itself");
        case Refusal::notPartOfItem:
            return support::trText("Core", "it isn't part of a removable item");
    }
    return {};
}

// Whole sentences that can stand alone, each giving the rule behind the refusal rather than only
// naming it.
std::string refusalDetail(cleanup::CleanupPlan::Refusal refusal) {
    using Refusal = cleanup::CleanupPlan::Refusal;
    switch (refusal) {
        case Refusal::notRemovable:
            return support::trText("Core", "Its rule leaves it where it is or says to remove it by hand.");
        case Refusal::protected_:
            return support::trText("Core", "It is, or holds, a place on the list of places the app never removes.");
        case Refusal::scanRoot:
            return support::trText("Core", "The folder that was scanned can't be moved from its own scan.");
        case Refusal::notPartOfItem:
            return support::trText("Core", "Only what lies inside a removable item can be moved with it.");
    }
    return {};
}

// Says what happened to the items and, where the user can do something about it, what to do next:
// scan again, wait, unlock them or quit the app. Like the titles, the texts speak of several items
// at once.
std::string problemDetail(CleanupProblem problem) {
    switch (problem) {
        case CleanupProblem::missing:
            return support::trText("Core", "They were removed or moved since the scan.");
        case CleanupProblem::changed:
            return support::trText("Core", "Something else is at that place now, so they're left alone.");
        // Here the place holds something else, while noLongerMatches is for items that are still
        // there but have changed too much for their rule. Only the second advises a new scan.
        case CleanupProblem::noLongerMatches:
            return support::trText(
                "Core",
                "They changed since the scan and no longer fit their rule. Scan again to see them as "
                "they are now.");
        case CleanupProblem::inUse:
            return support::trText("Core", "Something may still be writing to them. Try again in a few minutes.");
        case CleanupProblem::locked:
            return support::trText("Core", "They're marked as not to be changed. Unlock them to include them.");
        case CleanupProblem::needsAdministrator:
            return support::trText("Core",
                                   "They belong to the system or another user. The app's helper can move them with an "
                                   "administrator's password.");
        case CleanupProblem::leftForFinder:
            // Differs from needsAdministrator, whose text offers the helper: these are the user's
            // own files, which the helper doesn't move, so the text must not suggest a password
            // would do it.
            return support::trText(
                "Core",
                "They stay where they are: moving them needs an administrator, and the app's helper never "
                "moves your own files.");
        case CleanupProblem::notAllowed:
            return support::trText("Core", "The system protects them from other apps.");
        case CleanupProblem::protected_:
            return support::trText("Core", "They're on the list of places the app never removes.");
        case CleanupProblem::appRunning:
            return support::trText("Core", "Quit the app, then clean up again.");
        case CleanupProblem::toolNotFound:
            return support::trText("Core", "The app couldn't find the tool's command on this computer.");
        case CleanupProblem::commandFailed:
            return support::trText("Core", "The tool reported a problem. Nothing else was changed.");
        case CleanupProblem::failed:
            return support::trText("Core", "The Trash didn't accept them.");
        case CleanupProblem::cancelled:
            return support::trText("Core", "They stay where they are.");
    }
    return {};
}

// Unlike the problem texts, these speak of a single item. Two outcomes concern a name clash and
// mustn't be confused: replacedInTrash is about the item's place in the Trash, occupied about the
// place it came from.
std::string putBackTitle(PutBackOutcome outcome) {
    switch (outcome) {
        case PutBackOutcome::restored:
            return support::trText("Core", "Put back");
        case PutBackOutcome::goneFromTrash:
            return support::trText("Core", "No longer in the Trash");
        case PutBackOutcome::replacedInTrash:
            return support::trText("Core", "Something else is in the Trash under that name");
        case PutBackOutcome::occupied:
            return support::trText("Core", "Something new is in its place, so it stays in the Trash");
        case PutBackOutcome::needsAdministrator:
            return support::trText("Core", "Needs the helper and an administrator's password to go back");
        case PutBackOutcome::failed:
            return support::trText("Core", "Couldn't be moved back");
    }
    return {};
}

// The access status changes the answer for permissionDenied alone; the other reasons read the same
// whatever access the app has.
std::string scanIssueTitle(FullDiskAccessStatus access, Reason reason) {
    switch (reason) {
        case Reason::permissionDenied:
            // Once Full Disk Access is granted, asking for it again would send the user to a
            // setting that can't help, so the plain denial is shown. Any other status, including
            // one that isn't a clear refusal, suggests the access.
            return access == FullDiskAccessStatus::granted ? support::trText("Core", "Permission denied")
                                                           : support::trText("Core", "Needs Full Disk Access");
        case Reason::hiddenOrRemoved:
            return support::trText("Core", "Hidden by the system's privacy protection, or removed during the scan");
        case Reason::readError:
            return support::trText("Core", "Couldn't be read");
        case Reason::needsPermission:
            return support::trText("Core", "Needs Full Disk Access (the system asks first)");
        case Reason::mountPoint:
            return support::trText("Core", "Another volume is mounted here");
        case Reason::firmlinkDuplicate:
            return support::trText("Core", "The same folder is scanned at its usual place");
        case Reason::managedByMacOS:
            return support::trText("Core", "Managed by the system (search index, change log or file versions)");
    }
    return {};
}

// Tells why a node is or isn't ticked in the checklist. The wording separates what can't be
// removed for the user (neverRemoved, explainOnly) from what is merely not ticked beforehand
// (insideUserFolder, needsChoice).
std::string nodeStatusText(NodeStatus status) {
    switch (status) {
        case NodeStatus::preselected:
            return support::trText("Core", "Pre-selected in the Cleanup checklist.");
        case NodeStatus::neverRemoved:
            return support::trText("Core", "Never removed: it's on the list of protected places.");
        case NodeStatus::explainOnly:
            return support::trText("Core", "Explained only: it's never removed for you.");
        case NodeStatus::insideUserFolder:
            return support::trText("Core", "Never pre-selected: it's inside Documents or Desktop.");
        case NodeStatus::needsChoice:
            return support::trText("Core", "Never pre-selected: it needs your choice.");
    }
    return {};
}

// The legend names of the map's categories; mapCategoryColor gives the colour that belongs to
// each, so a new category needs a case in both.
std::string mapCategoryTitle(MapCategory category) {
    switch (category) {
        case MapCategory::everythingElse:
            return support::trText("Core", "Everything else");
        case MapCategory::systemData:
            return support::trText("Core", "System Data");
        case MapCategory::developer:
            return support::trText("Core", "Developer");
        case MapCategory::aiModels:
            return support::trText("Core", "AI models");
        case MapCategory::appleApps:
            return support::trText("Core", "Apple apps");
        case MapCategory::appData:
            return support::trText("Core", "App data");
        case MapCategory::browsers:
            return support::trText("Core", "Browsers");
        case MapCategory::cloud:
            return support::trText("Core", "Cloud storage");
        case MapCategory::downloadsAndTrash:
            return support::trText("Core", "Downloads and Trash");
        case MapCategory::applications:
            return support::trText("Core", "Applications");
        case MapCategory::macOS:
            return support::trText("Core", "System");
    }
    return {};
}

namespace {

// Takes channels from 0 to 255 and scales them to 0 to 1, fully opaque. Dividing by 255.0 rather
// than 255 avoids integer division, which would turn everything below 255 into 0: 122 becomes
// about 0.478.
constexpr RgbColor rgb(int red, int green, int blue) {
    return {red / 255.0, green / 255.0, blue / 255.0, 1};
}

}  // namespace

// A fixed palette with two variants of each colour, so the result doesn't depend on the desktop's
// theme. Only Appearance::dark picks the first variant; any other value gets the light one.
RgbColor systemColor(SystemColor color, Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    switch (color) {
        case SystemColor::purple:
            return dark ? rgb(191, 90, 242) : rgb(175, 82, 222);
        case SystemColor::blue:
            return dark ? rgb(10, 132, 255) : rgb(0, 122, 255);
        case SystemColor::indigo:
            return dark ? rgb(94, 92, 230) : rgb(88, 86, 214);
        case SystemColor::pink:
            return dark ? rgb(255, 55, 95) : rgb(255, 45, 85);
        case SystemColor::teal:
            return dark ? rgb(64, 200, 224) : rgb(48, 176, 199);
        case SystemColor::cyan:
            return dark ? rgb(100, 210, 255) : rgb(50, 173, 230);
        case SystemColor::mint:
            return dark ? rgb(99, 230, 226) : rgb(0, 199, 190);
        case SystemColor::brown:
            return dark ? rgb(172, 142, 104) : rgb(162, 132, 94);
        case SystemColor::yellow:
            return dark ? rgb(255, 214, 10) : rgb(255, 204, 0);
        case SystemColor::gray:
            return dark ? rgb(152, 152, 157) : rgb(142, 142, 147);
        case SystemColor::green:
            return dark ? rgb(48, 209, 88) : rgb(52, 199, 89);
        case SystemColor::orange:
            return dark ? rgb(255, 159, 10) : rgb(255, 149, 0);
    }
    return {};
}

// Each category has a colour of its own, so neighbouring areas of different categories can be told
// apart. Green and orange are given to none of them.
RgbColor mapCategoryColor(MapCategory category, Appearance appearance) {
    switch (category) {
        case MapCategory::everythingElse: {
            // A neutral grey outside the palette, so that what has no category recedes: darker in
            // the dark appearance, lighter in the light one.
            const double white = appearance == Appearance::dark ? 0.42 : 0.8;
            return {white, white, white, 1};
        }
        case MapCategory::systemData:
            return systemColor(SystemColor::purple, appearance);
        case MapCategory::developer:
            return systemColor(SystemColor::blue, appearance);
        case MapCategory::aiModels:
            return systemColor(SystemColor::indigo, appearance);
        case MapCategory::appleApps:
            return systemColor(SystemColor::pink, appearance);
        case MapCategory::appData:
            return systemColor(SystemColor::teal, appearance);
        case MapCategory::browsers:
            return systemColor(SystemColor::cyan, appearance);
        case MapCategory::cloud:
            return systemColor(SystemColor::mint, appearance);
        case MapCategory::downloadsAndTrash:
            return systemColor(SystemColor::brown, appearance);
        case MapCategory::applications:
            return systemColor(SystemColor::yellow, appearance);
        case MapCategory::macOS:
            return systemColor(SystemColor::gray, appearance);
    }
    return {};
}

// Describes how a rule's items are removed, as one paragraph. Trash and command collect sentences
// that are joined at the end, while manual and none return their text at once. For app Foo with
// the command foo clean, partial and quitApp set, the result names Foo's own command (foo clean),
// says it frees less than the full size, and ends with "Quit Foo first."
std::string removalSummary(const RuleRemoval& removal, const std::optional<std::string>& appName) {
    // The summary's sentences, each whole, then the one that asks to quit the app first.
    std::vector<std::string> sentences;
    switch (removal.method) {
        case RuleRemoval::Method::trash:
            sentences.push_back(removal.contentsOnly
                                    ? support::trText("Core",
                                                      "What's inside is moved to the Trash, where you can restore it. "
                                                      "The folder stays.")
                                    : support::trText("Core", "Moved to the Trash, where you can restore it."));
            break;
        case RuleRemoval::Method::command: {
            std::string command;
            if (removal.argv) {
                // Joins the words with single spaces for reading only. Nothing is quoted, so a
                // word that itself holds a space can't be told from two words, and the text
                // mustn't be used to run the command.
                for (const auto& word : *removal.argv) {
                    if (!command.empty()) command += ' ';
                    command += word;
                }
            }
            sentences.push_back(
                appName
                    ? support::trFormat("Core", "{0}'s own cleanup command ({1}), run by the app.")(*appName, command)
                    : support::trFormat("Core", "The tool's own cleanup command ({0}), run by the app.")(command));
            if (removal.partial)
                sentences.push_back(
                    support::trText("Core", "It removes only what nothing uses, so it frees less than the full size."));
            break;
        }
        case RuleRemoval::Method::manual:
            // The rule's own instructions replace the general sentence entirely, and returning
            // here also leaves out the request to quit the app.
            if (removal.instructions) return support::translated("Rules", *removal.instructions);
            return appName ? support::trFormat("Core", "Done in {0}.")(*appName)
                           : support::trText("Core", "Done in the app that owns it.");
        case RuleRemoval::Method::none:
            if (removal.instructions) return support::translated("Rules", *removal.instructions);
            return support::trText("Core", "Nothing to do: the system or its owner manages it.");
    }
    // Only the collecting methods come this far, so the request to quit always follows the
    // sentence on what will happen.
    if (removal.quitApp)
        sentences.push_back(appName ? support::trFormat("Core", "Quit {0} first.")(*appName)
                                    : support::trText("Core", "Quit the app first."));
    std::string text;
    // Adds one sentence at a time through a translatable pattern instead of a fixed space, since
    // some languages put no space between sentences. The first sentence is taken as it is, so a
    // single one never passes through the pattern.
    for (const auto& sentence : sentences)
        text = text.empty() ? sentence : support::trFormat("Core", "{0} {1}")(text, sentence);
    return text;
}

// Sizes above the largest signed 64-bit value, 9,223,372,036,854,775,807, are shown as that value.
std::string formatBytes(std::uint64_t bytes) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return support::ByteCountFormat{.zero = support::ByteCountFormat::Zero::digits}.format(bytes > largest ? largest
                                                                                                           : bytes);
}

// A share above zero but under 1% asks for one decimal, so 0.004 reads as 0.4% and not as 0%. From
// 0.01 upwards, and for exactly zero, whole percents are enough: 0.25 reads as 25%.
std::string formatShare(double fraction) {
    return support::formatPercent(fraction, fraction > 0 && fraction < 0.01 ? 1 : 0);
}

// A size difference with its sign: growth gets a plus, shrinking a minus, and no change has
// neither. The sign is put before the text of formatBytes, which only takes unsigned sizes.
std::string formatByteChange(std::int64_t difference) {
    // The smallest signed value has no positive counterpart, and negating it would overflow, which
    // is undefined. It is shown as the largest positive value instead, one byte less than its true
    // magnitude.
    const std::uint64_t magnitude = difference == std::numeric_limits<std::int64_t>::min()
                                        ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                                        : static_cast<std::uint64_t>(difference < 0 ? -difference : difference);
    const std::string text = formatBytes(magnitude);
    if (difference > 0) return "+" + text;
    // U+2212 is the true minus sign, as wide as the plus, where a hyphen would look too short.
    // Code that reads the text back must not expect an ASCII "-".
    if (difference < 0) return "\u2212" + text;
    return text;
}

// Joins the items as the default locale writes a list, so in American English a, b and c become
// "a, b, and c". One item comes back unchanged, and an empty list gives an empty text.
std::string andList(const std::vector<std::string>& items) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> list(
        icu::ListFormatter::createInstance(icu::Locale::getDefault(), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    std::vector<icu::UnicodeString> parts;
    parts.reserve(items.size());
    // ICU works on UTF-16 and wants the items in one contiguous array, hence the converted copy.
    for (const auto& item : items) parts.push_back(icu::UnicodeString::fromUTF8(item));
    icu::UnicodeString out;
    if (U_SUCCESS(status) && list) list->format(parts.data(), static_cast<int32_t>(parts.size()), out, status);
    // Checked after formatting, so this covers both a formatter that couldn't be created and a
    // format call that failed. The fallback separates the items with commas and has no word for
    // "and": the names still reach the user.
    if (U_FAILURE(status) || !list) {
        std::string joined;
        for (const auto& item : items) joined += (joined.empty() ? "" : ", ") + item;
        return joined;
    }
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace app
