/*
 * Turns a cleanup review, its summary and the helper's state into plain texts, flags and rows that
 * a view can draw. ReviewSheetPresentation::make decides the header and the buttons from the
 * review's phase, and ReviewListPresentation::make builds the rows below them. Both rely on
 * isAdministratorOnly, so the button for the helper appears either in the bar or in the list, not
 * in both. The rows of a multi-step group are left to ruleGroupChildren, which follows the step
 * pointers kept in the group, so the review's plan must still exist when it is called. Nothing is
 * kept between calls.
 */
#include "app/cleanup/ReviewSheetPresenter.h"

#include <set>

#include "app/core/CleanupWording.h"
#include "app/core/Labels.h"
#include "support/Translation.h"

namespace app {

using cleanup::CleanupProblem;
using cleanup::CleanupStep;
using HelperStatus = helper_client::HelperDaemon::Status;
using Kind = CleanupReview::Phase::Kind;
using support::trFormat;
using support::trText;

std::uint64_t sizeOf(const node_model::NodeSizes& sizes, node_model::SizeMode mode) {
    return sizes.value(mode);
}

// An enabled helper gives false, and so does any status other than these two. The texts and
// buttons that offer a set-up depend on this test, while the password line in the header needs the
// enabled status instead.
bool helperCanBeSetUp(HelperStatus status) {
    return status == HelperStatus::notRegistered || status == HelperStatus::waitingForApproval;
}

// One ready step, one waiting app or one problem is enough to make this false. When it is true the
// sheet's main button becomes the helper's button, and administratorSection leaves out its own.
bool isAdministratorOnly(const ReviewSummary& summary) {
    return helperCanBeSetUp(summary.helper) && !summary.administratorPaths.empty() && summary.ready.empty() &&
           summary.waiting.empty() && summary.problems.empty();
}

namespace {

/// A text of the rules catalog (a side effect) in the user's language; an empty text stays empty.
std::string ruleText(const std::string& text) {
    // The empty text is returned before the catalog lookup, so callers can still recognise "no
    // side effect" by testing for emptiness.
    return text.empty() ? text : support::translated("Rules", text);
}

/// The step's own title, else its rule's title in the user's language.
std::string stepTitle(const CleanupStep& step) {
    return step.title ? *step.title : support::translated("Rules", step.rule->title);
}

// A single command among many moves decides the wording and the main button for the whole sheet,
// because a command's effect can't be put back as a move to the Trash can.
bool someCommand(const ReviewSummary& summary) {
    for (auto step : summary.ready)
        if (step->isCommand()) return true;
    return false;
}

// The order of the tests matters. The administrator-only case also has no ready steps, so testing
// for an empty list first would hide its title behind "Nothing Can Be Removed Right Now".
std::string headerTitle(const ReviewSummary& summary, bool checking) {
    if (checking) return trText("Cleanup", "Checking…");
    if (isAdministratorOnly(summary)) return trText("Cleanup", "An Administrator Is Needed");
    if (summary.ready.empty()) return trText("Cleanup", "Nothing Can Be Removed Right Now");
    const auto count = static_cast<std::int64_t>(summary.ready.size());
    // The count covers moves and commands together: two moves and one command give "Clean Up 3
    // Items?", while three moves alone give "Move 3 Items to the Trash?".
    if (someCommand(summary)) return trFormat("Cleanup", "Clean Up {0, plural, one {# Item} other {# Items}}?")(count);
    return trFormat("Cleanup", "Move {0, plural, one {# Item} other {# Items}} to the Trash?")(count);
}

// Called only when no step is ready, so each sentence can speak of everything chosen. Paths that
// need the helper are tested first, then waiting apps, and the last sentence is what remains.
std::string subtitleOf(const ReviewSummary& summary) {
    if (helperCanBeSetUp(summary.helper) && !summary.administratorPaths.empty()) {
        // With no ready steps, as the caller ensures, this is the same case as
        // isAdministratorOnly, so the sentence goes with the title "An Administrator Is Needed".
        if (summary.waiting.empty() && summary.problems.empty())
            return trText("Cleanup",
                          "Everything chosen belongs to the system or another user. Set up the helper to move it.");
        return trText("Cleanup",
                      "Some of it needs the helper, and the rest waits for an app or was left alone, as listed below.");
    }
    if (!summary.waiting.empty())
        return trText("Cleanup",
                      "Everything chosen waits for an open app to quit. Quit it below, and what it holds is included.");
    return trText("Cleanup", "Everything chosen was left alone for the reasons below.");
}

}  // namespace

ReviewSheetPresentation ReviewSheetPresentation::make(const CleanupReview& review, const ReviewSummary& summary,
                                                      const HelperState& helper, bool isPuttingBack,
                                                      bool opensSettings) {
    // Buttons start with shown set to false, so a branch only fills in the ones its phase offers,
    // and those it doesn't assign stay hidden.
    ReviewSheetPresentation out;
    out.phase = review.phase.kind;
    const bool checking = out.phase == Kind::checking;
    out.title = headerTitle(summary, checking);
    // While the check runs only the title is set; the subtitle, the lines and the Trash note would
    // rest on a summary that is not final.
    if (!checking) {
        if (summary.ready.empty()) out.subtitle = subtitleOf(summary);
        // The test is on bytes, not on the number of steps, so moves that add up to zero bytes
        // give neither this line nor the Trash note below.
        if (summary.trashBytes > 0)
            out.lines.push_back(
                {"arrow.uturn.backward.circle",
                 trFormat("Cleanup", "{0} goes to the Trash. You can put it back until you empty the Trash.")(
                     formatBytes(summary.trashBytes))});
        // Either amount is enough for the line. The two are added with saturation, so 100 and 50
        // bytes are shown as up to 150, and a sum too large for the type stays at its maximum
        // instead of wrapping to a small number.
        if (summary.commandBytes > 0 || summary.upToBytes > 0)
            out.lines.push_back(
                {"terminal",
                 trFormat("Cleanup",
                          "The tools' own commands clean up to {0}. What a command removes can't be put back.")(
                     formatBytes(saturatingAdd(summary.commandBytes, summary.upToBytes)))});
        if (!summary.administratorCommands.empty())
            out.lines.push_back(
                {"lock", trFormat("Cleanup",
                                  "Running {0, plural, one {# command} other {# commands}} needs an administrator: the "
                                  "system asks for an administrator's password first. What it frees isn't counted in "
                                  "what you can remove alone.")(
                             static_cast<std::int64_t>(summary.administratorCommands.size()))});
        // Only for an enabled helper. While it can still be set up, the same paths are explained
        // by administratorSection in the list.
        if (summary.helper == HelperStatus::enabled && !summary.administratorPaths.empty())
            out.lines.push_back({"lock", trText("Cleanup",
                                                "Some of this belongs to the system or another user, so you'll be "
                                                "asked for an administrator's name and password. Put Back works for "
                                                "it from this app, not from Files.")});
        if (summary.trashBytes > 0)
            out.trashNote =
                trText("Cleanup", "Moving items to the Trash doesn't free space until the Trash is emptied.");
    }

    // The button bar.
    if (out.phase == Kind::checking || out.phase == Kind::ready) {
        // A running authorization wins over an error, so a message left from an earlier attempt is
        // not shown while the user is being asked again.
        if (helper.isAuthorizing) {
            out.status = ReviewSheetPresentation::Status::authorizing;
            out.statusText = trText("Cleanup", "Waiting for an administrator's name and password…");
        } else if (helper.authorizationError) {
            out.status = ReviewSheetPresentation::Status::error;
            out.statusText = *helper.authorizationError;
        }
        // The values follow the field order of SheetButton: title, shown, enabled, isDefault,
        // destructive, tooltip. Reordering those fields would silently change the meaning of the
        // booleans in each of these lists.
        out.cancel = {trText("Cleanup", "Cancel"), true, true, false, false, {}};
        // Confirming has to wait for the end of the check, and is blocked during an authorization
        // so that the same cleanup can't be confirmed twice from this button.
        const bool canConfirm = out.phase == Kind::ready && !helper.isAuthorizing;
        // The helper's buttons don't use canConfirm: they start no cleanup, so they are already
        // usable during the check and are disabled only while a set-up is under way.
        if (isAdministratorOnly(summary)) {
            if (summary.helper == HelperStatus::waitingForApproval) {
                // The system without a settings page for the helper gets no button that goes nowhere.
                if (opensSettings) {
                    // Without a settings page this is skipped, mainAction stays none and the main
                    // button stays hidden, which leaves Cancel as the only button.
                    out.mainAction = MainAction::openSettings;
                    out.main = {trText("Cleanup", "Open Settings…"), true, !helper.isSettingUp, true, false, {}};
                }
            } else {
                // Only notRegistered can arrive here, since isAdministratorOnly accepts just two
                // statuses and the other one was handled above.
                out.mainAction = MainAction::setUpHelper;
                out.main = {trText("Cleanup", "Set Up Helper…"), true, !helper.isSettingUp, true, false, {}};
            }
        } else if (someCommand(summary)) {
            // This button is marked destructive and is not the default, so the Return key doesn't
            // run commands whose effect can't be undone. No test for an empty list is needed,
            // because a command was found in it.
            out.mainAction = MainAction::cleanUp;
            out.main = {trText("Cleanup", "Clean Up"),
                        true,
                        canConfirm,
                        false,
                        true,
                        trText("Cleanup",
                               "Move what's listed to the Trash and run the tools' commands. What a command removes "
                               "can't be put back.")};
        } else {
            // Return confirms the move only if at least one step's rule has a safety other than
            // review. Two review steps and one other make the button the default; three review
            // steps need a deliberate click. An empty list gives false as well, and the button is
            // then disabled.
            bool someNotReview = false;
            for (auto step : summary.ready)
                if (step->rule->safety != rules::Rule::Safety::review) someNotReview = true;
            out.mainAction = MainAction::moveToTrash;
            out.main = {trText("Cleanup", "Move to Trash"),
                        true,
                        canConfirm && !summary.ready.empty(),
                        someNotReview,
                        false,
                        {}};
        }
    } else if (out.phase == Kind::running) {
        out.stop = {
            trText("Cleanup", "Stop"),
            true,
            true,
            false,
            false,
            trText("Cleanup", "Stop after the current item. What's done stays done, and Put Back still works for it.")};
    } else {
        // Reached in each phase other than checking, ready and running. The report is optional, so
        // it is tested before use, and Put Back is offered only if something reached the Trash and
        // no put-back is recorded on the review yet. While one is under way the button stays
        // visible but disabled.
        const auto& report = review.phase.report;
        if (report && !report->trashed.empty() && !review.putBack)
            out.putBack = {isPuttingBack ? trText("Cleanup", "Putting Back…") : trText("Cleanup", "Put Back"),
                           true,
                           !isPuttingBack,
                           false,
                           false,
                           trText("Cleanup", "Move everything this cleanup put in the Trash back where it was")};
        out.done = {trText("Cleanup", "Done"), true, true, true, false, {}};
    }
    return out;
}

namespace {

// A note that is present but empty is returned as an empty string, not as nullopt. It therefore
// still replaces the rule's side effect in the callers.
std::optional<std::string> noteOf(const CleanupReview& review, const std::string& stepID) {
    auto found = review.notes.find(stepID);
    if (found == review.notes.end()) return std::nullopt;
    return found->second;
}

// Saturates at the largest value, so a group's total can't wrap around and look smaller than one
// of its steps.
std::uint64_t stepsSize(const std::vector<CleanupReview::StepRef>& steps, node_model::SizeMode mode) {
    std::uint64_t total = 0;
    for (auto step : steps) total = saturatingAdd(total, sizeOf(step->sizes, mode));
    return total;
}

// Decides where the rule's side effect is shown: on the group's own row if no step has a note,
// otherwise on the child rows. ReviewListPresentation::make and ruleGroupChildren both ask this,
// which keeps the text from appearing at both levels.
bool groupHasNotes(const std::vector<CleanupReview::StepRef>& steps, const CleanupReview& review) {
    if (review.notes.empty()) return false;
    for (auto step : steps)
        if (review.notes.contains(step->id)) return true;
    return false;
}

// Applied after a note has been chosen, so that an empty text becomes "no note" and the view has
// one case to test instead of two.
std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

}  // namespace

// The administrator flag says that the helper is enabled. It changes how a needsAdministrator
// problem is reported: as something that will be asked for, or as a part left alone.
std::string stepDetail(const CleanupStep& step, const CleanupReview& review, bool administrator, bool withPath) {
    std::vector<std::string> parts;
    if (withPath) parts.push_back(step.logicalPath);
    if (step.rule->removal.contentsOnly) parts.push_back(trText("Cleanup", "Empties the folder and keeps it"));
    if (step.keptNestedItems > 0)
        parts.push_back(trFormat("Cleanup",
                                 "Leaves {0, plural, one {# item} other {# items}} inside that other rules "
                                 "cover")(step.keptNestedItems));
    bool needsAdministrator = false;
    std::int64_t leftAlone = 0;
    // Problems are looked up by target path, and one step may have several targets. With one
    // needsAdministrator target and one with another problem, an enabled helper gives "Needs an
    // administrator" and 1 part left alone; otherwise it gives 2 parts left alone.
    for (const auto& target : step.targets()) {
        auto found = review.problems.find(target.path);
        if (found == review.problems.end()) continue;
        if (found->second == CleanupProblem::needsAdministrator && administrator) {
            needsAdministrator = true;
            continue;
        }
        ++leftAlone;
    }
    if (needsAdministrator) parts.push_back(trText("Cleanup", "Needs an administrator"));
    if (leftAlone > 0)
        parts.push_back(
            trFormat("Cleanup", "{0, plural, one {# part} other {# parts}} left alone, listed below")(leftAlone));
    std::string out;
    for (const auto& part : parts) {
        // The separator goes in only once there is text before it, so a single part stands alone
        // and no parts give an empty string.
        if (!out.empty()) out += " \u00B7 ";
        out += part;
    }
    return out;
}

// Pass the same review and size mode that built the group's row, or the values of the children
// won't add up to the total shown above them.
std::vector<StepRowText> ruleGroupChildren(const RuleGroupRow& group, const CleanupReview& review, bool administrator,
                                           node_model::SizeMode mode) {
    std::vector<StepRowText> rows;
    rows.reserve(group.steps.size());
    // Asked once for the whole group, not for each step: as soon as one step has a note, its
    // siblings without one show the rule's side effect, which the group's row then leaves out.
    const bool notes = groupHasNotes(group.steps, review);
    for (auto step : group.steps) {
        StepRowText row;
        row.titleIsPath = !step->title.has_value();
        row.title = step->title ? *step->title : step->logicalPath;
        // The path is part of the detail only when the title isn't already the path, so it appears
        // once in each row.
        row.detail = stepDetail(*step, review, administrator, !row.titleIsPath);
        row.note = noteOf(review, step->id);
        if (!row.note && notes) row.note = ruleText(step->rule->sideEffects);
        row.note = nonEmpty(row.note);
        row.value = formatBytes(sizeOf(step->sizes, mode));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<AdministratorSectionText> ReviewListPresentation::administratorSection(const ReviewSummary& summary,
                                                                                     const HelperState& helper,
                                                                                     const std::string& appName,
                                                                                     bool opensSettings) {
    // What needs an administrator while the helper is not set up.
    if (!helperCanBeSetUp(summary.helper) || summary.administratorPaths.empty()) return std::nullopt;
    AdministratorSectionText section;
    section.label =
        trFormat("Cleanup", "Owned by the system or another user: {0, plural, one {# item} other {# items}}")(
            static_cast<std::int64_t>(summary.administratorPaths.size()));
    section.value = formatBytes(summary.administratorBytes);
    section.paths = summary.administratorPaths;
    section.explanation = trFormat("Cleanup",
                                   "The helper is a small part of {0} that moves these with an administrator's "
                                   "permission. The system will ask you to let {0} run in the background: that's the "
                                   "helper, and it runs only while a task you confirmed needs it.")(appName);
    // In this case the sheet's main button already offers the set-up or the settings, so the
    // section keeps its prompt but gets no button of its own.
    const bool only = isAdministratorOnly(summary);
    if (summary.helper == HelperStatus::waitingForApproval) {
        section.prompt = trText("Cleanup", "Allow the helper in Startup Applications, then come back.");
        // The button also needs a settings page to open; without one the prompt alone tells the
        // user where to go.
        if (!only && opensSettings) {
            section.button = AdministratorSectionText::Button::openSettings;
            section.buttonTitle = trText("Cleanup", "Open Settings…");
        }
    } else {
        section.prompt = trText("Cleanup", "You set it up once, and the system asks you to allow it.");
        if (!only) {
            section.button = AdministratorSectionText::Button::setUpHelper;
            section.buttonTitle = trText("Cleanup", "Set Up Helper…");
            section.buttonEnabled = !helper.isSettingUp;
        }
    }
    // Set in both states and whether or not the section has a button, because a set-up started
    // from the sheet's main button has its error shown here too.
    section.setupError = helper.setupError;
    return section;
}

std::string ReviewListPresentation::administratorFooter(bool helperItems, bool commands) {
    std::string footer;
    if (commands)
        footer = trText("Cleanup",
                        "These commands change what belongs to the system. They run only after an administrator "
                        "allows them.");
    // The space is added only after the commands' sentence, so the helper's sentence alone has no
    // leading blank. With neither kind the footer is empty.
    if (helperItems)
        footer += std::string(footer.empty() ? "" : " ") +
                  trText("Cleanup", "You can turn the helper off in Settings › Helper.");
    return footer;
}

ReviewListPresentation ReviewListPresentation::make(const CleanupReview& review, const ReviewSummary& summary,
                                                    const HelperState& helper,
                                                    const std::set<std::string>& quittingApps,
                                                    node_model::SizeMode mode, const std::string& appName,
                                                    bool opensSettings) {
    ReviewListPresentation out;
    // False for each status but enabled, so stepDetail then counts targets that need an
    // administrator among the parts left alone.
    const bool administrator = summary.helper == HelperStatus::enabled;

    // Moves to the Trash: one row per rule, largest group first.
    out.moves.reserve(summary.trashByRule.size());
    // The order is taken from the summary as it is; nothing is sorted here.
    for (const auto& group : summary.trashByRule) {
        RuleGroupRow row;
        row.steps = group;
        // Relies on each group holding at least one step, as front() on an empty vector is
        // undefined. The first step also supplies the rule for the whole group.
        const CleanupStep& first = *group.front();
        if (group.size() == 1) {
            row.label.title = stepTitle(first);
            row.label.detail = stepDetail(first, review, administrator, true);
            row.label.note = noteOf(review, first.id);
            // Falls back to the rule only if the review has no entry for this step. An empty entry
            // stays empty here and is dropped by nonEmpty below.
            if (!row.label.note) row.label.note = ruleText(first.rule->sideEffects);
            row.label.value = formatBytes(sizeOf(first.sizes, mode));
        } else {
            row.isGroup = true;
            // Uses the rule's title and not stepTitle, since a step's own title would describe
            // only one of the items in the group.
            row.label.title = support::translated("Rules", first.rule->title);
            row.label.detail = trFormat(
                "Cleanup", "{0, plural, one {# item} other {# items}}")(static_cast<std::int64_t>(group.size()));
            if (!groupHasNotes(group, review)) row.label.note = ruleText(first.rule->sideEffects);
            row.label.value = formatBytes(stepsSize(group, mode));
        }
        row.label.note = nonEmpty(row.label.note);
        out.moves.push_back(std::move(row));
    }

    // The tools' own commands, in the order of the ready steps; those that need an administrator
    // in a list of their own.
    const std::set<CleanupReview::StepRef> asAdministrator(summary.administratorCommands.begin(),
                                                           summary.administratorCommands.end());
    // Each command goes into exactly one of the two lists. Membership is decided by the step
    // reference itself, so administratorCommands must refer to the same steps as ready, not to
    // copies of them.
    for (auto step : summary.ready) {
        // get_if gives null for a step with another action, and such a step gets no command row.
        const auto* command = std::get_if<CleanupStep::Command>(&step->action);
        if (!command) continue;
        CommandRowText row;
        row.title = stepTitle(*step);
        // The arguments are joined for display with single spaces: "tool", "clean" and "--all"
        // become "tool clean --all".
        for (const auto& argument : command->argv) {
            if (!row.command.empty()) row.command += ' ';
            row.command += argument;
        }
        row.path = step->logicalPath;
        row.note = noteOf(review, step->id).value_or(ruleText(step->rule->sideEffects));
        const std::string size = formatBytes(sizeOf(step->sizes, mode));
        // For a partial command the size is an upper limit, not what will be freed, hence the "Up
        // to".
        row.value = command->partial ? trFormat("Cleanup", "Up to {0}")(size) : size;
        if (asAdministrator.count(step)) {
            // Replaces the note chosen above, be it the review's or the rule's, because the
            // password request is what the user must know first.
            row.note = trText("Cleanup", "The system asks for an administrator's password when it runs.");
            out.administratorCommands.push_back(std::move(row));
        } else {
            out.commands.push_back(std::move(row));
        }
    }

    // What waits for an open app.
    for (const auto& [app, steps] : summary.waiting) {
        QuitAppRowText row;
        row.name = app.name;
        row.bundleID = app.bundleID;
        row.title = trFormat("Cleanup", "{0} is open")(app.name);
        row.subtitle =
            trFormat("Cleanup", "{0, plural, one {# item} other {# items}}, {1}, checked again when it quits.")(
                static_cast<std::int64_t>(steps.size()), formatBytes(stepsSize(steps, mode)));
        // An app without a bundle ID can't be matched with the quitting ones, so its button keeps
        // its normal title and stays enabled through the default of buttonEnabled.
        if (app.bundleID && quittingApps.contains(*app.bundleID)) {
            row.buttonTitle = trText("Cleanup", "Quitting…");
            row.buttonEnabled = false;
            row.buttonTooltip = trText("Cleanup", "The app may be asking you to save something first");
        } else {
            row.buttonTitle = trFormat("Cleanup", "Quit {0}")(app.name);
            row.buttonTooltip = trText("Cleanup", "Ask the app to quit, as Ctrl+Q does");
        }
        out.waiting.push_back(std::move(row));
    }

    // Empty once the helper is enabled or when no path needs it. Being a function of its own, it
    // can be called again for a change of the helper's state without rebuilding the other
    // sections.
    out.administrator = administratorSection(summary, helper, appName, opensSettings);

    // What is left alone, by problem.
    for (const auto& [problem, paths] : summary.problems) {
        ProblemGroupText group;
        group.problem = problem;
        group.label = trFormat("Cleanup", "{0}: {1, plural, one {# item} other {# items}}")(
            std::string(problemTitle(problem)), static_cast<std::int64_t>(paths.size()));
        group.detail = std::string(problemDetail(problem));
        group.paths = paths;
        out.problems.push_back(std::move(group));
    }

    // Refused items come from the plan, not from the summary, and are given only as a count
    // without their paths.
    if (!review.plan.refused.empty())
        out.refused = trFormat("Cleanup",
                               "Only the system, the app that owns it, or you can remove {0, plural, one {# item} "
                               "other {# items}}.")(static_cast<std::int64_t>(review.plan.refused.size()));
    return out;
}

}  // namespace app
