/*
 * Checks the presenters that turn cleanup data into what the windows show: titles, rows, notes and
 * the state of buttons. For a review, the data goes through ReviewSummary first and then, with the
 * helper's state, into the sheet and list presentations; reports, Trash summaries and history runs
 * go to their presenters directly. Most tests are tables whose rows differ in one input, so a
 * failure names the rule that broke. The expected texts are English and depend on the locale set
 * up before the tests run. The final test repeats the main paths with a catalog that marks each
 * text with its context.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/cleanup/CleanupResultPresenter.h"
#include "app/cleanup/EmptyTrashTexts.h"
#include "app/cleanup/ReviewSheetPresenter.h"
#include "app/cleanup/tests/CleanupViewsFixtures.h"
#include "app/core/CleanupWording.h"
#include "app/core/Labels.h"
#include "app/history/CleanupHistoryPresenter.h"
#include "app/history/HistoryCalendar.h"
#include "support/testing/Catalogs.h"

namespace app {
namespace {

using namespace app::testing;
using cleanup::CleanupProblem;
using node_model::SizeMode;
using Safety = rules::Rule::Safety;
using Status = helper_client::HelperDaemon::Status;
using Main = ReviewSheetPresentation::MainAction;

// The comma expression calls pinLocale() while the constants of this namespace are initialised,
// ahead of the tests; the value true merely gives it something to initialise. Without it, expected
// texts and number formats would depend on the machine.
const bool pinned = (pinLocale(), true);

// Puts the same status into the helper state and the summary, which have to agree, and overwrites
// whatever status the caller's helper had. Callers therefore set just the other fields, such as
// isAuthorizing. No put-back is under way in a sheet made here.
ReviewSheetPresentation sheetOf(const CleanupReview& review, Status status, HelperState helper = {},
                                std::set<std::string> running = {}, bool opensSettings = true) {
    helper.status = status;
    const ReviewSummary summary(review, running, SizeMode::allocated, status);
    return ReviewSheetPresentation::make(review, summary, helper, false, opensSettings);
}

// The title, the main button and its default state follow from three things: what is ready,
// whether a command is among it, and whether the rest needs the helper. Each row changes one of
// them.
TEST(ReviewSheetPresenter, TitleSubtitleAndMainActionByReview) {
    const auto safe = makeSharedRule("safe");
    // Steps of this rule ask to be looked at first. When no ready step has a safer rule, the main
    // button isn't the default one, so pressing Return doesn't confirm them.
    const auto reviewFirst = makeSharedRule("review", Safety::review);
    struct Case {
        const char* name;
        CleanupReview review;
        Status status;
        std::string title;
        std::optional<std::string> subtitle;
        Main main;
        std::string mainTitle;
        bool enabled;
        // Independent of enabled: while the plan is being checked, the button is already the
        // default one but can't be pressed yet.
        bool isDefault;
    };
    // readyReview sets the phase for a finished check, so the phase is put back to checking by
    // hand.
    auto checking = readyReview({moveStep("item:0", safe, {makeTarget("/a", 10)})});
    checking.phase = CleanupReview::Phase::checking();
    // One command among the moves changes the wording to "Clean Up" and takes away the default,
    // because a command can't be undone by putting items back. The helper's button replaces the
    // main one only if everything chosen needs an administrator; once "/b" has another problem,
    // the sheet shows the disabled "Move to Trash" instead. With the helper enabled, "/a" counts
    // as ready, which gives 2 items.
    const std::vector<Case> cases = {
        {"checking", checking, Status::enabled, "Checking…", std::nullopt, Main::moveToTrash, "Move to Trash", false,
         true},
        {"one command among moves",
         readyReview({moveStep("item:0", safe, {makeTarget("/a", 10)}), toolStep("tool:x", safe, "X", false, 5)}),
         Status::enabled, "Clean Up 2 Items?", std::nullopt, Main::cleanUp, "Clean Up", true, false},
        {"all review first",
         readyReview({moveStep("item:0", reviewFirst, {makeTarget("/a", 10)}),
                      moveStep("item:1", reviewFirst, {makeTarget("/b", 10)})}),
         Status::enabled, "Move 2 Items to the Trash?", std::nullopt, Main::moveToTrash, "Move to Trash", true, false},
        {"one safe among review first",
         readyReview({moveStep("item:0", reviewFirst, {makeTarget("/a", 10)}),
                      moveStep("item:1", safe, {makeTarget("/b", 10)})}),
         Status::enabled, "Move 2 Items to the Trash?", std::nullopt, Main::moveToTrash, "Move to Trash", true, true},
        {"single item", readyReview({moveStep("item:0", safe, {makeTarget("/a", 10)})}), Status::enabled,
         "Move 1 Item to the Trash?", std::nullopt, Main::moveToTrash, "Move to Trash", true, true},
        {"nothing ready",
         readyReview({moveStep("item:0", safe, {makeTarget("/a", 10)})}, {{"/a", CleanupProblem::locked}}),
         Status::enabled, "Nothing Can Be Removed Right Now", "Everything chosen was left alone for the reasons below.",
         Main::moveToTrash, "Move to Trash", false, false},
        {"administrator only, not registered",
         readyReview({moveStep("item:0", safe, {makeTarget("/a", 10)})}, {{"/a", CleanupProblem::needsAdministrator}}),
         Status::notRegistered, "An Administrator Is Needed",
         "Everything chosen belongs to the system or another user. Set up the helper to move it.", Main::setUpHelper,
         "Set Up Helper…", true, true},
        {"administrator only, waiting for approval",
         readyReview({moveStep("item:0", safe, {makeTarget("/a", 10)})}, {{"/a", CleanupProblem::needsAdministrator}}),
         Status::waitingForApproval, "An Administrator Is Needed",
         "Everything chosen belongs to the system or another user. Set up the helper to move it.", Main::openSettings,
         "Open Settings…", true, true},
        {"administrator and a problem",
         readyReview(
             {moveStep("item:0", safe, {makeTarget("/a", 10)}), moveStep("item:1", safe, {makeTarget("/b", 1)})},
             {{"/a", CleanupProblem::needsAdministrator}, {"/b", CleanupProblem::inUse}}),
         Status::notRegistered, "Nothing Can Be Removed Right Now",
         "Some of it needs the helper, and the rest waits for an app or was left alone, as listed below.",
         Main::moveToTrash, "Move to Trash", false, false},
        {"helper enabled counts administrator steps",
         readyReview(
             {moveStep("item:0", safe, {makeTarget("/a", 10)}), moveStep("item:1", safe, {makeTarget("/b", 1)})},
             {{"/a", CleanupProblem::needsAdministrator}}),
         Status::enabled, "Move 2 Items to the Trash?", std::nullopt, Main::moveToTrash, "Move to Trash", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sheet = sheetOf(c.review, c.status);
        EXPECT_EQ(sheet.title, c.title);
        EXPECT_EQ(sheet.subtitle, c.subtitle);
        EXPECT_EQ(sheet.mainAction, c.main);
        EXPECT_EQ(sheet.main.title, c.mainTitle);
        EXPECT_EQ(sheet.main.enabled, c.enabled);
        EXPECT_EQ(sheet.main.isDefault, c.isDefault);
        // These hold for each row, since none of them has started a run: Cancel is offered but is
        // not the default, and the buttons of a running or finished cleanup are hidden.
        EXPECT_TRUE(sheet.cancel.shown);
        EXPECT_FALSE(sheet.cancel.isDefault);
        EXPECT_FALSE(sheet.stop.shown || sheet.done.shown || sheet.putBack.shown);
    }
}

TEST(ReviewSheetPresenter, WaitingForAnAppAndTheHelperWithoutASettingsPage) {
    const auto editor = appRule("editor", "Editor", "org.example.Editor");
    const auto waiting = readyReview({moveStep("item:0", editor, {makeTarget("/e", 10)})});
    // The step waits because this identifier is the one its rule's owner has. With nothing else in
    // the plan, the subtitle can say that everything chosen waits.
    const auto sheet = sheetOf(waiting, Status::enabled, {}, {"org.example.Editor"});
    EXPECT_EQ(sheet.subtitle,
              "Everything chosen waits for an open app to quit. Quit it below, and what it holds is included.");

    // No settings page for the helper here: no main button that goes nowhere.
    const auto admin = readyReview({moveStep("item:0", makeSharedRule("s"), {makeTarget("/a", 10)})},
                                   {{"/a", CleanupProblem::needsAdministrator}});
    // The last argument says that no settings page can be opened. The same plan and status with a
    // page give an "Open Settings…" button.
    const auto withoutSettings = sheetOf(admin, Status::waitingForApproval, {}, {}, false);
    EXPECT_EQ(withoutSettings.mainAction, Main::none);
    EXPECT_FALSE(withoutSettings.main.shown);
    // A registration under way disables the helper button.
    HelperState settingUp;
    // Stops a second registration from being started while the first is still running; the button
    // stays, but disabled.
    settingUp.isSettingUp = true;
    EXPECT_FALSE(sheetOf(admin, Status::notRegistered, settingUp).main.enabled);
}

// The header has one line per kind of removal, in the order Trash, commands, administrator, and
// leaves out a line that has nothing to say.
TEST(ReviewSheetPresenter, HeaderLines) {
    const auto safe = makeSharedRule("safe");
    const auto review = readyReview(
        {moveStep("item:0", safe, {makeTarget("/a", 3000)}), moveStep("item:1", safe, {makeTarget("/b", 1)}),
         toolStep("tool:whole", safe, "Whole", false, 2000), toolStep("tool:part", safe, std::nullopt, true, 5000)},
        {{"/b", CleanupProblem::needsAdministrator}});
    const auto sheet = sheetOf(review, Status::enabled);
    // Three lines, because the enabled helper makes "/b" part of the Trash sum: 3000 + 1 = 3001.
    // The commands add up to 2000 + 5000 = 7000 with "up to", since one partial command makes the
    // whole sum an upper bound.
    ASSERT_EQ(sheet.lines.size(), 3u);
    EXPECT_EQ(sheet.lines[0].symbol, "arrow.uturn.backward.circle");
    EXPECT_EQ(sheet.lines[0].text,
              formatBytes(3001) + " goes to the Trash. You can put it back until you empty the Trash.");
    EXPECT_EQ(sheet.lines[1].symbol, "terminal");
    EXPECT_EQ(sheet.lines[1].text, "The tools' own commands clean up to " + formatBytes(7000) +
                                       ". What a command removes can't be put back.");
    EXPECT_EQ(sheet.lines[2].symbol, "lock");
    EXPECT_EQ(sheet.trashNote, "Moving items to the Trash doesn't free space until the Trash is emptied.");

    // Only a partial command: the command line alone, "up to" its size; no Trash line or note.
    const auto partial = sheetOf(readyReview({toolStep("tool:part", safe, std::nullopt, true, 5000)}), Status::enabled);
    ASSERT_EQ(partial.lines.size(), 1u);
    EXPECT_EQ(partial.lines[0].text, "The tools' own commands clean up to " + formatBytes(5000) +
                                         ". What a command removes can't be put back.");
    // The note is about items in the Trash, and a plan of commands alone puts none there.
    EXPECT_FALSE(partial.trashNote);
}

// Walks one plan through its phases and checks which buttons are offered in each. The same objects
// are changed step by step, so the order of the blocks matters.
TEST(ReviewSheetPresenter, ButtonBarByPhaseAndHelperState) {
    const auto safe = makeSharedRule("safe");
    auto review = readyReview({moveStep("item:0", safe, {makeTarget("/a", 10)})});

    HelperState authorizing;
    // While the password is asked for, the main button is disabled, so the same run can't be
    // confirmed twice.
    authorizing.isAuthorizing = true;
    auto sheet = sheetOf(review, Status::enabled, authorizing);
    EXPECT_EQ(sheet.status, ReviewSheetPresentation::Status::authorizing);
    EXPECT_EQ(sheet.statusText, "Waiting for an administrator's name and password…");
    EXPECT_FALSE(sheet.main.enabled);

    HelperState refused;
    // After a refusal the reason is shown and the main button works again, so the user can try
    // once more without reopening the sheet.
    refused.authorizationError = "Not accepted.";
    sheet = sheetOf(review, Status::enabled, refused);
    EXPECT_EQ(sheet.status, ReviewSheetPresentation::Status::error);
    EXPECT_EQ(sheet.statusText, "Not accepted.");
    EXPECT_TRUE(sheet.main.enabled);

    // During a run Stop is the one button left; closing the sheet or confirming again isn't
    // offered.
    review.phase = CleanupReview::Phase::running();
    sheet = sheetOf(review, Status::enabled);
    EXPECT_TRUE(sheet.stop.shown);
    EXPECT_FALSE(sheet.cancel.shown || sheet.main.shown || sheet.done.shown);

    cleanup::CleanupReport report;
    // One moved item is needed here: without it there is nothing to put back and the button would
    // be hidden for that reason.
    report.trashed = {trashedItem("a", 10)};
    review.phase = CleanupReview::Phase::finished(report);
    struct Case {
        std::optional<std::vector<cleanup::PutBack::Result>> putBack;
        bool isPuttingBack;
        bool shown;
        std::string title;
        bool enabled;
    };
    // No results means that putting back hasn't happened, so the button is offered, or shown
    // disabled while it runs. Results that exist, even an empty list, mean that it is over, and
    // the button goes away. In that last row the title and enabled values aren't compared.
    for (const auto& c : std::vector<Case>{{std::nullopt, false, true, "Put Back", true},
                                           {std::nullopt, true, true, "Putting Back…", false},
                                           {std::vector<cleanup::PutBack::Result>{}, false, false, "", true}}) {
        review.putBack = c.putBack;
        const ReviewSummary summary(review, {}, SizeMode::allocated, Status::enabled);
        sheet = ReviewSheetPresentation::make(review, summary, {}, c.isPuttingBack, true);
        EXPECT_EQ(sheet.putBack.shown, c.shown);
        if (c.shown) {
            EXPECT_EQ(sheet.putBack.title, c.title);
            EXPECT_EQ(sheet.putBack.enabled, c.enabled);
            EXPECT_FALSE(sheet.putBack.isDefault);
        }
        EXPECT_TRUE(sheet.done.shown && sheet.done.isDefault);
    }
    // A run that moved nothing offers only "Done".
    review.putBack.reset();
    review.phase = CleanupReview::Phase::finished(cleanup::CleanupReport{});
    EXPECT_FALSE(sheetOf(review, Status::enabled).putBack.shown);
}

// A review with a row in each section: two cache items and old logs to move, a tool's own command,
// an app's item, an item only an administrator may move and one in use.
CleanupReview reviewOfEverySection() {
    // The last argument is the rule's side effects, which the list shows as a note. The rule for
    // logs has none, so its rows can show that the note is absent.
    const auto caches = makeSharedRule("caches", Safety::safe, "Apps rebuild them.");
    const auto logs = makeSharedRule("logs");
    const auto tool = makeSharedRule("tool", Safety::safe, "Rebuilt on next build.");
    // item:3 waits only if the caller names this app among the running ones; otherwise it would be
    // one more item to move.
    const auto editor = appRule("editor", "Editor", "org.example.Editor");
    // The two cache items add up to 400 against 50 for the logs, so the caches lead. Inside their
    // group the larger second item has to come first. The problems below take "/root" and "/busy"
    // out of what can be moved.
    auto review = readyReview(
        {moveStep("item:0", caches, {makeTarget("/c1", 100)}), moveStep("item:1", caches, {makeTarget("/c2", 300)}),
         moveStep("item:2", logs, {makeTarget("/l", 50)}, "Old Logs"), toolStep("tool:x", tool, std::nullopt, true, 70),
         moveStep("item:3", editor, {makeTarget("/e", 20)}), moveStep("item:4", logs, {makeTarget("/root", 5)}),
         moveStep("item:5", logs, {makeTarget("/busy", 5)})},
        {{"/root", CleanupProblem::needsAdministrator}, {"/busy", CleanupProblem::inUse}});
    return review;
}

// Follows one plan into the six sections: moves, commands, waiting apps, administrator, problems
// and refused items. A step must show up in one section and not be repeated in another.
TEST(ReviewListPresenter, SixSectionsInOrderWithTheirRows) {
    auto review = reviewOfEverySection();
    // Refused choices never became steps, so they are counted here and have no row. The two
    // different reasons are reported as one number.
    review.plan.refused = {{7, cleanup::CleanupPlan::Refusal::protected_},
                           {8, cleanup::CleanupPlan::Refusal::scanRoot}};
    HelperState helper;
    helper.status = Status::notRegistered;
    const ReviewSummary summary(review, {"org.example.Editor"}, SizeMode::allocated, Status::notRegistered);
    // The first set of identifiers, given to the summary, says which apps run; the one given here
    // says which were already asked to quit. Having Editor in both gives the disabled "Quitting…"
    // button.
    const auto list = ReviewListPresentation::make(review, summary, helper, {"org.example.Editor"}, SizeMode::allocated,
                                                   "Pardle", true);

    // 1: the larger rule first; a group of two is a disclosure group with the rule's side effects.
    ASSERT_EQ(list.moves.size(), 2u);
    // Two steps of one rule become a group with the rule's title, a count and the sum 100 + 300.
    // The rule's side effects are shown once, on the group.
    EXPECT_TRUE(list.moves[0].isGroup);
    EXPECT_EQ(list.moves[0].label.title, "Rule caches");
    EXPECT_EQ(list.moves[0].label.detail, "2 items");
    EXPECT_EQ(list.moves[0].label.note, "Apps rebuild them.");
    EXPECT_EQ(list.moves[0].label.value, formatBytes(400));
    // A single step gets no group around it. It shows its own title, and its path moves to the
    // detail.
    EXPECT_FALSE(list.moves[1].isGroup);
    EXPECT_EQ(list.moves[1].label.title, "Old Logs");
    EXPECT_EQ(list.moves[1].label.detail, "~/l");
    EXPECT_FALSE(list.moves[1].label.note);
    // 2: the command with its argument vector and "Up to".
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].title, "Rule tool");
    // The command is shown with its full program path before it runs, so the user can see exactly
    // what will be started.
    EXPECT_EQ(list.commands[0].command, "/usr/bin/tool clean tool:x");
    EXPECT_EQ(list.commands[0].path, "~/tool/tool:x");
    EXPECT_EQ(list.commands[0].note, "Rebuilt on next build.");
    EXPECT_EQ(list.commands[0].value, "Up to " + formatBytes(70));
    // 3: the open app, already asked to quit.
    ASSERT_EQ(list.waiting.size(), 1u);
    EXPECT_EQ(list.waiting[0].title, "Editor is open");
    EXPECT_EQ(list.waiting[0].subtitle, "1 item, " + formatBytes(20) + ", checked again when it quits.");
    EXPECT_EQ(list.waiting[0].buttonTitle, "Quitting…");
    EXPECT_FALSE(list.waiting[0].buttonEnabled);
    // 4: the administrator section with its button (other sections are not empty).
    ASSERT_TRUE(list.administrator);
    EXPECT_EQ(list.administrator->label, "Owned by the system or another user: 1 item");
    EXPECT_EQ(list.administrator->paths, std::vector<std::string>{"~/root"});
    // The sheet's main button stays with the move here, as other steps are ready, so the section
    // needs its own button to set up the helper.
    EXPECT_EQ(list.administrator->button, AdministratorSectionText::Button::setUpHelper);
    EXPECT_NE(list.administrator->explanation.find("small part of Pardle"), std::string::npos);
    // 5 and 6.
    ASSERT_EQ(list.problems.size(), 1u);
    EXPECT_EQ(list.problems[0].label, "Changed in the last few minutes: 1 item");
    EXPECT_EQ(list.problems[0].paths, std::vector<std::string>{"~/busy"});
    EXPECT_EQ(list.refused, "Only the system, the app that owns it, or you can remove 2 items.");

    // Inside the group: steps without a title show their path and no path in the detail.
    const auto rows = ruleGroupChildren(list.moves[0], review, false, SizeMode::allocated);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].title, "~/c2");
    EXPECT_TRUE(rows[0].titleIsPath);
    EXPECT_EQ(rows[0].detail, "");
    EXPECT_FALSE(rows[0].note);
}

// Empty sections have to be absent and not just empty boxes, so the optional ones hold no value.
// The second half checks the button of an app that hasn't been asked to quit yet.
TEST(ReviewListPresenter, AbsentSectionsAndTheQuitButton) {
    const auto safe = makeSharedRule("safe");
    const auto review = readyReview({moveStep("item:0", safe, {makeTarget("/a", 10)})});
    const ReviewSummary summary(review, {}, SizeMode::allocated, Status::enabled);
    const auto list = ReviewListPresentation::make(review, summary, {}, {}, SizeMode::allocated, "Pardle", true);
    EXPECT_TRUE(list.commands.empty());
    EXPECT_TRUE(list.waiting.empty());
    EXPECT_FALSE(list.administrator);
    EXPECT_TRUE(list.problems.empty());
    EXPECT_FALSE(list.refused);

    const auto editor = appRule("editor", "Editor", "org.example.Editor");
    const auto open = readyReview({moveStep("item:0", editor, {makeTarget("/e", 10)})});
    const ReviewSummary waiting(open, {"org.example.Editor"}, SizeMode::allocated, Status::enabled);
    // Same running app as in the summary, but the set of apps asked to quit is empty, so the
    // button names the app and can be pressed.
    const auto quit = ReviewListPresentation::make(open, waiting, {}, {}, SizeMode::allocated, "Pardle", true);
    ASSERT_EQ(quit.waiting.size(), 1u);
    EXPECT_EQ(quit.waiting[0].buttonTitle, "Quit Editor");
    EXPECT_TRUE(quit.waiting[0].buttonEnabled);

    // Administrator only: the section explains, without a button of its own.
    const auto admin =
        readyReview({moveStep("item:0", safe, {makeTarget("/a", 10)})}, {{"/a", CleanupProblem::needsAdministrator}});
    HelperState failed;
    failed.setupError = "Registration failed.";
    // In both statuses the sheet's main button already leads to the helper, because nothing else
    // was chosen. A second button in the section would do the same thing. An earlier setup error
    // is still shown.
    for (Status status : {Status::notRegistered, Status::waitingForApproval}) {
        const ReviewSummary only(admin, {}, SizeMode::allocated, status);
        const auto section =
            ReviewListPresentation::make(admin, only, failed, {}, SizeMode::allocated, "Pardle", true).administrator;
        ASSERT_TRUE(section);
        EXPECT_EQ(section->button, AdministratorSectionText::Button::none);
        EXPECT_EQ(section->setupError, "Registration failed.");
    }
}

// A command that needs an administrator is run with those rights after the user confirms, without
// the helper. It is therefore ready whatever the helper's status, but has its own row and its own
// sum.
TEST(ReviewListPresenter, ACommandThisUserCannotRunIsOneAdministratorRowNotCountedAsSafe) {
    // "apt-get clean" for the whole package cache, and a tool the user runs alone.
    const auto apt = makeSharedRule("apt");
    const auto npm = makeSharedRule("npm");
    // The problem is keyed by the step id "item:0", as for other commands, and not by the path.
    const auto review = readyReview({toolStep("item:0", apt, "Downloaded packages", false, 1'620'000'000),
                                     toolStep("item:1", npm, std::nullopt, false, 300)},
                                    {{"item:0", CleanupProblem::needsAdministrator}});
    // The helper's status must make no difference here, so the same expectations are checked for
    // three of them.
    for (Status status : {Status::unavailable, Status::notRegistered, Status::enabled}) {
        SCOPED_TRACE(static_cast<int>(status));
        const ReviewSummary summary(review, {}, SizeMode::allocated, status);
        EXPECT_EQ(summary.ready.size(), 2u);  // confirmed, it runs with an administrator's rights
        // The 300 bytes of the user's own command and the 1,620,000,000 of the administrator's are
        // kept in separate sums. Added together, the header would promise space that is freed only
        // if an administrator agrees.
        EXPECT_EQ(summary.commandBytes, 300u);
        EXPECT_EQ(summary.administratorCommandBytes, 1'620'000'000u);
        EXPECT_TRUE(summary.problems.empty());
        EXPECT_TRUE(review.runsAsAdministrator(review.plan.steps[0]));
        EXPECT_FALSE(review.runsAsAdministrator(review.plan.steps[1]));
        EXPECT_EQ(review.readySteps({}, false).size(), 2u);

        const auto list = ReviewListPresentation::make(review, summary, {}, {}, SizeMode::allocated, "Pardle", true);
        ASSERT_EQ(list.administratorCommands.size(), 1u);
        EXPECT_EQ(list.administratorCommands[0].title, "Downloaded packages");
        EXPECT_EQ(list.administratorCommands[0].value, formatBytes(1'620'000'000));
        ASSERT_EQ(list.commands.size(), 1u);
        EXPECT_EQ(list.commands[0].value, formatBytes(300));
        EXPECT_FALSE(list.administrator);  // the helper's section is for items, not commands

        const auto sheet = sheetOf(review, status);
        EXPECT_EQ(sheet.mainAction, ReviewSheetPresentation::MainAction::cleanUp);
        bool saysAdministrator = false;
        for (const auto& line : sheet.lines) {
            // No header line may contain the administrator's size. ADD_FAILURE prints the
            // offending line, which a plain comparison of true and false wouldn't.
            if (line.text.find(formatBytes(1'620'000'000)) != std::string::npos) ADD_FAILURE() << line.text;
            if (line.text.starts_with("Running 1 command needs an administrator")) saysAdministrator = true;
        }
        EXPECT_TRUE(saysAdministrator);
    }
}

// Helper items and administrator commands appear under one heading, and the footer is put together
// from the parts that apply.
TEST(ReviewListPresenter, ItemsForTheHelperAndCommandsForAnAdministratorShareOneSection) {
    // A system path the helper would move, and "apt-get clean" this user cannot run.
    const auto review =
        readyReview({moveStep("item:0", makeSharedRule("system"), {makeTarget("/var/x", 10)}),
                     toolStep("item:1", makeSharedRule("apt"), "Downloaded packages", false, 900)},
                    {{"/var/x", CleanupProblem::needsAdministrator}, {"item:1", CleanupProblem::needsAdministrator}});
    const std::string commands =
        "These commands change what belongs to the system. They run only after an administrator allows them.";
    const std::string helperOff = "You can turn the helper off in Settings › Helper.";
    struct Case {
        Status status;
        bool helperItems;
        std::string footer;
    };
    // With the helper enabled, "/var/x" is an ordinary move, so there is no helper section and the
    // footer keeps only the sentence about commands. In the other two statuses both sentences
    // appear, commands first, with a space between them.
    for (const Case& c :
         {Case{Status::notRegistered, true, commands + " " + helperOff},
          Case{Status::waitingForApproval, true, commands + " " + helperOff}, Case{Status::enabled, false, commands}}) {
        SCOPED_TRACE(static_cast<int>(c.status));
        HelperState helper;
        helper.status = c.status;
        const ReviewSummary summary(review, {}, SizeMode::allocated, c.status);
        const auto list =
            ReviewListPresentation::make(review, summary, helper, {}, SizeMode::allocated, "Pardle", true);
        EXPECT_EQ(list.administrator.has_value(), c.helperItems);
        ASSERT_EQ(list.administratorCommands.size(), 1u);
        EXPECT_EQ(ReviewListPresentation::administratorFooter(list.administrator.has_value(),
                                                              !list.administratorCommands.empty()),
                  c.footer);
    }
    // With the rows above, these two calls complete the four combinations of the flags. With
    // neither part there is no footer, not even a space.
    EXPECT_EQ(ReviewListPresentation::administratorFooter(true, false), helperOff);
    EXPECT_EQ(ReviewListPresentation::administratorFooter(false, false), "");
}

// The detail is made of optional parts in a fixed order, joined by a middle dot: the path, the
// need for an administrator, emptying the folder, nested items kept, and parts left alone. A part
// that doesn't apply leaves no dot behind.
TEST(ReviewListPresenter, StepDetail) {
    const auto plain = makeSharedRule("plain");
    // The last argument makes the rule empty its folder and keep the folder itself, which the
    // detail mentions.
    const auto emptying = makeSharedRule("emptying", Safety::safe, {}, true);
    auto nested = moveStep("item:0", emptying, {makeTarget("/a", 10)});
    nested.keptNestedItems = 3;
    auto one = moveStep("item:1", plain, {makeTarget("/b", 10)});
    one.keptNestedItems = 1;
    // Three targets with three fates: "/m1" needs an administrator, "/m2" is locked and "/m3" is
    // clear.
    const auto mixed = moveStep("item:2", plain, {makeTarget("/m1", 1), makeTarget("/m2", 1), makeTarget("/m3", 1)});
    const auto review = readyReview({nested, one, mixed},
                                    {{"/m1", CleanupProblem::needsAdministrator}, {"/m2", CleanupProblem::locked}});
    struct Case {
        // Points into the plan of the review above, which has to outlive the table. Pointers to
        // the local steps would miss nothing but compare other objects than those in the plan.
        const cleanup::CleanupStep* step;
        bool administrator;
        bool withPath;
        std::string detail;
    };
    const auto& steps = review.plan.steps;
    // The last two rows show the same step. When an administrator's part can be moved, only the
    // locked "/m2" is left alone, so 1 part; when it can't, "/m1" joins it, so 2 parts. The count
    // also chooses between "item" and "items" in the rows for nested items.
    const std::vector<Case> cases = {
        {&steps[0], false, true,
         "~/a \u00B7 Empties the folder and keeps it \u00B7 Leaves 3 items inside that other rules cover"},
        {&steps[0], false, false,
         "Empties the folder and keeps it \u00B7 Leaves 3 items inside that other rules cover"},
        {&steps[1], false, false, "Leaves 1 item inside that other rules cover"},
        {&steps[2], true, false, "Needs an administrator \u00B7 1 part left alone, listed below"},
        {&steps[2], false, false, "2 parts left alone, listed below"},
    };
    for (const auto& c : cases) EXPECT_EQ(stepDetail(*c.step, review, c.administrator, c.withPath), c.detail);
    // A plain step without path, kept items or problems has nothing to add, and the result is an
    // empty string.
    EXPECT_EQ(stepDetail(moveStep("x", plain, {makeTarget("/z", 1)}), review, false, false), "");
}

TEST(ReviewListPresenter, NotesOfAGroupAndTheSizeMode) {
    const auto rule = makeSharedRule("r", Safety::safe, "Side effects.");
    auto review = readyReview({moveStep("item:0", rule, {makeTarget("/a", 100)}, "A"),
                               moveStep("item:1", rule, {makeTarget("/b", 10)}, "B")});
    // Keyed by step id, so just the second row has a note of its own.
    review.notes = {{"item:1", "Checked again."}};
    const ReviewSummary summary(review, {}, SizeMode::logical, Status::enabled);
    const auto list = ReviewListPresentation::make(review, summary, {}, {}, SizeMode::logical, "Pardle", true);
    ASSERT_EQ(list.moves.size(), 1u);
    EXPECT_FALSE(list.moves[0].label.note);  // a step has its own note: the side effects go on every other row
    // In logical mode the targets count half: 50 + 5 = 55. The allocated sum would be 110, so a
    // label made in the wrong mode can't match.
    EXPECT_EQ(list.moves[0].label.value, formatBytes(55));
    const auto rows = ruleGroupChildren(list.moves[0], review, true, SizeMode::logical);
    ASSERT_EQ(rows.size(), 2u);
    // A row without its own note shows the rule's side effects, and a row with one shows that
    // instead. The text is therefore not lost when the group's row leaves it out.
    EXPECT_EQ(rows[0].note, "Side effects.");
    EXPECT_EQ(rows[0].detail, "~/a");
    EXPECT_EQ(rows[1].note, "Checked again.");
    EXPECT_EQ(rows[1].value, formatBytes(5));
}

// Checks the progress view before the first value, during a run and with a total of zero.
TEST(CleanupRunningPresenter, ProgressLabelsAndPath) {
    const rules::PathContext context("/", "/home/u");
    const auto none = RunningPresentation::make(std::nullopt, &context);
    // Before the first value there is no total to divide by. The bar is drawn full and the label
    // says "0 of 0".
    EXPECT_EQ(none.fraction, 1.0);
    EXPECT_EQ(none.label, "0 of 0");
    EXPECT_EQ(none.valueLabel, formatBytes(0) + " moved to the Trash");
    EXPECT_FALSE(none.path);

    cleanup::CleanupProgress progress{3, 7, 4096, "/home/u/.cache/x"};
    const auto running = RunningPresentation::make(progress, &context);
    EXPECT_DOUBLE_EQ(running.fraction, 3.0 / 7.0);
    EXPECT_EQ(running.label, "3 of 7");
    // With a path context the home folder is shortened to "~"; with a null context, as in the next
    // check, the path is shown as it was reported.
    EXPECT_EQ(running.path, "~/.cache/x");
    EXPECT_EQ(RunningPresentation::make(progress, nullptr).path, "/home/u/.cache/x");
    // A total of zero would otherwise divide by zero; the fraction is set to 1.0, as it is without
    // progress.
    progress.total = 0;
    EXPECT_EQ(RunningPresentation::make(progress, nullptr).fraction, 1.0);
}

// The title and the lines depend on what was moved, what the commands achieved, what was refused
// and whether the user stopped. Each row combines a few of these, and the loop compares absent
// lines as well as texts.
TEST(CleanupResultPresenter, HeaderLinesByReport) {
    // The two numbers are the sizes before and after the command, so this one freed 500 - 100 =
    // 400 bytes. The next one grew from 100 to 200, which counts as nothing freed.
    const auto ok = commandOutcome({"/usr/bin/tool", "gc"}, 500, 100);
    const auto nothing = commandOutcome({"/usr/bin/tool", "gc"}, 100, 200);
    const auto failed = commandOutcome({"/usr/bin/tool", "gc"}, 100, 100, CleanupProblem::commandFailed);
    const auto missing = commandOutcome({"/usr/bin/gone"}, 100, 100, CleanupProblem::toolNotFound);
    // Both are skipped items, but this one wasn't reached because the user stopped, while the next
    // was refused for a reason. They go to different parts of the result.
    cleanup::SkippedItem cancelled{"/p", "~/p", "r", 1, CleanupProblem::cancelled, std::nullopt};
    cleanup::SkippedItem inUse{"/q", "~/q", "r", 1, CleanupProblem::inUse, std::nullopt};
    struct Case {
        const char* name;
        cleanup::CleanupReport report;
        std::string title;
        std::optional<std::string> moved;
        std::optional<std::string> commands;
        std::optional<std::string> unreached;
        bool trashNote;
    };
    // The lists are taken by value and moved in. A report with the default arguments skipped
    // nothing and ran to its end.
    auto report = [](std::vector<cleanup::TrashedItem> trashed, std::vector<cleanup::CommandOutcome> commands,
                     std::vector<cleanup::SkippedItem> skipped = {}, bool stopped = false) {
        cleanup::CleanupReport r;
        r.trashed = std::move(trashed);
        r.commands = std::move(commands);
        r.skipped = std::move(skipped);
        r.wasCancelled = stopped;
        return r;
    };
    // "Cleanup Failed" needs something that was tried and nothing that worked; an empty report is
    // "Cleanup Finished". A command that ran counts as success even if it freed nothing. A stop
    // decides the title in both of its rows, whether or not an item was moved. The note about
    // emptying the Trash goes with moved items and not with commands.
    const std::vector<Case> cases = {
        {"moved and freed", report({trashedItem("a", 1000), trashedItem("b", 24)}, {ok}), "Cleanup Finished",
         "Moved 2 items, " + formatBytes(1024) + ", to the Trash.",
         "The tools' own commands freed " + formatBytes(400) + ".", std::nullopt, true},
        {"commands failed or never ran", report({}, {failed, missing}), "Cleanup Failed", "Nothing was removed.",
         std::nullopt, std::nullopt, false},
        {"every item refused", report({}, {}, {inUse}), "Cleanup Failed", "Nothing was removed.", std::nullopt,
         std::nullopt, false},
        {"one moved, one refused", report({trashedItem("a", 1)}, {}, {inUse}), "Cleanup Finished",
         "Moved 1 item, " + formatBytes(1) + ", to the Trash.", std::nullopt, std::nullopt, true},
        {"nothing to do", report({}, {}), "Cleanup Finished", "Nothing was removed.", std::nullopt, std::nullopt,
         false},
        {"one command only", report({}, {ok}), "Cleanup Finished", std::nullopt,
         "The tools' own commands freed " + formatBytes(400) + ".", std::nullopt, false},
        {"command freed nothing", report({}, {nothing}), "Cleanup Finished", std::nullopt,
         "The tools' own commands had nothing to free.", std::nullopt, false},
        {"stopped, one unreached", report({trashedItem("a", 1)}, {}, {cancelled}, true), "Cleanup Stopped",
         "Moved 1 item, " + formatBytes(1) + ", to the Trash.", std::nullopt,
         "1 item wasn't reached before you stopped. They stay where they are.", true},
        {"stopped, two unreached", report({}, {}, {cancelled, cancelled}, true), "Cleanup Stopped",
         "Nothing was removed.", std::nullopt, "2 items weren't reached before you stopped. They stay where they are.",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = CleanupResultPresentation::make(std::nullopt, c.report, {});
        EXPECT_EQ(result.title, c.title);
        // An absent line and an empty text are different answers, so the comparison is made
        // between optionals.
        EXPECT_EQ(result.moved ? std::optional(result.moved->text) : std::nullopt, c.moved);
        EXPECT_EQ(result.commandsLine ? std::optional(result.commandsLine->text) : std::nullopt, c.commands);
        EXPECT_EQ(result.unreached, c.unreached);
        EXPECT_EQ(result.trashNote.has_value(), c.trashNote);
        EXPECT_FALSE(result.putBack);
        // Items not reached are already counted in the line checked above; a group for them would
        // report them twice.
        for (const auto& group : result.leftAlone) EXPECT_NE(group.problem, CleanupProblem::cancelled);
    }
    auto broken = report({trashedItem("a", 1)}, {});
    // A log that fails after items were moved doesn't undo the moves: the title stays "Cleanup
    // Finished" and a note tells of the log. With nothing moved, as further below, the same flag
    // makes the run a failure.
    broken.journalFailed = true;
    EXPECT_TRUE(CleanupResultPresentation::make(std::nullopt, broken, {}).journalNote);
    EXPECT_EQ(CleanupResultPresentation::make(std::nullopt, broken, {}).title, "Cleanup Finished");
    // A run whose log could not be opened moved nothing.
    auto neverStarted = report({}, {});
    neverStarted.journalFailed = true;
    EXPECT_EQ(CleanupResultPresentation::make(std::nullopt, neverStarted, {}).title, "Cleanup Failed");
}

// A command's value is normally the difference between the sizes before and after. Docker also
// prints its own figure, and that is used when it is larger than the measured one.
TEST(CleanupResultPresenter, CommandRowsAndTheDockerRule) {
    // Docker's "2GB" is read in decimal units, so 2,000,000,000 bytes are expected below.
    const std::string prune = "Deleted Images:\nTotal reclaimed space: 2GB\n";
    struct Case {
        const char* name;
        cleanup::CommandOutcome outcome;
        std::string value;
        bool isProblem;
    };
    // Without the last argument, measured is left without a value, which isn't the same as false:
    // false says that the sizes can't be relied on.
    auto withTail = [](cleanup::CommandOutcome outcome, std::string tail, std::optional<bool> measured = {}) {
        outcome.outputTail = std::move(tail);
        outcome.measured = measured;
        return outcome;
    };
    // In the first row 100 bytes were measured, so Docker's 2 GB win; in the second the measured 4
    // GB are larger and stay. The program "/opt/Docker" has the same output but a different name,
    // since the comparison respects case, so its figure is ignored and 10 - 10 leaves nothing.
    // Unmeasured sizes give "Done" and no number, although 10 and 5 would suggest one.
    const std::vector<Case> cases = {
        {"docker's figure is larger", withTail(commandOutcome({"/usr/bin/docker", "system", "prune"}, 100, 0), prune),
         "Docker reclaimed " + formatBytes(2000000000), false},
        {"docker's figure is not larger",
         withTail(commandOutcome({"/usr/bin/docker", "system", "prune"}, 4000000000, 0), prune),
         "Freed " + formatBytes(4000000000), false},
        {"another tool named Docker", withTail(commandOutcome({"/opt/Docker", "prune"}, 10, 10), prune),
         "Nothing to free", false},
        {"size grew", commandOutcome({"tool"}, 10, 20), "Nothing to free", false},
        {"not measured", withTail(commandOutcome({"tool"}, 10, 5), "", false), "Done", false},
        {"failed", commandOutcome({"tool"}, 10, 5, CleanupProblem::commandFailed), "The command didn't finish", true},
        {"stopped", commandOutcome({"tool"}, 10, 5, CleanupProblem::cancelled), "Not reached before you stopped", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = commandResult(c.outcome, {});
        EXPECT_EQ(row.value, c.value);
        EXPECT_EQ(row.valueIsProblem, c.isProblem);
        // A detail goes with the rows that report a problem and with no others.
        EXPECT_EQ(row.problemDetail.has_value(), c.isProblem);
    }
    auto untitled = commandOutcome({"/usr/local/bin/brew", "cleanup", "-s"}, 1, 0);
    // Without a title of its own, the outcome is named by the lookup function, which is given the
    // rule's id.
    untitled.title.reset();
    const auto row = commandResult(untitled, [](const std::string& id) { return "Title of " + id; });
    EXPECT_EQ(row.title, "Title of tool-rule");
    // Only the last part of the program's path is shown in a result, unlike in the list before the
    // run, which shows the path in full.
    EXPECT_EQ(row.command, "brew cleanup -s");
    // An empty argument vector has no first element to shorten and must give an empty text.
    EXPECT_EQ(commandResult(commandOutcome({}, 1, 0), {}).command, "");
}

// Skipped items are grouped by their problem, and commands whose tool is missing join them. The
// second half sums up what putting back achieved.
TEST(CleanupResultPresenter, LeftAloneGroupsAndPutBack) {
    cleanup::CleanupReport report;
    auto skipped = [](const char* path, CleanupProblem problem) {
        return cleanup::SkippedItem{path, path, "r", 1, problem, std::nullopt};
    };
    // The two items of a running app are apart in the report and must end up in one group, in the
    // order they had. The cancelled one gets no group.
    report.skipped = {skipped("~/m", CleanupProblem::missing), skipped("~/a1", CleanupProblem::appRunning),
                      skipped("~/c", CleanupProblem::cancelled), skipped("~/a2", CleanupProblem::appRunning)};
    // Both commands have a problem, but the first never ran and so belongs to what was left alone.
    // The second did run and keeps its row among the commands.
    report.commands = {commandOutcome({"gone"}, 9, 9, CleanupProblem::toolNotFound),
                       commandOutcome({"tool"}, 9, 1, CleanupProblem::commandFailed)};
    const auto result = CleanupResultPresentation::make(std::nullopt, report, {});
    ASSERT_EQ(result.leftAlone.size(), 3u);
    // The groups come in the order of the problems' names: appRunning, missing, toolNotFound.
    EXPECT_EQ(result.leftAlone[0].label, "Their app is open: 2 items");
    EXPECT_EQ(result.leftAlone[0].paths, (std::vector<std::string>{"~/a1", "~/a2"}));
    EXPECT_EQ(result.leftAlone[1].label, "No longer there: 1 item");
    EXPECT_EQ(result.leftAlone[2].label, "The tool isn't installed: 1 item");
    EXPECT_EQ(result.leftAlone[2].paths, std::vector<std::string>{"~/tool"});
    ASSERT_EQ(result.commands.size(), 1u);
    EXPECT_EQ(result.commands[0].value, "The command didn't finish");

    using cleanup::PutBackOutcome;
    const std::vector<cleanup::PutBack::Result> results = {{trashedItem("a", 1), PutBackOutcome::restored, {}},
                                                           {trashedItem("b", 1), PutBackOutcome::occupied, {}},
                                                           {trashedItem("c", 1), PutBackOutcome::restored, {}}};
    const auto section = putBackSection(results);
    // Two of the three results are restored. The occupied one is listed with its reason, and its
    // item stays in the Trash so that the new file isn't overwritten.
    EXPECT_EQ(section.summary, "Put back 2 items of 3.");
    ASSERT_EQ(section.stayed.size(), 1u);
    EXPECT_EQ(section.stayed[0].first, "~/b");
    EXPECT_EQ(section.stayed[0].second, "Something new is in its place, so it stays in the Trash");
    EXPECT_EQ(putBackSection({results[0]}).summary, "Put back 1 item of 1.");
    EXPECT_TRUE(putBackSection({results[0]}).stayed.empty());
    // An empty list is answered with zeros and not with an empty text.
    EXPECT_EQ(putBackSection({}).summary, "Put back 0 items of 0.");
}

// The message is built from up to three paragraphs with a blank line between them: the size, the
// items that cleanups moved, and the items that need an administrator.
TEST(EmptyTrashTexts, ConfirmationByTrashAndHelper) {
    auto summary = [](std::int64_t items, std::int64_t own, std::int64_t admin) {
        TrashSummary s;
        s.summary.itemCount = items;
        // Allocated, logical and freeable sizes differ, so the text shows which one was used: 3000
        // here, and 1000 in the check of the freeable mode below.
        s.summary.sizes = node_model::NodeSizes{3000, 2000, 1000};
        s.ownItems = own;
        s.administratorItems = admin;
        return s;
    };
    const std::string size = "They take " + formatBytes(3000) + ". You can't undo this.";
    // The singular "was" belongs to a count of one; the row with 3 own items expects "were" and
    // spells its paragraph out.
    const std::string own1 = "1 of them was moved there by cleanups. After emptying, they can't be put back.";
    const std::string asks =
        "An administrator's name and password are needed to erase 2 items owned by the system or another user.";
    const std::string stays =
        "Owned by the system or another user, 2 items will stay in the Trash. Set up the helper "
        "in Settings to erase what's left, or empty the Trash in Files.";
    struct Case {
        const char* name;
        std::optional<TrashSummary> trash;
        bool helperEnabled;
        std::string title;
        std::string message;
    };
    // Whether the helper is enabled changes the third paragraph alone: with it, the 2 items are
    // erased after a password; without it, they stay. With no measurement there is no size to
    // tell, so the message is empty and the title counts 0.
    const std::vector<Case> cases = {
        {"not measured", std::nullopt, true, "Permanently Erase 0 Items in the Trash?", ""},
        {"one item", summary(1, 0, 0), false, "Permanently Erase 1 Item in the Trash?", size},
        {"own items", summary(5, 1, 0), false, "Permanently Erase 5 Items in the Trash?", size + "\n\n" + own1},
        {"administrator items, helper on", summary(5, 0, 2), true, "Permanently Erase 5 Items in the Trash?",
         size + "\n\n" + asks},
        {"administrator items, helper off", summary(5, 0, 2), false, "Permanently Erase 5 Items in the Trash?",
         size + "\n\n" + stays},
        {"everything", summary(5, 3, 2), true, "Permanently Erase 5 Items in the Trash?",
         size + "\n\n3 of them were moved there by cleanups. After emptying, they can't be put back.\n\n" + asks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = EmptyTrashConfirmationText::make(c.trash, SizeMode::allocated, c.helperEnabled);
        EXPECT_EQ(text.title, c.title);
        EXPECT_EQ(text.message, c.message);
    }
    EXPECT_EQ(EmptyTrashConfirmationText::make(summary(1, 0, 0), SizeMode::freeable, false).message,
              "They take " + formatBytes(1000) + ". You can't undo this.");

    cleanup::UserTrash::EmptyResult result;
    // A result without failures needs no message, and neither does a missing result. The message
    // appears once a path couldn't be erased.
    EXPECT_FALSE(EmptyTrashResultText::isShown(result));
    EXPECT_FALSE(EmptyTrashResultText::isShown(std::nullopt));
    result.failedPaths = {"/a", "/b", "/c"};
    EXPECT_TRUE(EmptyTrashResultText::isShown(result));
    EXPECT_EQ(EmptyTrashResultText::message(result),
              "3 items couldn't be erased. They may be locked, or belong to another user.");
}

// Builds a run in memory, without a journal or files. It counts as finished, and its items count
// as still in the Trash until a test changes that.
HistoryRun historyRun(std::string id, cleanup::CleanupKind kind, std::vector<cleanup::TrashedItem> trashed) {
    HistoryRun run;
    run.record.id = std::move(id);
    run.record.kind = kind;
    run.record.startedAt = support::Date::fromUnix(1781870400);  // 2026-06-19 12:00 UTC
    run.record.finishedAt = run.record.startedAt;
    run.record.trashed = std::move(trashed);
    // Stands in for the look at the disk. Tests that need an item gone erase its path from this
    // set.
    for (const auto& item : run.record.trashed) run.stillInTrash.insert(item.trashPath);
    return run;
}

// One run per kind is put through the history row and the detail's heading. An uninstall is worded
// differently when the app itself was among the items than when only its files were.
TEST(CleanupHistoryPresenter, RowSummaryAndHeadingByKind) {
    using cleanup::CleanupKind;
    auto cleanupRun = historyRun("c", CleanupKind::cleanup, {trashedItem("a", 1000), trashedItem("b", 200)});
    // One command that ran and one whose tool was missing. The row's summary counts both, while
    // the detail further below counts only those that ran.
    cleanupRun.record.commands = {commandOutcome({"tool"}, 1, 0),
                                  commandOutcome({"gone"}, 1, 1, CleanupProblem::toolNotFound)};
    auto plain = historyRun("p", CleanupKind::cleanup, {trashedItem("a", 1)});
    auto emptied = historyRun("e", CleanupKind::emptyTrash, {});
    // Twelve items and 4096 bytes were erased and none was left behind. The run after this one has
    // no such record and has to be shown as 0 items.
    emptied.record.emptied = cleanup::JournalLine::Emptied{12, 4096, 0};
    auto emptiedUnknown = historyRun("e2", CleanupKind::emptyTrash, {});
    auto app = trashedItem("Editor.app", 500, "app:org.example.Editor");
    // The location and the ".app" ending mark this item as the app itself. The id alone can't
    // tell, since the cache item below has the same one.
    app.logicalPath = "/Applications/Editor.app";
    auto cache = trashedItem(".cache/editor", 50, "app:org.example.Editor");
    // The app is placed second on purpose of the check: it has to be found among the items and not
    // just in first place.
    auto uninstall = historyRun("u", CleanupKind::uninstall, {cache, app});
    uninstall.record.subject = "Editor";
    auto leftovers = historyRun("l", CleanupKind::uninstall, {cache});
    // Without a start date the row shows "Unknown date" instead of reading an empty optional.
    leftovers.record.startedAt.reset();

    struct Case {
        const HistoryRun* run;
        std::string date;
        std::string summary;
        std::string title;
    };
    // The style of What Changed's dates ("Jun 19, 2026, 12:00 PM" in English).
    const std::string date = HistoryCalendar::current().dateAndTime(*cleanupRun.record.startedAt);
    EXPECT_NE(date.find("2026"), std::string::npos);
    // The rows point at the runs above, so these must stay alive and unchanged until the loop is
    // done; cleanupRun gets more commands only afterwards.
    const std::vector<Case> cases = {
        {&cleanupRun, date, "2 items, " + formatBytes(1200) + " \u00B7 2 commands", "Cleanup, " + date},
        {&plain, date, "1 item, " + formatBytes(1), "Cleanup, " + date},
        {&emptied, date, "Emptied the Trash: 12 items", "Emptied the Trash, " + date},
        {&emptiedUnknown, date, "Emptied the Trash: 0 items", "Emptied the Trash, " + date},
        {&uninstall, date, "Uninstalled Editor: 2 items, " + formatBytes(550), "Uninstalled Editor, " + date},
        {&leftovers, "Unknown date", "Files of an app: 1 item, " + formatBytes(50), "Removed files of an app, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run->id());
        const auto row = HistoryRowText::make(*c.run);
        // The locale's short time may use a narrow space before "PM"; compare without it.
        auto plainSpaces = [](std::string text) {
            // The narrow space U+202F takes three bytes in UTF-8, hence the 3. Each one found is
            // replaced by a plain space, and the loop ends when none is left.
            for (std::size_t at; (at = text.find("\u202F")) != std::string::npos;) text.replace(at, 3, " ");
            return text;
        };
        EXPECT_EQ(plainSpaces(row.date), plainSpaces(c.date));
        EXPECT_EQ(row.summary, c.summary);
        EXPECT_EQ(plainSpaces(HistoryDetailPresentation::make(*c.run, {}, std::nullopt, {}, "Pardle").title),
                  plainSpaces(c.title));
    }
    // The app's own item makes the difference: the first run contains it, the second has the cache
    // alone.
    EXPECT_TRUE(removedApp(uninstall));
    EXPECT_FALSE(removedApp(leftovers));

    // Only the commands that ran are counted in the detail.
    cleanupRun.record.commands.push_back(commandOutcome({"never"}, 1, 1, CleanupProblem::protected_));
    cleanupRun.record.commands.push_back(commandOutcome({"tool"}, 1, 1, CleanupProblem::commandFailed));
    // Four commands are now recorded. The ones without a tool or refused as protected never ran;
    // the successful and the failed one did, which makes 2.
    EXPECT_EQ(ranCommands(cleanupRun.record).size(), 2u);
    EXPECT_EQ(HistoryDetailPresentation::make(cleanupRun, {}, std::nullopt, {}, "Pardle").commandsButton,
              "2 Tool Commands…");
    EXPECT_FALSE(HistoryDetailPresentation::make(plain, {}, std::nullopt, {}, "Pardle").commandsButton);

    // The emptied Trash's totals, with the count left behind only when there is one.
    auto totals = HistoryDetailPresentation::make(emptied, {}, std::nullopt, {}, "Pardle").totals;
    // Items and size are two rows. One item left behind adds a third, and a run without the record
    // has no totals, not rows of zeros.
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0], (std::pair<std::string, std::string>{"Items erased", "12"}));
    emptied.record.emptied->failedCount = 1;
    EXPECT_EQ(HistoryDetailPresentation::make(emptied, {}, std::nullopt, {}, "Pardle").totals.size(), 3u);
    EXPECT_TRUE(HistoryDetailPresentation::make(emptiedUnknown, {}, std::nullopt, {}, "Pardle").totals.empty());
}

// Three items stand for the three states: "a" is in the Trash, "b" was put back and "c" is gone.
// Only "a" can be restored, so the counts below are 1.
TEST(CleanupHistoryPresenter, ItemStatesButtonAndNotes) {
    auto run =
        historyRun("r", cleanup::CleanupKind::cleanup, {trashedItem("a", 1), trashedItem("b", 2), trashedItem("c", 3)});
    // The outcome is keyed by the trash path. "b" also stays in stillInTrash, so the test shows
    // that a recorded restore comes before what is found there.
    run.record.restores[run.record.trashed[1].trashPath] = cleanup::PutBackOutcome::restored;
    run.stillInTrash.erase(run.record.trashed[2].trashPath);
    const auto rows = historyItems(run, [](const std::string& id) { return "Title " + id; });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].stateTitle, "In the Trash");
    EXPECT_EQ(rows[1].stateTitle, "Put back");
    EXPECT_EQ(rows[2].stateTitle, "No longer in the Trash");
    EXPECT_EQ(rows[0].title, "Title rule");
    EXPECT_TRUE(rows[0].restorable);
    EXPECT_FALSE(rows[1].restorable || rows[2].restorable);

    struct Case {
        const char* name;
        std::set<std::string> selection;
        HistoryBusy busy;
        std::string title;
        bool enabled;
        std::size_t items;
    };
    const auto a = run.record.trashed[0].trashPath, b = run.record.trashed[1].trashPath;
    // A selection counts only by its restorable items. With just "b" chosen there is none, so the
    // button falls back to "Put Back All" and its one item. A pending review or a running scan
    // update disables the button but leaves its title and the items it would act on.
    const std::vector<Case> cases = {
        {"nothing chosen", {}, {}, "Put Back All", true, 1},
        {"a restorable row chosen", {a}, {}, "Put Back Selected", true, 1},
        {"only rows already put back chosen", {b}, {}, "Put Back All", true, 1},
        {"a review is waiting", {}, {.pendingReview = true}, "Put Back All", false, 1},
        {"a scan update runs", {}, {.updatingScan = true}, "Put Back All", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto detail = HistoryDetailPresentation::make(run, c.selection, std::nullopt, c.busy, "Pardle");
        EXPECT_EQ(detail.putBackTitle, c.title);
        EXPECT_EQ(detail.putBackEnabled, c.enabled);
        EXPECT_EQ(chosenOrAll(run, c.selection).size(), c.items);
        EXPECT_EQ(detail.stillInTrash, "1 item still in the Trash.");
    }
    // Shows the reason for the fallback above: the chosen row has nothing left to restore.
    EXPECT_TRUE(restorableAmong(run, {b}).empty());

    // Everything back or gone: 0 items, no button.
    run.stillInTrash.clear();
    // The results are present but empty, which is different from having none, so the line with
    // zeros is shown.
    auto empty = HistoryDetailPresentation::make(run, {}, std::vector<cleanup::PutBack::Result>{}, {}, "Pardle");
    EXPECT_EQ(empty.stillInTrash, "0 items still in the Trash.");
    EXPECT_FALSE(empty.putBackEnabled);
    EXPECT_EQ(empty.resultsLine, "Put back 0 items of 0.");
    EXPECT_FALSE(empty.stoppedNote);

    // A run without a finish date, and moves that were never settled.
    run.record.finishedAt.reset();
    // One default entry is enough, since the note tells only the number of moves that were never
    // settled.
    run.record.interrupted.resize(1);
    auto stopped = HistoryDetailPresentation::make(run, {}, std::nullopt, {}, "Pardle");
    EXPECT_EQ(stopped.stoppedNote, "This cleanup stopped unexpectedly. Everything it moved is listed.");
    EXPECT_EQ(stopped.interruptedNote,
              "1 item it was moving couldn't be found again. It's most likely in the "
              "Trash; Pardle finds it there at the next launch.");
    // An uninstall has its own wording; a run that emptied the Trash shares the wording of a
    // cleanup.
    for (auto kind : {cleanup::CleanupKind::uninstall, cleanup::CleanupKind::emptyTrash}) {
        run.record.kind = kind;
        EXPECT_EQ(HistoryDetailPresentation::make(run, {}, std::nullopt, {}, "Pardle").stoppedNote,
                  kind == cleanup::CleanupKind::uninstall
                      ? "This uninstall stopped unexpectedly. Everything it moved is listed."
                      : "This cleanup stopped unexpectedly. Everything it moved is listed.");
    }
}

// A long history shouldn't pay for rows that aren't on the screen. The test counts the title
// lookups to show that rows are made on demand and that a rule's title is remembered.
TEST(CleanupHistoryPresenter, ItemRowsAreMadeWhenAskedWithEachRuleTitledOnce) {
    // Two rules over four items, and an uninstall's item named by its folder, not by a rule.
    auto run = historyRun("r", cleanup::CleanupKind::cleanup,
                          {trashedItem("a", 1, "x"), trashedItem("b", 2, "y"), trashedItem("c", 3, "x"),
                           trashedItem("d", 4, "x"), trashedItem("Editor.app", 5, "app:com.example.Editor")});
    run.record.trashed[4].logicalPath = "/Applications/Editor.app";
    run.record.restores[run.record.trashed[1].trashPath] = cleanup::PutBackOutcome::restored;
    // Counts how often each rule id is looked up. A second lookup of "x" would raise its number to
    // 2 and fail the comparison below.
    std::map<std::string, int> lookups;
    const RuleTitles titles = [&](const std::string& id) {
        ++lookups[id];
        return "Title " + id;
    };
    // Gets its own copy of the run, shared and constant, so rows made later don't depend on the
    // local variable.
    const HistoryItems items(std::make_shared<const HistoryRun>(run), titles);
    ASSERT_EQ(items.count(), 5u);
    EXPECT_TRUE(lookups.empty()) << "no row is made before it is asked for";

    // Rows are asked for out of order, and by row as well as by title. All three belong to rule
    // "x", and the lookup happens once for them.
    EXPECT_EQ(items.row(2).title, "Title x");
    EXPECT_EQ(items.row(0).title, "Title x");
    EXPECT_EQ(items.title(3), "Title x");
    EXPECT_EQ(lookups, (std::map<std::string, int>{{"x", 1}}));
    // The app's item is named by its path, so the lookup function isn't asked about its id and the
    // number of entries stays 1.
    EXPECT_EQ(items.row(4).title, "App");
    EXPECT_EQ(lookups.size(), 1u);

    // Asked for one by one, the rows are the ones the whole table would show.
    const auto all = historyItems(run, titles);
    ASSERT_EQ(all.size(), 5u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        const auto row = items.row(i);
        EXPECT_EQ(row.trashPath, all[i].trashPath);
        EXPECT_EQ(row.title, all[i].title);
        EXPECT_EQ(row.size, all[i].size);
        EXPECT_EQ(row.stateTitle, all[i].stateTitle);
        EXPECT_EQ(row.restorable, all[i].restorable);
    }
    EXPECT_EQ(items.row(1).stateTitle, "Put back");
    EXPECT_FALSE(items.row(1).restorable);
    // A default-constructed object holds no run and must still answer with zero rows.
    EXPECT_TRUE(HistoryItems().count() == 0);
}

TEST(CleanupHistoryPresenter, SelectionKeptOrMovedAndCommandRows) {
    const auto older = historyRun("old", cleanup::CleanupKind::cleanup, {});
    const auto newer = historyRun("new", cleanup::CleanupKind::cleanup, {});
    struct Case {
        std::optional<std::string> selected;
        std::vector<HistoryRun> history;
        std::optional<std::string> kept;
    };
    // The selected run is kept if it still exists; otherwise the first one, the newest, takes its
    // place. An empty history leaves nothing to select, even if an id was chosen before.
    for (const auto& c : std::vector<Case>{{std::nullopt, {newer, older}, "new"},
                                           {"old", {newer, older}, "old"},
                                           {"gone", {newer, older}, "new"},
                                           {"old", {}, std::nullopt}})
        EXPECT_EQ(keptSelection(c.selected, c.history), c.kept);

    auto untitled = commandOutcome({"/usr/bin/docker", "builder", "prune"}, 100, 300);
    untitled.title.reset();
    const auto rows = historyCommandRows({untitled, commandOutcome({"tool"}, 9, 9, CleanupProblem::commandFailed)},
                                         [](const std::string& id) { return "Rule " + id; });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].title, "Rule tool-rule");
    EXPECT_EQ(rows[0].command, "docker builder prune");
    // The size grew from 100 to 300, and the history shows that as zero freed. A plain unsigned
    // difference would wrap around to a huge number.
    EXPECT_EQ(rows[0].value, "Freed " + formatBytes(0));
    EXPECT_EQ(rows[1].value, "The command didn't finish");
}

// An item found by an uninstall is named by the folder it lies in and, for apps, by its ending.
TEST(CleanupWording, LeftoverTitlesAndCounts) {
    // The folder comes before the ending: the AppImage in the cache folder is "Cache" and not
    // "App". The ending is compared without regard to case. Under systemd only the "user" folder
    // holds services, so the other file there counts as settings.
    const struct {
        const char* path;
        const char* title;
    } titles[] = {
        {"/Applications/Editor.app", "App"},
        // An AppImage is the application itself, as a bundle is (in a removal's result and history).
        {"~/Applications/Obsidian-1.4.16.AppImage", "App"},
        {"~/Applications/tool.appimage", "App"},
        {"~/notes.txt", "Other File"},
        {"~/.cache/Obsidian.AppImage", "Cache"},
        // This system's own words for background items and menu entries.
        {"~/.config/autostart/tray.desktop", "Autostart entry"},
        {"~/.config/systemd/user/sync.service", "User service"},
        {"~/.local/share/applications/appimagekit_1-Obsidian.desktop", "Menu entry"},
        {"~/.config/systemd/other.conf", "Settings"},
    };
    for (const auto& c : titles) EXPECT_EQ(leftoverTitle(c.path), c.title) << c.path;
    // The kinds of leftovers have their own names, in the same words as the entry for the
    // autostart folder above.
    EXPECT_EQ(leftoverKindName(app_evidence::LeftoverKind::launchAgent), "Autostart entry");
    EXPECT_EQ(leftoverKindName(app_evidence::LeftoverKind::launchDaemon), "System service");
}

// Each text the presenters make comes from the catalog in the cleanup's or the history's context, a
// rule's title and side effects in the rules catalog's context, and what the user or the caller
// named (a step's own title, an app's name, a path) as it is.
TEST(CleanupTexts, EachShownTextComesFromTheCatalogInItsContext) {
    // Created before any text is made and kept until the end, as the texts are compared with its
    // marks, such as "[Cleanup] " or "[Rules] ". A text without a mark didn't come from the
    // catalog.
    const support::testing::TaggingCatalog tagged;
    auto review = reviewOfEverySection();
    review.plan.refused = {{7, cleanup::CleanupPlan::Refusal::protected_}};
    HelperState helper;
    helper.status = Status::notRegistered;
    const ReviewSummary summary(review, {"org.example.Editor"}, SizeMode::allocated, Status::notRegistered);
    // The set of apps asked to quit is empty, so the waiting row shows "Quit Editor" and not
    // "Quitting…".
    const auto list = ReviewListPresentation::make(review, summary, helper, {}, SizeMode::allocated, "Pardle", true);
    const auto sheet = ReviewSheetPresentation::make(review, summary, helper, false, true);
    // These checks stop the test if a section is missing, because the table below indexes the
    // first rows and reads the administrator section without looking again.
    ASSERT_EQ(list.moves.size(), 2u);
    ASSERT_EQ(list.commands.size(), 1u);
    ASSERT_EQ(list.waiting.size(), 1u);
    ASSERT_TRUE(list.administrator);
    ASSERT_EQ(list.problems.size(), 1u);

    cleanup::CleanupReport report;
    report.trashed = {trashedItem("a", 1000), trashedItem("b", 24)};
    report.commands = {commandOutcome({"/usr/bin/tool", "gc"}, 500, 100)};
    report.skipped = {{"/p", "~/p", "r", 1, CleanupProblem::cancelled, std::nullopt}};
    report.wasCancelled = true;
    cleanup::PutBack::Result back;
    // The item is left at its default, since the summary line needs nothing but the outcome.
    back.outcome = cleanup::PutBackOutcome::restored;
    const auto result = CleanupResultPresentation::make(std::vector{back}, report, {});
    ASSERT_EQ(result.commands.size(), 1u);

    TrashSummary trash;
    trash.summary.itemCount = 5;
    trash.ownItems = 1;
    const auto emptying = EmptyTrashConfirmationText::make(trash, SizeMode::allocated, false);

    // No item here is the app itself, so the history calls the run "Files of an app".
    auto run = historyRun("u", cleanup::CleanupKind::uninstall, {trashedItem("a", 1)});
    const auto row = HistoryRowText::make(run);
    const auto detail = HistoryDetailPresentation::make(run, {}, std::nullopt, {}, "Pardle");

    // The title counts 4 items: both caches, the logs and the command. The item of the open app,
    // the administrator's and the busy one aren't ready. "Old Logs" has no mark because it is the
    // step's own title, and app names inside a sentence have none of their own.
    const struct {
        const char* name;
        std::string shown;
        std::string expected;
    } cases[] = {
        {"header title", sheet.title, "[Cleanup] Clean Up 4 Items?"},
        {"main button", sheet.main.title, "[Cleanup] Clean Up"},
        {"group title", list.moves[0].label.title, "[Rules] Rule caches"},
        {"group count", list.moves[0].label.detail, "[Cleanup] 2 items"},
        {"side effects", list.moves[0].label.note.value_or(""), "[Rules] Apps rebuild them."},
        {"a step's own title", list.moves[1].label.title, "Old Logs"},
        {"command title", list.commands[0].title, "[Rules] Rule tool"},
        {"command note", list.commands[0].note, "[Rules] Rebuilt on next build."},
        {"command value", list.commands[0].value, "[Cleanup] Up to " + formatBytes(70)},
        {"open app", list.waiting[0].title, "[Cleanup] Editor is open"},
        {"quit button", list.waiting[0].buttonTitle, "[Cleanup] Quit Editor"},
        {"administrator label", list.administrator->label, "[Cleanup] Owned by the system or another user: 1 item"},
        {"problem group", list.problems[0].label,
         "[Cleanup] " + std::string(problemTitle(CleanupProblem::inUse)) + ": 1 item"},
        {"refused", list.refused.value_or(""),
         "[Cleanup] Only the system, the app that owns it, or you can remove 1 item."},
        {"result title", result.title, "[Cleanup] Cleanup Stopped"},
        {"moved line", result.moved ? result.moved->text : "",
         "[Cleanup] Moved 2 items, " + formatBytes(1024) + ", to the Trash."},
        {"unreached", result.unreached.value_or(""),
         "[Cleanup] 1 item wasn't reached before you stopped. They stay where they are."},
        {"put back", result.putBack ? result.putBack->summary : "", "[Cleanup] Put back 1 item of 1."},
        {"command result", result.commands[0].value, "[Cleanup] Freed " + formatBytes(400)},
        {"empty trash title", emptying.title, "[Cleanup] Permanently Erase 5 Items in the Trash?"},
        {"history row", row.summary, "[History] Files of an app: 1 item, " + formatBytes(1)},
        {"history button", detail.putBackTitle, "[History] Put Back All"},
        {"history state", itemStateTitle(HistoryRun::ItemState::putBack), "[History] Put back"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected) << c.name;
    EXPECT_TRUE(emptying.message.starts_with("[Cleanup] They take ")) << emptying.message;
    // The second paragraph has its own mark, so the paragraphs are looked up one by one and joined
    // afterwards. The catalog then needs no entry for each combination.
    EXPECT_NE(emptying.message.find("\n\n[Cleanup] 1 of them was moved there"), std::string::npos) << emptying.message;
    EXPECT_TRUE(list.administrator->explanation.starts_with("[Cleanup] The helper is a small part of Pardle"));
}

}  // namespace
}  // namespace app
