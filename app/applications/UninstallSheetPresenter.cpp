/*
 * Turns an uninstall review, the sheet's context and, at the end, a cleanup report into plain
 * structures of texts and flags for the sheet to show. Nothing is kept between calls, so a caller
 * asks again whenever the review or the context changes. `list` starts from `outline` and fills in
 * the rows, while `header` and `bar` both ask `movesAnything`, so the facts and the Move button
 * agree. Two answers steer much of the wording: whether the helper is usable, and whether a
 * Flatpak app goes by its own command instead of to the Trash. Names and paths are repaired to
 * valid UTF-8 for display, but row ids keep the raw path, because `chosen` is matched against it.
 */
#include "app/applications/UninstallSheetPresenter.h"

#include <algorithm>
#include <set>

#include "app-evidence/LinuxApps.h"
#include "app/applications/ApplicationsFeature.h"
#include "app/applications/UninstallWording.h"
#include "app/core/CleanupWording.h"
#include "app/core/Labels.h"
#include "support/Paths.h"
#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {

namespace {

using Kind = UninstallReview::Phase::Kind;
using Status = helper_client::HelperDaemon::Status;

// Abbreviates first and repairs second, so the context compares the path's real bytes. With a
// context, a home path such as "/home/user/x" reads "~/x"; with a null one the path keeps its full
// form.
std::string shownPath(const std::string& path, const rules::PathContext* context) {
    return support::repairedUTF8(context ? context->abbreviate(path) : path);
}

// A review of what a removed app left behind has no app, so that is tested before the dereference.
// A true answer therefore also means `subject.app` holds a value, which `removesAppByTool`,
// `flatpakNote` and `result` rely on.
bool isFlatpak(const UninstallReview& review) {
    return review.subject.app && app_evidence::formOf(*review.subject.app) == app_evidence::AppForm::flatpak;
}

// A system item gets a whole sentence of its own; other kinds wrap the title of their problem.
// `leftoverRow` tests for the same kind to give that sentence the full line, so a further kind
// with its own sentence has to be added in both places.
std::string leftAloneNote(const UninstallReview::Block& block) {
    // An item only an administrator could move, which the helper can't tie to a signed app: nothing
    // on this system moves it for the user.
    if (block.kind == UninstallReview::Block::Kind::systemItem)
        return support::trText("Applications",
                               "It stays where it is: it needs an administrator, and the helper can't vouch for it.");
    // `trFormat` takes the pattern and gives back something to call with the values. The numbered
    // placeholders let a translation put them in another order.
    return support::trFormat("Applications", "Left alone: {0}")(problemTitle(block.problem));
}

}  // namespace

// Unchecking the app turns this false even for a Flatpak, and the wording goes back to the Trash,
// since what is left to move is ordinary files. The order of the two tests matters: the first one
// guarantees the app that the second dereferences.
bool UninstallSheetPresenter::removesAppByTool(const UninstallReview& review) {
    return isFlatpak(review) && review.chosen.contains(review.subject.app->path);
}

std::optional<std::string> UninstallSheetPresenter::flatpakNote(const UninstallReview& review,
                                                                const UninstallSheetContext& context) {
    // No note without a checked Flatpak app. Past this line `subject.app` is known to hold a
    // value.
    if (!removesAppByTool(review)) return std::nullopt;
    const std::string name = support::repairedUTF8(review.subject.name);
    // The command can be missing for two reasons: there is no path context, or `removalCommand`
    // finds none for this app. Both lead to the general sentence that names no command.
    const auto command =
        context.context ? removalCommand(*review.subject.app, *context.context, std::nullopt) : std::nullopt;
    if (!command) return support::trFormat("Applications", "Flatpak removes {0} itself; that can't be put back.")(name);
    // `std::get` throws if the step's action is not a command, so this depends on `removalCommand`
    // returning command steps.
    return support::trFormat("Applications",
                             "Flatpak removes {0} itself with \u201C{1}\u201D; that can't be put back.")(
        name, commandLine(std::get<cleanup::CleanupStep::Command>(command->action).argv));
}

// The title is settled for whatever phase the review is in, while the facts below it belong to the
// ready phase.
UninstallHeaderText UninstallSheetPresenter::header(const UninstallReview& review,
                                                    const UninstallSheetContext& context) {
    UninstallHeaderText header;
    const std::string name = support::repairedUTF8(review.subject.name);
    const auto& app = review.subject.app;
    if (app) header.iconPath = app->path;
    // The order of these tests matters. Checking comes first because it reads the same with or
    // without an app, and the missing app must be ruled out before `app->path` is read. An app
    // that is there but unchecked gets the last title, about its files.
    if (review.phase.kind == Kind::checking)
        header.title = support::trFormat("Applications", "Checking {0}\u2026")(name);
    else if (!app)
        header.title = support::trFormat("Applications", "Remove What {0} Left Behind?")(name);
    else if (review.chosen.contains(app->path))
        header.title = support::trFormat("Applications", "Uninstall {0}?")(name);
    else
        header.title = support::trFormat("Applications", "Move {0}'s Files to the Trash?")(name);
    // Later phases keep the title but get no facts: those describe a choice that can still be
    // changed.
    if (review.phase.kind != Kind::ready) return header;

    // Taken once, so that the size, the Trash test and the administrator fact below all assume the
    // same state of the helper.
    const bool usable = context.helperUsable();
    if (review.chosen.empty())
        header.facts.push_back(
            {{},
             support::trText("Applications", "Nothing is checked. Check what you want to move to the Trash."),
             false});
    else if (movesAnything(review, context)) {
        // What goes to the Trash, when anything does: an app its tool removes is not part of it.
        const bool toTrash = std::any_of(review.leftovers.begin(), review.leftovers.end(),
                                         [&](const auto& leftover) { return review.isMovable(leftover, usable); }) ||
                             !removesAppByTool(review);
        // With a checked Flatpak app and no movable leftover, both halves of `toTrash` are false
        // and the size line is left out: promising a put back would be wrong there, and the
        // Flatpak note at the end speaks instead. If a leftover moves as well, both lines appear.
        if (toTrash)
            header.facts.push_back(
                {"arrow.uturn.backward.circle",
                 support::trFormat("Applications",
                                   "{0} goes to the Trash. You can put it back until you empty the Trash.")(
                     formatBytes(review.bytesToMove(context.mode, usable))),
                 false});
    } else
        header.facts.push_back(
            {{}, support::trText("Applications", "Nothing checked can move right now, for the reasons below."), false});
    // Needs a usable helper, whereas `helperCount` returns 0 for a usable one. So the sheet shows
    // either this warning about the password or the section offering the helper, never both.
    if (usable && !review.chosenNeedingAdministrator().empty())
        header.facts.push_back(
            {"lock",
             support::trText("Applications",
                             "Some of it is installed for all users, so you'll be asked for an administrator's "
                             "name and password. Put Back works for it from this app, not from Files."),
             true});
    // These sizes are added up apart from the size to move, so the user sees how much stays
    // behind. The sum saturates: very large sizes stop at the maximum instead of wrapping round to
    // a small number.
    const auto kept = review.keptOwnWork();
    if (!kept.empty()) {
        std::uint64_t bytes = 0;
        for (const auto& leftover : kept) bytes = cleanup::saturatingAdd(bytes, sizeIn(leftover.sizes, context.mode));
        header.facts.push_back(
            {{},
             support::trFormat("Applications",
                               "What may hold your own work stays unless you check it ({0}).")(formatBytes(bytes)),
             true});
    }
    // Explains why the boxes start empty. At first it stands together with the "Nothing is
    // checked" fact above, and it stays after the user has checked something.
    if (!review.preselects)
        header.facts.push_back(
            {{},
             support::trText(
                 "Applications",
                 "Its removal wasn't recorded, so its files are matched by name only. Nothing starts checked."),
             true});
    if (auto note = flatpakNote(review, context)) header.facts.push_back({{}, *note, true});
    return header;
}

// The review must have an app, since it is dereferenced without a test; `list` makes sure of that
// before it calls.
CheckRowText UninstallSheetPresenter::appRow(const UninstallReview& review, const UninstallSheetContext& context) {
    CheckRowText row;
    const auto& app = *review.subject.app;
    const std::string name = support::repairedUTF8(app.name);
    const auto& sizes = review.subject.appSizes;
    row.id = app.path;
    // An unknown size is left out of the accessible label, so a screen reader hears the name alone
    // and not a false zero.
    row.label =
        sizes ? support::trFormat("Applications", "{0}, {1}")(name, formatBytes(sizes->value(context.mode))) : name;
    row.isOn = review.chosen.contains(app.path);
    row.title = name;
    row.path = shownPath(app.path, context.context);
    // A block outranks the note about another user's app: saying that a move needs an
    // administrator would mislead when the app can't be moved at all.
    const auto block = review.appBlock();
    row.enabled = !block;
    if (block)
        row.detail = leftAloneNote(*block);
    else if (app.isOwnedByAnotherUser)
        row.detail =
            support::trText("Applications", "It's installed for all users, so moving it needs an administrator.");
    // An empty optional tells the size presentation that the size is unknown, which is different
    // from an app of zero bytes.
    row.value = SizeTextPresentation::make(sizes ? std::optional(sizes->value(context.mode)) : std::nullopt, false);
    return row;
}

// Two paths are at work: `path` identifies the item and is what `chosen` holds, while
// `logicalPath` is the one shown and the one the kind and file name are taken from.
CheckRowText UninstallSheetPresenter::leftoverRow(const UninstallReview& review, const uninstaller::Leftover& leftover,
                                                  const UninstallSheetContext& context) {
    CheckRowText row;
    row.id = leftover.path;
    const std::string kind(leftoverName(leftover.kind, leftover.logicalPath));
    const std::string logical = support::repairedUTF8(leftover.logicalPath);
    row.title = kind;
    row.path = logical;
    // A block both disables the checkbox and supplies the note, so a row that can't be changed
    // also says why. The administrator note is used when there is no block.
    const auto block = review.block(leftover);
    row.enabled = !block;
    row.isOn = review.chosen.contains(leftover.path);
    std::string note;
    if (block)
        note = leftAloneNote(*block);
    else if (leftover.needsAdministrator)
        note = support::trText("Applications", "Needs an administrator");
    // The sentence of an item nothing here can move says it all, and takes the whole line: with the
    // reason before it, the line would be cut.
    if (block && block->kind == UninstallReview::Block::Kind::systemItem)
        row.detail = note;
    else
        row.detail = support::repairedUTF8(leftoverReason(leftover));
    // Joins the reason and the note: "Named after the app" and "Needs an administrator" become one
    // line with a dot between them. A leftover without a reason shows the note alone. The
    // comparison with `note` keeps a system item's sentence, already in `detail` by now, from
    // being joined to itself.
    if (!note.empty() && row.detail != note)
        row.detail = row.detail.empty() ? note : support::trFormat("Applications", "{0} \u00b7 {1}")(row.detail, note);
    // Stays empty when the size is unknown, and the label then ends after the file name.
    std::optional<std::string> sizeText;
    // A closed container is told apart from an unknown size: it gets its own text and a tooltip
    // with the cause, and its `sizes` are not read at all. The label has a lower-case form because
    // it comes in the middle of a phrase.
    if (leftover.isClosed) {
        row.value = {support::trText("Applications", "Not measured"), support::trText("Applications", "Not measured"),
                     true};
        row.valueTooltip =
            support::trText("Applications", "The system keeps other apps' containers closed without Full Disk Access.");
        sizeText = support::trText("Applications", "not measured");
    } else {
        const auto bytes = leftover.sizes ? std::optional(leftover.sizes->value(context.mode)) : std::nullopt;
        row.value = SizeTextPresentation::make(bytes, false);
        if (bytes) sizeText = formatBytes(*bytes);
    }
    // The last component is enough for the accessible label: "~/.cache/example" is read as
    // "example" after its kind, and the full path has its own line in the row.
    const std::string file = support::repairedUTF8(support::lastPathComponent(leftover.logicalPath));
    row.label = sizeText ? support::trFormat("Applications", "{0}, {1}, {2}")(kind, file, *sizeText)
                         : support::trFormat("Applications", "{0}, {1}")(kind, file);
    return row;
}

// `outline` asks for this row when the review has an app and that app is open. The fallback to the
// subject's name covers a call without an app.
OpenAppRowText UninstallSheetPresenter::openAppRow(const UninstallReview& review,
                                                   const UninstallSheetContext& context) {
    OpenAppRowText row;
    const std::string name = support::repairedUTF8(review.subject.app ? review.subject.app->name : review.subject.name);
    row.title = support::trFormat("Applications", "{0} is open")(name);
    row.subtitle =
        context.canForceQuit
            ? support::trText("Applications",
                              "It hasn't quit. It may be asking you to save something; look for its window first.")
            : support::trText("Applications", "It has to quit before anything moves.");
    row.showsForceQuit = context.canForceQuit;
    // The title follows `quitAskedAt` alone, so it keeps reading "Quitting…" after a force quit
    // becomes available.
    row.quitTitle = review.quitAskedAt ? support::trText("Applications", "Quitting\u2026")
                                       : support::trFormat("Applications", "Quit {0}")(name);
    // Disabled only between asking the app to quit and the moment a force quit is offered. Not
    // asked yet: enabled. Asked, no force quit: disabled, so the request isn't sent twice. Asked,
    // force quit offered: enabled again.
    row.quitEnabled = !(review.quitAskedAt && !context.canForceQuit);
    return row;
}

// A usable helper needs no setting up, and with an unavailable one the section is left out too. In
// the other states the count is of chosen items, so unchecking the last one that needs an
// administrator hides the section.
std::size_t UninstallSheetPresenter::helperCount(const UninstallReview& review, const UninstallSheetContext& context) {
    if (context.helperUsable() || context.helper.status == Status::unavailable) return 0;
    return review.chosenNeedingAdministrator().size();
}

// The count picks the plural form and replaces the "#": 1 gives "1 chosen item", 3 gives "3 chosen
// items". Callers leave out a count of 0, as `outline` does.
HelperSectionText UninstallSheetPresenter::helperSection(std::size_t count, const UninstallSheetContext& context) {
    HelperSectionText section;
    section.text = support::trFormat(
        "Applications",
        "Moving {0, plural, one {# chosen item} other {# chosen items}} needs an administrator's permission. The "
        "helper is a small part of {1} that does it; the system will ask you to let {1} run in the background. "
        "Without it, those stay where they are and the rest still moves.")(count, context.appName);
    // While approval is pending `buttonTitle` stays empty, which means no button. Otherwise the
    // button is there but disabled during a setup, so a second one can't be started over it.
    if (context.helper.status != Status::waitingForApproval) {
        section.buttonTitle = support::trText("Applications", "Set Up Helper\u2026");
        section.buttonEnabled = !context.helper.isSettingUp;
    }
    section.setupError = context.helper.setupError;
    return section;
}

UninstallListText UninstallSheetPresenter::outline(const UninstallReview& review,
                                                   const UninstallSheetContext& context) {
    UninstallListText list;
    if (review.subject.app && context.isOpen) list.openApp = openAppRow(review, context);
    // The sections and their order come from the review; this loop adds titles and notes. The size
    // mode is passed along, so switching it calls for a new outline.
    for (auto& [section, members] : review.sectionIndexes(context.mode)) {
        LeftoverSectionText text;
        text.section = section;
        text.title = sectionTitle(section);
        if (auto note = sectionNote(section)) text.note = *std::move(note);
        // Moved, so `members` must not be read after this. The numbers are positions in
        // `review.leftovers` and hold only while that vector keeps its order: an outline from an
        // older review must not be used with a newer one.
        text.members = std::move(members);
        list.sections.push_back(std::move(text));
    }
    if (const auto count = helperCount(review, context); count > 0) list.helper = helperSection(count, context);
    // Judged by the leftovers found, not by those checked, so unchecking everything doesn't bring
    // up this sentence.
    if (review.leftovers.empty())
        list.nothingElse = support::trFormat("Applications", "Nothing else of {0} was found in the data folders.")(
            support::repairedUTF8(review.subject.name));
    return list;
}

UninstallListText UninstallSheetPresenter::list(const UninstallReview& review, const UninstallSheetContext& context,
                                                support::Date) {
    // Starting from the outline keeps both forms of the list in the same shape: a view can compare
    // outlines and know whether rows were added or removed.
    UninstallListText list = outline(review, context);
    if (review.subject.app) list.app = appRow(review, context);
    for (auto& section : list.sections) {
        // Rows are added in the order of `members`, so `rows[i]` describes
        // `review.leftovers[members[i]]`.
        section.rows.reserve(section.members.size());
        for (const auto index : section.members)
            section.rows.push_back(leftoverRow(review, review.leftovers[index], context));
    }
    return list;
}

// The helper's state goes into both questions, so the answer can change when the helper is set up
// or lost although no checkbox was touched. A checked Flatpak app counts through `appWillMove`,
// even though it doesn't go to the Trash.
bool UninstallSheetPresenter::movesAnything(const UninstallReview& review, const UninstallSheetContext& context) {
    const bool usable = context.helperUsable();
    return review.appWillMove(usable) ||
           std::any_of(review.leftovers.begin(), review.leftovers.end(),
                       [&](const auto& leftover) { return review.isMovable(leftover, usable); });
}

// Fields a phase doesn't set keep their defaults, which hide the buttons, so a case names only
// what it shows.
UninstallBarState UninstallSheetPresenter::bar(const UninstallReview& review, const UninstallSheetContext& context) {
    UninstallBarState bar;
    bar.putBackTitle = support::trText("Applications", "Put Back");
    switch (review.phase.kind) {
        case Kind::checking:
        // Checking shares this case so that the buttons don't jump when the review becomes ready;
        // `ready` then keeps Move disabled and the request to quit away until that point.
        case Kind::ready: {
            const bool ready = review.phase.kind == Kind::ready;
            // One status is shown at a time, and the first match wins. A prompt in progress hides
            // the error of an earlier attempt, and an error hides the request to quit the app.
            if (context.helper.isAuthorizing) {
                bar.status = UninstallBarState::Status::authorizing;
                bar.statusText =
                    support::trText("Applications", "Waiting for an administrator's name and password\u2026");
            } else if (context.helper.authorizationError) {
                bar.status = UninstallBarState::Status::error;
                bar.statusText = *context.helper.authorizationError;
            } else if (ready && context.isOpen) {
                bar.status = UninstallBarState::Status::quit;
                bar.statusText = support::trFormat("Applications",
                                                   "Quit {0} to continue.")(support::repairedUTF8(review.subject.name));
            }
            bar.showsCancel = true;
            bar.showsMove = true;
            bar.moveTitle = removesAppByTool(review) ? support::trText("Applications", "Uninstall")
                                                     : support::trText("Applications", "Move to Trash");
            // An authorization error isn't among these conditions, so the user can press Move
            // again after a failed password. An open app does block the move, in step with the
            // "Quit" status above.
            bar.moveEnabled =
                ready && !context.isOpen && !context.helper.isAuthorizing && movesAnything(review, context);
            break;
        }
        case Kind::running:
            bar.showsStop = true;
            break;
        case Kind::finished: {
            // What counts is the Trash: a run that only had Flatpak remove the app has nothing to
            // put back, and neither has one without a report.
            const bool moved = review.phase.report && !review.phase.report->trashed.empty();
            // Once a put back has left its outcomes in the review, the button goes away. While one
            // is still running it stays visible, but disabled and with its other title.
            bar.showsPutBack = moved && !review.putBack;
            bar.putBackTitle = context.isPuttingBack ? support::trText("Applications", "Putting Back\u2026")
                                                     : support::trText("Applications", "Put Back");
            bar.putBackEnabled = !context.isPuttingBack;
            bar.showsDone = true;
            break;
        }
    }
    return bar;
}

RunningPresentation UninstallSheetPresenter::running(const std::string& name,
                                                     const std::optional<cleanup::CleanupProgress>& progress,
                                                     const rules::PathContext* context) {
    // The shared presentation works out the progress and shortens the path with the raw bytes; the
    // title is then replaced and the path repaired for display, in that order.
    auto running = RunningPresentation::make(progress, context);
    running.title = support::trFormat("Applications", "Uninstalling {0}\u2026")(support::repairedUTF8(name));
    if (running.path) running.path = support::repairedUTF8(*running.path);
    return running;
}

// Reads the report for what happened and the review for what was chosen and what a later put back
// returned. The texts therefore change when `review.putBack` is filled in, although the report
// stays the same.
UninstallResultText UninstallSheetPresenter::result(const UninstallReview& review,
                                                    const cleanup::CleanupReport& report) {
    UninstallResultText result;
    const std::string name = support::repairedUTF8(review.subject.name);
    const auto& app = review.subject.app;
    // A command counts as the app's removal when its path is the app's and it has no problem.
    // `isFlatpak` comes first because the lambda dereferences `app`.
    const bool flatpakRemoved =
        isFlatpak(review) && std::any_of(report.commands.begin(), report.commands.end(), [&](const auto& outcome) {
            return outcome.path == app->path && !outcome.problem;
        });
    // After a put back, what came back is no longer in the Trash.
    std::set<std::string> restored;
    // Outcomes other than `restored` are passed over, so an item that failed to come back is still
    // counted and listed as being in the Trash.
    if (review.putBack)
        for (const auto& back : *review.putBack)
            if (back.outcome == cleanup::PutBackOutcome::restored) restored.insert(back.item.path);
    // Points into `report.trashed` instead of copying; the pointers are used within this call and
    // the report outlives it.
    std::vector<const cleanup::TrashedItem*> inTrash;
    std::uint64_t bytesInTrash = 0;
    for (const auto& item : report.trashed)
        if (!restored.contains(item.path)) {
            inTrash.push_back(&item);
            bytesInTrash = cleanup::saturatingAdd(bytesInTrash, item.bytes);
        }
    // The number of all items the run moved, including those put back since, as the titles need
    // the original total.
    const auto count = static_cast<std::int64_t>(report.trashed.size());
    // Looks at what is still in the Trash, so an app that was put back is no longer said to be
    // there.
    const bool bundleTrashed =
        app && std::any_of(inTrash.begin(), inTrash.end(), [&](const auto* item) { return item->path == app->path; });
    // The first match decides. Flatpak comes first because its removal leaves nothing in
    // `trashed`, which would read as "Nothing Was Moved". The put back titles come before the
    // stopped one, as the later event. With 5 items moved and 3 restored, the title is "Put Back 3
    // Items of 5".
    if (flatpakRemoved && !report.wasCancelled)
        result.title = support::trFormat("Applications", "{0} Was Uninstalled")(name);
    else if (report.trashed.empty())
        result.title = support::trText("Applications", "Nothing Was Moved");
    else if (!restored.empty() && inTrash.empty())
        result.title = support::trText("Applications", "Everything Was Put Back");
    else if (!restored.empty())
        result.title = support::trFormat("Applications", "Put Back {0, plural, one {# Item} other {# Items}} of {1}")(
            restored.size(), count);
    else if (report.wasCancelled)
        result.title =
            support::trFormat("Applications", "Stopped After {0, plural, one {# Item} other {# Items}}")(count);
    else if (bundleTrashed)
        result.title = support::trFormat("Applications", "{0} Is in the Trash")(name);
    else
        result.title =
            support::trFormat("Applications", "Moved {0, plural, one {# Item} other {# Items}} to the Trash")(count);
    // Counts the remaining bytes only: after 10 MB and 4 MB were moved and the 10 MB came back, it
    // speaks of 4 MB. The promise that Put Back returns everything is dropped once a put back has
    // run.
    if (!inTrash.empty())
        result.trashLine =
            restored.empty()
                ? support::trFormat("Applications",
                                    "{0} is in the Trash. Empty the Trash to free the space; until then, Put Back "
                                    "returns everything.")(formatBytes(bytesInTrash))
                : support::trFormat("Applications", "{0} is still in the Trash. Empty the Trash to free the space.")(
                      formatBytes(bytesInTrash));
    // Counts leftovers alone; an unchecked app is not part of the number.
    const auto kept = std::count_if(review.leftovers.begin(), review.leftovers.end(),
                                    [&](const auto& leftover) { return !review.chosen.contains(leftover.path); });
    if (kept > 0)
        result.keptLine =
            support::trFormat("Applications", "Kept {0, plural, one {# item} other {# items}} you didn't check.")(kept);
    if (report.journalFailed)
        result.journalLine =
            support::trText("Applications",
                            "The log couldn't be written, so the uninstall stopped. What moved is in the Trash, and "
                            "Cleanup History lists it.");
    // Flatpak's own removal is told only once it happened, with the command that did it.
    if (flatpakRemoved) {
        // The path is compared again because the report can hold commands of other items, whose
        // lines don't belong in this note.
        for (const auto& outcome : report.commands)
            if (outcome.path == app->path && !outcome.problem)
                result.flatpakNote = support::trFormat(
                    "Applications", "Flatpak removed {0} with \u201C{1}\u201D; that can't be put back.")(
                    name, commandLine(outcome.argv));
    } else if (isFlatpak(review) &&
               std::any_of(report.commands.begin(), report.commands.end(),
                           [&](const auto& outcome) { return outcome.path == app->path && outcome.problem; }))
        result.flatpakNote =
            support::trFormat("Applications", "{0} is still installed: Flatpak didn't remove it.")(name);
    if (review.putBack) result.putBack = putBackSection(*review.putBack);
    // What a put back returned is where it was again: the list keeps what is still in the Trash.
    for (const auto* item : inTrash)
        result.moved.push_back(
            {leftoverTitle(item->logicalPath), support::repairedUTF8(item->logicalPath), formatBytes(item->bytes)});
    // A command that did its work is listed with its result; one that did not run or did not finish
    // is left alone with its reason, named by its command line.
    std::vector<cleanup::SkippedItem> skipped;
    // Items skipped because of the cancellation are dropped: they had no trouble of their own to
    // report.
    for (const auto& item : report.skipped)
        if (item.problem != cleanup::CleanupProblem::cancelled) skipped.push_back(item);
    for (const auto& outcome : report.commands) {
        if (!outcome.problem) {
            // The function handed over turns an id into a name; this one returns the id unchanged.
            result.commands.push_back(commandResult(outcome, [](const std::string& id) { return id; }));
            continue;
        }
        // Filled by position, so the order must follow the fields of `SkippedItem`. Reading
        // `*outcome.problem` depends on the `continue` above, which has taken out the commands
        // without one.
        skipped.push_back(cleanup::SkippedItem{outcome.path, commandLine(outcome.argv), outcome.ruleID,
                                               outcome.bytesBefore, *outcome.problem, std::nullopt});
    }
    // Grouped last, when skipped files and failed commands are together, so both go through the
    // same grouping.
    result.leftAlone = skippedGroups(skipped);
    return result;
}

}  // namespace app
