// The uninstall review sheet's texts by phase and subject, its rows, bar and result.

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <map>

#include "app/applications/UninstallSheetPresenter.h"
#include "support/Translation.h"

namespace app {
namespace {

using S = UninstallSheetPresenter;
using app_evidence::LeftoverKind;
using cleanup::CleanupProblem;
using node_model::NodeSizes;
using Status = helper_client::HelperDaemon::Status;
using uninstaller::Evidence;
using uninstaller::Leftover;

// Builds uninstall reviews by hand, asks the presenter for the header, rows, bar, helper section,
// result and running view, and compares the wording and control states it returns. The helper
// functions below make a ready review for an installed or an already removed app; a test then
// changes chosen paths, problems, phase or context and asks again, so later expectations rest on
// the changes made before them. The presenter is called through its type alone, with the review,
// context and report passed in. SetUp pins ICU's process-wide default locale to en_US because the
// expected strings contain English plurals and sizes, and a test that switches the locale has to
// put it back.
struct UninstallSheetPresenterTest : ::testing::Test {
    void SetUp() override {
        // ICU calls do nothing when handed a status that already holds a failure, so it has to
        // start as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
};

// Makes one leftover whose absolute path and "~" form end in the same name, so a test can tell
// which of the two a text uses. The default of 1000 bytes shows as "1 KB"; passing nullopt leaves
// the sizes unset, which stands for an item without a measurement.
Leftover sheetLeftover(std::string name, LeftoverKind kind, std::optional<std::uint64_t> bytes = 1000,
                       Evidence evidence = Evidence::bundleID("com.acme.editor")) {
    Leftover item;
    item.logicalPath = "~/.cache/" + name;
    item.path = "/home/u/.cache/" + name;
    item.kind = kind;
    item.evidence = {std::move(evidence)};
    // All three sizes get the same number, so the expected text doesn't depend on the size mode
    // unless a test sets them apart.
    if (bytes) item.sizes = NodeSizes{*bytes, *bytes, *bytes};
    return item;
}

// Review of an app that is still on disk: 5000 bytes, ready, with the helper able to vouch for it.
// The bundle starts checked and the leftovers start unchecked, so a test that wants a leftover to
// count has to insert its path into chosen.
UninstallReview sheetInstalled(std::vector<Leftover> leftovers = {}, std::string path = "/Applications/Editor.app") {
    UninstallReview review;
    review.id = "r";
    app_evidence::AppIdentity app;
    app.path = std::move(path);
    app.bundleID = "com.acme.editor";
    app.name = "Editor";
    app.teamID = "ABCDE12345";
    review.subject = uninstaller::UninstallSubject::of(app, NodeSizes{5000, 5000, 5000});
    // The identity is held apart from the app inside the subject, so a test that changes one of
    // them has to update the other if both matter.
    review.identity = app;
    review.helperCanVouch = true;
    review.leftovers = std::move(leftovers);
    review.phase = UninstallReview::Phase::ready();
    // Chosen holds absolute paths, and this reads the bundle's path back from the subject, so it
    // has to come after the subject is set.
    review.chosen = {review.subject.app->path};
    return review;
}

// Review of an app that is already gone: the subject has an ID and a name but no app, and nothing
// is chosen. The recorded flag goes into preselects, which decides whether the header warns that
// files are matched by name only.
UninstallReview sheetRemoved(std::vector<Leftover> leftovers, bool recorded) {
    UninstallReview review;
    review.id = "r";
    review.subject.bundleID = "com.gone.app";
    review.subject.name = "Gone";
    review.preselects = recorded;
    review.leftovers = std::move(leftovers);
    review.phase = UninstallReview::Phase::ready();
    return review;
}

// Keeps the facts' order and drops their symbols, so a test can compare the whole list and notice
// an extra or misplaced sentence.
std::vector<std::string> factTexts(const UninstallHeaderText& header) {
    std::vector<std::string> out;
    for (const auto& fact : header.facts) out.push_back(fact.text);
    return out;
}

// Follows the header as the choice shrinks and the phase changes, then looks at a removed app and
// at a bundle that can't move.
TEST_F(UninstallSheetPresenterTest, TitlesAndFactsByPhaseAndSubject) {
    UninstallSheetContext context;
    auto review = sheetInstalled({sheetLeftover("editor", LeftoverKind::caches)});
    // The key is the leftover's absolute path, not its "~" form. With the bundle's 5000 bytes and
    // this item's 1000, the header's total becomes 6 KB.
    review.chosen.insert("/home/u/.cache/editor");
    auto header = S::header(review, context);
    EXPECT_EQ(header.title, "Uninstall Editor?");
    EXPECT_EQ(header.iconPath, "/Applications/Editor.app");
    EXPECT_EQ(factTexts(header),
              (std::vector<std::string>{"6 KB goes to the Trash. You can put it back until you empty the Trash."}));
    EXPECT_EQ(header.facts[0].symbol, "arrow.uturn.backward.circle");

    // Without the bundle only the leftover's 1000 bytes remain, so the total drops to 1 KB and the
    // title speaks of the app's files instead of uninstalling it.
    review.chosen.erase("/Applications/Editor.app");
    header = S::header(review, context);
    EXPECT_EQ(header.title, "Move Editor's Files to the Trash?") << "the bundle unchecked";
    EXPECT_EQ(header.facts[0].text, "1 KB goes to the Trash. You can put it back until you empty the Trash.");

    // The leftover is still chosen here, so it is the phase alone that empties the facts.
    review.phase = UninstallReview::Phase::checking();
    header = S::header(review, context);
    EXPECT_EQ(header.title, "Checking Editor\u2026");
    EXPECT_TRUE(header.facts.empty()) << "facts only when ready";

    // A removed application matched by name only, nothing chosen, its own work kept.
    auto gone = sheetRemoved({sheetLeftover("gone", LeftoverKind::appData)}, false);
    header = S::header(gone, context);
    EXPECT_EQ(header.title, "Remove What Gone Left Behind?");
    EXPECT_FALSE(header.iconPath) << "the app.dashed symbol";
    const auto facts = factTexts(header);
    // An assertion that ends the test, because front and back on an empty list are undefined; two
    // entries also make sure that they are different facts. Others may stand between them.
    ASSERT_GE(facts.size(), 2u);
    EXPECT_EQ(facts.front(), "Nothing is checked. Check what you want to move to the Trash.");
    EXPECT_EQ(facts.back(),
              "Its removal wasn't recorded, so its files are matched by name only. Nothing starts checked.");
    EXPECT_FALSE(S::bar(gone, context).moveEnabled);

    // The bundle has a recorded problem and nothing else is chosen.
    auto stuck = sheetInstalled();
    // Problems are keyed by path like the choices. The bundle stays in chosen, so the header has
    // to tell "checked but unable to move" from "nothing is checked", and the two cases have
    // different sentences.
    stuck.problems["/Applications/Editor.app"] = CleanupProblem::appRunning;
    EXPECT_EQ(S::header(stuck, context).facts[0].text, "Nothing checked can move right now, for the reasons below.");
    const auto row = S::appRow(stuck, context);
    EXPECT_FALSE(row.enabled);
    EXPECT_EQ(row.detail, "Left alone: " + std::string(problemTitle(CleanupProblem::appRunning)));
}

TEST_F(UninstallSheetPresenterTest, AnotherUsersAppVouchedOrNotAndTheLockNote) {
    auto review = sheetInstalled({}, "/Applications/Shared.app");
    review.subject.app->isOwnedByAnotherUser = true;
    // The identity was copied before the owner flag was set, so it is refreshed to agree with the
    // subject.
    review.identity = review.subject.app;
    UninstallSheetContext context;
    // The helper counts as usable only when it exists and its status is enabled; the cases further
    // down vary the two separately.
    context.hasHelper = true;
    context.helper.status = Status::enabled;
    auto row = S::appRow(review, context);
    EXPECT_TRUE(row.enabled);
    EXPECT_EQ(row.detail, "It's installed for all users, so moving it needs an administrator.");
    // An enabled helper is not enough: when it can't vouch for the app, the row is turned off and
    // its text gives the reason.
    review.helperCanVouch = false;
    row = S::appRow(review, context);
    EXPECT_FALSE(row.enabled);
    EXPECT_EQ(row.detail, "It stays where it is: it needs an administrator, and the helper can't vouch for it.");

    // A chosen leftover that needs an administrator: the lock note while the helper is usable, the
    // helper section while it is not set up, neither while it is unavailable.
    auto admin = sheetInstalled({sheetLeftover("shared", LeftoverKind::caches)});
    // Sets both path forms to the same system location. This has to happen before the path is
    // inserted into chosen, or the choice would name the old path and match no item.
    admin.leftovers[0].logicalPath = admin.leftovers[0].path = "/Library/Caches/com.acme.editor";
    admin.leftovers[0].needsAdministrator = true;
    admin.chosen.insert(admin.leftovers[0].path);
    const auto facts = factTexts(S::header(admin, context));
    // Searches by the opening words, so the test fixes neither the note's place among the facts
    // nor the rest of its wording.
    EXPECT_NE(std::find_if(facts.begin(), facts.end(), [](const auto& f) { return f.starts_with("Some of it"); }),
              facts.end());
    // The count is of chosen items still waiting for the helper to be set up, so an enabled helper
    // gives 0 even though one item needs an administrator.
    EXPECT_EQ(S::helperCount(admin, context), 0u);
    EXPECT_EQ(S::leftoverRow(admin, admin.leftovers[0], context).detail,
              "Named after the app's ID \u00b7 Needs an administrator");
    // The same item where the helper can't tie it to the app: nothing here moves it, and the row says
    // so in this system's words, with nothing before them that would cut the line.
    auto unvouched = admin;
    // The copy keeps the item in chosen, which shows that being checked doesn't make a row
    // enabled.
    unvouched.helperCanVouch = false;
    const auto stays = S::leftoverRow(unvouched, unvouched.leftovers[0], context);
    EXPECT_FALSE(stays.enabled);
    EXPECT_EQ(stays.detail, "It stays where it is: it needs an administrator, and the helper can't vouch for it.");
    struct Case {
        bool hasHelper;
        Status status;
        std::size_t count;
    };
    // A missing helper gives 1 even with the status enabled, so its absence outweighs the status.
    // An unavailable helper gives 0, so no setup is offered for it.
    for (const auto& c : {Case{true, Status::notRegistered, 1}, Case{true, Status::waitingForApproval, 1},
                          Case{false, Status::enabled, 1}, Case{true, Status::unavailable, 0}}) {
        context.hasHelper = c.hasHelper;
        context.helper.status = c.status;
        EXPECT_EQ(S::helperCount(admin, context), c.count) << static_cast<int>(c.status);
    }
    context.helper.status = Status::notRegistered;
    // While setup runs the button keeps its title but is disabled, so it can't be pressed a second
    // time.
    context.helper.isSettingUp = true;
    auto section = S::helperSection(1, context);
    EXPECT_TRUE(section.text.starts_with("Moving 1 chosen item needs"));
    EXPECT_EQ(section.buttonTitle, "Set Up Helper\u2026");
    EXPECT_FALSE(section.buttonEnabled);
    // The setup flag is still on here, yet waiting for approval removes the button's title
    // altogether instead of only disabling it.
    context.helper.status = Status::waitingForApproval;
    EXPECT_FALSE(S::helperSection(2, context).buttonTitle) << "its settings have no target here";
    EXPECT_TRUE(S::helperSection(2, context).text.starts_with("Moving 2 chosen items"));
}

// Uses four leftovers by position: 0 is plain and chosen, 1 is closed, 2 has no sizes and 3 has a
// recorded problem. Changing their order would point the expectations at the wrong item.
TEST_F(UninstallSheetPresenterTest, LeftoverNotesAndAccessibleLabels) {
    UninstallSheetContext context;
    auto review =
        sheetInstalled({sheetLeftover("plain", LeftoverKind::caches), sheetLeftover("closed", LeftoverKind::container),
                        sheetLeftover("unsized", LeftoverKind::preferences, std::nullopt),
                        sheetLeftover("locked", LeftoverKind::caches)});
    // This item still carries its 1000 bytes, so the "not measured" texts show that the closed
    // flag wins over a size that is present.
    review.leftovers[1].isClosed = true;
    review.problems[review.leftovers[3].path] = CleanupProblem::locked;
    review.chosen.insert(review.leftovers[0].path);
    auto row = S::leftoverRow(review, review.leftovers[0], context);
    EXPECT_EQ(row.label, "Cache, plain, 1 KB");
    EXPECT_TRUE(row.isOn);
    EXPECT_TRUE(row.enabled);
    EXPECT_EQ(row.path, "~/.cache/plain");
    row = S::leftoverRow(review, review.leftovers[1], context);
    EXPECT_EQ(row.label, "Container, closed, not measured");
    EXPECT_EQ(row.value.text, "Not measured");
    EXPECT_FALSE(row.valueTooltip.empty());
    row = S::leftoverRow(review, review.leftovers[2], context);
    EXPECT_EQ(row.label, "Settings, unsized") << "no byte count without sizes";
    // Missing sizes give a dash and a label without a size, unlike a closed item, which says in
    // words that it wasn't measured.
    EXPECT_EQ(row.value.text, "\u2014");
    row = S::leftoverRow(review, review.leftovers[3], context);
    EXPECT_FALSE(row.enabled);
    // The problem is added after the evidence's reason, joined by a middle dot. Its title comes
    // from problemTitle, so rewording it there doesn't break this test.
    EXPECT_EQ(row.detail,
              "Named after the app's ID \u00b7 Left alone: " + std::string(problemTitle(CleanupProblem::locked)));
    // Without evidence the reason is empty and only a note shows.
    auto bare = sheetLeftover("bare", LeftoverKind::caches);
    // This item isn't among the review's leftovers; the row is made from the item passed in. With
    // neither a reason nor a note, the detail is empty and no separator is left over.
    bare.evidence.clear();
    EXPECT_EQ(S::leftoverRow(review, bare, context).detail, "");
    // The size mode changes sizes and labels.
    review.leftovers[0].sizes = NodeSizes{1000, 3000, 0};
    context.mode = node_model::SizeMode::logical;
    EXPECT_EQ(S::leftoverRow(review, review.leftovers[0], context).label, "Cache, plain, 3 KB");
    // Sections and the note when nothing else was found.
    const auto list = S::list(sheetInstalled(), context, {});
    ASSERT_TRUE(list.app);
    EXPECT_TRUE(list.sections.empty());
    EXPECT_EQ(list.nothingElse, "Nothing else of Editor was found in the data folders.");
    EXPECT_EQ(list.app->label, "Editor, 5 KB");
}

// Walks the row through three states: open, asked to quit, and still open after the wait. Each
// step adds to the same review and context.
TEST_F(UninstallSheetPresenterTest, TheOpenAppRowBeforeAndAfterTheWait) {
    auto review = sheetInstalled();
    UninstallSheetContext context;
    context.isOpen = true;
    auto row = S::openAppRow(review, context);
    EXPECT_EQ(row.title, "Editor is open");
    EXPECT_EQ(row.subtitle, "It has to quit before anything moves.");
    EXPECT_EQ(row.quitTitle, "Quit Editor");
    EXPECT_TRUE(row.quitEnabled);
    EXPECT_FALSE(row.showsForceQuit);
    // The request is stored in the review, while permission to force quit comes from the context.
    // The test sets that flag by hand instead of letting time pass.
    review.quitAskedAt = support::Date{100};
    row = S::openAppRow(review, context);
    EXPECT_EQ(row.quitTitle, "Quitting\u2026");
    EXPECT_FALSE(row.quitEnabled);
    context.canForceQuit = true;  // 10 s later, still running
    row = S::openAppRow(review, context);
    EXPECT_TRUE(row.showsForceQuit);
    // The ordinary quit button comes back beside the forced one although the earlier request is
    // still recorded, so the user can ask politely again.
    EXPECT_TRUE(row.quitEnabled);
    EXPECT_EQ(row.subtitle, "It hasn't quit. It may be asking you to save something; look for its window first.");
    EXPECT_TRUE(S::list(review, context, {}).openApp);
    context.isOpen = false;
    // The request and the force-quit flag are both still set, so the row's presence hangs on the
    // app being open and on nothing left from the wait.
    EXPECT_FALSE(S::list(review, context, {}).openApp);
}

// Conditions pile up in one context to show which status wins: authorizing beats an error, and an
// error beats the note to quit.
TEST_F(UninstallSheetPresenterTest, BarStatusOrderAndButtonsByPhase) {
    using B = UninstallBarState::Status;
    auto review = sheetInstalled();
    UninstallSheetContext context;
    context.isOpen = true;
    auto bar = S::bar(review, context);
    EXPECT_EQ(bar.status, B::quit);
    EXPECT_EQ(bar.statusText, "Quit Editor to continue.");
    EXPECT_FALSE(bar.moveEnabled);
    // The app is still open at this point, so the error has replaced the quit note and not merely
    // filled an empty bar.
    context.helper.authorizationError = "Refused.";
    EXPECT_EQ(S::bar(review, context).status, B::error);
    EXPECT_EQ(S::bar(review, context).statusText, "Refused.");
    // The error text is still set, yet a running authorization hides it.
    context.helper.isAuthorizing = true;
    EXPECT_EQ(S::bar(review, context).status, B::authorizing);
    // Clears the open app, the error and the authorization together, which leaves an idle bar that
    // can move.
    context = {};
    bar = S::bar(review, context);
    EXPECT_EQ(bar.status, B::none);
    EXPECT_TRUE(bar.moveEnabled);
    EXPECT_TRUE(bar.showsCancel);
    review.phase = UninstallReview::Phase::checking();
    context.isOpen = true;
    bar = S::bar(review, context);
    EXPECT_EQ(bar.status, B::none) << "no quit note while checking";
    EXPECT_FALSE(bar.moveEnabled);
    review.phase = UninstallReview::Phase::running();
    bar = S::bar(review, context);
    EXPECT_TRUE(bar.showsStop);
    EXPECT_FALSE(bar.showsCancel || bar.showsDone || bar.showsMove);
    cleanup::CleanupReport report;
    review.phase = UninstallReview::Phase::finished(report);
    EXPECT_FALSE(S::bar(review, context).showsPutBack) << "nothing moved";
    // A default item will do, because Put Back depends on the trashed list having an entry, not on
    // what the entry holds.
    report.trashed.push_back({});
    review.phase = UninstallReview::Phase::finished(report);
    context.isPuttingBack = true;
    bar = S::bar(review, context);
    EXPECT_TRUE(bar.showsPutBack);
    EXPECT_EQ(bar.putBackTitle, "Putting Back\u2026");
    EXPECT_FALSE(bar.putBackEnabled);
    EXPECT_TRUE(bar.showsDone);
    // An empty list still counts as a put back that has taken place, because the value is now set.
    // The button goes away even though the context still says that one is running.
    review.putBack = std::vector<cleanup::PutBack::Result>{};
    EXPECT_FALSE(S::bar(review, context).showsPutBack);
}

// Both path forms get the absolute path, so lists built from these items contain no "~" form.
cleanup::TrashedItem sheetTrashed(std::string path, std::uint64_t bytes = 1000) {
    cleanup::TrashedItem item;
    item.path = path;
    item.logicalPath = path;
    item.bytes = bytes;
    return item;
}

// Reuses one report while entries are added and the stop flag changes, so each block depends on
// the ones above it.
TEST_F(UninstallSheetPresenterTest, ResultTitlesKeptCountAndLists) {
    auto review = sheetInstalled({sheetLeftover("a", LeftoverKind::caches), sheetLeftover("b", LeftoverKind::caches)});
    cleanup::CleanupReport report;
    report.wasCancelled = true;
    auto result = S::result(review, report);
    EXPECT_EQ(result.title, "Nothing Was Moved") << "even when stopped";
    EXPECT_FALSE(result.trashLine);
    EXPECT_TRUE(result.moved.empty());
    EXPECT_EQ(result.keptLine, "Kept 2 items you didn't check.") << "the bundle is not counted";

    report.trashed = {sheetTrashed("/Applications/Editor.app", 5000)};
    cleanup::SkippedItem notReached;
    // An item skipped because the run was stopped is different from one left alone for a reason of
    // its own; it adds nothing to the left-alone list.
    notReached.problem = CleanupProblem::cancelled;
    report.skipped = {notReached};
    result = S::result(review, report);
    EXPECT_EQ(result.title, "Stopped After 1 Item");
    EXPECT_TRUE(result.leftAlone.empty()) << "what was not reached is not listed";
    ASSERT_EQ(result.moved.size(), 1u);
    EXPECT_EQ(result.moved[0].value, "5 KB");

    // With the stop flag off, the same single trashed item gets another title: its path is the
    // app's bundle, so the app is named instead of a count.
    report.wasCancelled = false;
    review.chosen.insert(review.leftovers[0].path);
    review.chosen.insert(review.leftovers[1].path);
    result = S::result(review, report);
    EXPECT_EQ(result.title, "Editor Is in the Trash");
    EXPECT_EQ(result.trashLine,
              "5 KB is in the Trash. Empty the Trash to free the space; until then, Put Back returns everything.");
    // With both leftovers chosen the kept count is 0, and the line is absent instead of saying
    // "Kept 0 items".
    EXPECT_FALSE(result.keptLine);

    auto gone = sheetRemoved({sheetLeftover("g", LeftoverKind::caches)}, true);
    // A subject without an app has no bundle to recognize, so the title counts the trashed
    // entries. The second path isn't among the review's leftovers, so the 2 comes from the report.
    report.trashed = {sheetTrashed("/home/u/.cache/g"), sheetTrashed("/home/u/.cache/h")};
    EXPECT_EQ(S::result(gone, report).title, "Moved 2 Items to the Trash");

    report.journalFailed = true;
    EXPECT_TRUE(S::result(gone, report).journalLine);
}

TEST_F(UninstallSheetPresenterTest, AFlatpaksSheetAndResult) {
    const std::string deploy = "/home/u/.local/share/flatpak/app/org.example.Player";
    // Nothing is flagged as a Flatpak here; the installation path and the application ID are all
    // that set this review apart from an ordinary one.
    auto review = sheetInstalled({sheetLeftover("player", LeftoverKind::caches)}, deploy);
    review.subject.app->bundleID = "org.example.Player";
    // The app inside the subject keeps the name "Editor", so "Player" in the expected texts shows
    // that they read the subject's own name.
    review.subject.name = "Player";
    const rules::PathContext places("/", "/home/u");
    UninstallSheetContext context;
    // The context stores only an address, so the places object has to outlive it.
    context.context = &places;
    // Its tool removes it: the sheet offers to uninstall it, names the command and says nothing of
    // the Trash while nothing goes there; a checked leftover does, with its own size.
    const std::string command = "flatpak uninstall --noninteractive --user org.example.Player";
    const std::string note = "Flatpak removes Player itself with \u201C" + command + "\u201D; that can't be put back.";
    // The app's 5000 bytes don't appear as a Trash total, because its own tool deletes it and
    // nothing goes to the Trash.
    EXPECT_EQ(factTexts(S::header(review, context)), std::vector<std::string>{note});
    EXPECT_EQ(S::bar(review, context).moveTitle, "Uninstall");
    EXPECT_TRUE(S::bar(review, context).moveEnabled);
    EXPECT_EQ(factTexts(S::header(review, {})).back(), "Flatpak removes Player itself; that can't be put back.")
        << "without the places the installation is not known";
    // The leftover does go to the Trash, so its 1000 bytes come first as 1 KB and the note about
    // Flatpak follows.
    review.chosen.insert(review.leftovers[0].path);
    EXPECT_EQ(
        factTexts(S::header(review, context)),
        (std::vector<std::string>{"1 KB goes to the Trash. You can put it back until you empty the Trash.", note}));
    EXPECT_EQ(S::bar(review, context).moveTitle, "Uninstall");
    // Without the app, what is checked goes to the Trash.
    review.chosen.erase(deploy);
    EXPECT_EQ(factTexts(S::header(review, context)),
              std::vector<std::string>{"1 KB goes to the Trash. You can put it back until you empty the Trash."});
    EXPECT_EQ(S::bar(review, context).moveTitle, "Move to Trash");
    // Back to the app alone, so the results below concern the command and not a leftover.
    review.chosen = {deploy};
    const auto removed = "Flatpak removed Player with \u201C" + command + "\u201D; that can't be put back.";
    cleanup::CleanupReport report;
    // An outcome without a problem means that the command ran to its end. It stands in the
    // report's commands and not among the trashed items, which is why the result has a note but no
    // Trash line.
    cleanup::CommandOutcome outcome;
    outcome.path = deploy;
    outcome.logicalPath = "~/.local/share/flatpak/app/org.example.Player";
    outcome.argv = {"flatpak", "uninstall", "--noninteractive", "--user", "org.example.Player"};
    outcome.title = "Player";
    report.commands = {outcome};
    auto result = S::result(review, report);
    EXPECT_EQ(result.title, "Player Was Uninstalled");
    EXPECT_EQ(result.flatpakNote, removed);
    EXPECT_FALSE(result.trashLine);
    ASSERT_EQ(result.commands.size(), 1u);
    EXPECT_EQ(result.commands[0].command, "flatpak uninstall --noninteractive --user org.example.Player");
    EXPECT_TRUE(result.leftAlone.empty());

    // A removal that did not run, or did not finish, leaves the app installed: the result says so
    // under what was left alone, with the reason, and never that Flatpak removed it; the title
    // counts only what went to the Trash.
    const struct {
        CleanupProblem problem;
        std::size_t moved;
        const char* title;
        const char* label;
    } cases[] = {
        {CleanupProblem::toolNotFound, 0, "Nothing Was Moved", "The tool isn't installed: 1 item"},
        {CleanupProblem::commandFailed, 0, "Nothing Was Moved", "The command didn't finish: 1 item"},
        {CleanupProblem::toolNotFound, 1, "Moved 1 Item to the Trash", "The tool isn't installed: 1 item"},
        {CleanupProblem::commandFailed, 2, "Moved 2 Items to the Trash", "The command didn't finish: 1 item"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The one outcome is reused with a problem set, which is enough to take it out of the
        // finished commands and put it under what was left alone.
        report.commands[0].problem = c.problem;
        // The report is shared by all the cases, so the list is emptied each time; otherwise the
        // last case would count 3 items instead of 2.
        report.trashed.clear();
        for (std::size_t i = 0; i < c.moved; ++i)
            report.trashed.push_back(sheetTrashed("/home/u/.var/app/org.example.Player/" + std::to_string(i)));
        result = S::result(review, report);
        EXPECT_EQ(result.title, c.title);
        EXPECT_EQ(result.flatpakNote, "Player is still installed: Flatpak didn't remove it.");
        EXPECT_TRUE(result.commands.empty());
        ASSERT_EQ(result.leftAlone.size(), 1u);
        EXPECT_EQ(result.leftAlone[0].label, c.label);
        EXPECT_EQ(result.leftAlone[0].detail, problemDetail(c.problem));
        // A failed command is listed by its command line, made from the arguments joined with
        // spaces, and not by the app's path.
        EXPECT_EQ(result.leftAlone[0].paths,
                  (std::vector<std::string>{"flatpak uninstall --noninteractive --user org.example.Player"}));
    }
}

// Runs the same report with different put-back outcomes, which decide what the title, the Trash
// line and the moved list still claim.
TEST_F(UninstallSheetPresenterTest, APutBackChangesWhatTheResultSaysIsInTheTrash) {
    auto review = sheetInstalled({sheetLeftover("a", LeftoverKind::caches)});
    review.chosen.insert(review.leftovers[0].path);
    cleanup::CleanupReport report;
    report.trashed = {sheetTrashed("/Applications/Editor.app", 5000), sheetTrashed("/home/u/.cache/a", 2000)};
    EXPECT_EQ(S::result(review, report).title, "Editor Is in the Trash");
    // Pairs a trashed item with its outcome, so the presenter can tell item by item what is still
    // in the Trash.
    auto back = [](const cleanup::TrashedItem& item, cleanup::PutBackOutcome outcome) {
        return cleanup::PutBack::Result{item, outcome, std::nullopt};
    };
    // Everything came back: nothing is said to be in the Trash any more.
    review.putBack = std::vector<cleanup::PutBack::Result>{back(report.trashed[0], cleanup::PutBackOutcome::restored),
                                                           back(report.trashed[1], cleanup::PutBackOutcome::restored)};
    auto result = S::result(review, report);
    EXPECT_EQ(result.title, "Everything Was Put Back");
    EXPECT_FALSE(result.trashLine);
    EXPECT_EQ(result.putBack->summary, "Put back 2 items of 2.");
    EXPECT_TRUE(result.moved.empty()) << "nothing is listed as moved to the Trash";
    // The app came back, its cache stayed in the Trash.
    (*review.putBack)[1].outcome = cleanup::PutBackOutcome::occupied;
    result = S::result(review, report);
    EXPECT_EQ(result.title, "Put Back 1 Item of 2");
    // Only the cache's 2000 bytes remain, so the line says 2 KB and not the 7 KB first moved. It
    // also drops the promise that Put Back returns everything, since that has already been tried.
    EXPECT_EQ(result.trashLine, "2 KB is still in the Trash. Empty the Trash to free the space.");
    ASSERT_EQ(result.moved.size(), 1u);
    EXPECT_EQ(result.moved[0].value, "2 KB");
}

// A catalog of a language with more plural forms than English: each sentence is one pattern of the
// page's context, so the translator gives every form and the order of its parts.
TEST_F(UninstallSheetPresenterTest, EachSentenceIsOnePatternOfTheCatalog) {
    // The keys are looked up by exact match, so each one has to equal the presenter's English
    // pattern character for character. Adjacent literals join into a single key, so the spaces at
    // their ends count.
    const std::map<std::string, std::string> polish = {
        {"Kept {0, plural, one {# item} other {# items}} you didn't check.",
         "Niezaznaczone zostały: {0, plural, one {# element} few {# elementy} many {# elementów} other {# elementu}}."},
        {"Moving {0, plural, one {# chosen item} other {# chosen items}} needs an administrator's permission. The "
         "helper is a small part of {1} that does it; the system will ask you to let {1} run in the background. "
         "Without it, those stay where they are and the rest still moves.",
         "{1} przenosi {0, plural, one {# element} few {# elementy} many {# elementów} other {# elementu}} z "
         "pomocnikiem."},
        {"Move {0}'s Files to the Trash?", "Przenieść pliki aplikacji {0} do kosza?"},
        {"Nothing Was Moved", "Nic nie przeniesiono"},
    };
    // The catalog captures its own copy of the map. It answers for one context only and returns
    // nullopt for any other context or unlisted sentence, meaning that there is no translation.
    support::installTranslations([polish](const char* context, const char* english) -> std::optional<std::string> {
        if (std::string_view(context) != "Applications") return std::nullopt;
        if (auto found = polish.find(english); found != polish.end()) return found->second;
        return std::nullopt;
    });
    // Has to be read before the default changes, since this is the locale put back at the end.
    const icu::Locale english = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("pl_PL"), status);
    // Leaves the given number of leftovers unchecked and passes an empty report, so one call
    // yields both the "nothing moved" title and a kept line with that count.
    auto kept = [](std::size_t count) {
        std::vector<Leftover> leftovers;
        for (std::size_t i = 0; i < count; ++i)
            leftovers.push_back(sheetLeftover(std::to_string(i), LeftoverKind::caches));
        return S::result(sheetInstalled(std::move(leftovers)), {});
    };
    auto filesOnly = sheetInstalled();
    filesOnly.chosen.clear();
    UninstallSheetContext context;
    // This name fills {1}. The Polish pattern puts it ahead of the count in {0}, which shows that
    // a translation may reorder the parts.
    context.appName = "Pardle";
    // The texts are produced while this array is being filled, so the Polish catalog and locale
    // must still be active here. The counts cover Polish plural forms: 1 is "one", 2 and 3 are
    // "few", 5 is "many", and 12 is "many" too despite ending in 2.
    const struct {
        std::string shown;
        const char* expected;
    } cases[] = {
        {kept(1).title, "Nic nie przeniesiono"},
        {kept(1).keptLine.value_or(""), "Niezaznaczone zostały: 1 element."},
        {kept(3).keptLine.value_or(""), "Niezaznaczone zostały: 3 elementy."},
        {kept(5).keptLine.value_or(""), "Niezaznaczone zostały: 5 elementów."},
        {S::helperSection(2, context).text, "Pardle przenosi 2 elementy z pomocnikiem."},
        {S::helperSection(12, context).text, "Pardle przenosi 12 elementów z pomocnikiem."},
        {S::header(filesOnly, context).title, "Przenieść pliki aplikacji Editor do kosza?"},
    };
    // Catalog and locale go back before the comparisons, which need only the finished strings, so
    // a mismatch can't leave Polish behind for later tests.
    support::installTranslations({});
    icu::Locale::setDefault(english, status);
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);
}

TEST_F(UninstallSheetPresenterTest, TheRunningViewBeforeAnyProgress) {
    const rules::PathContext context("/", "/home/u");
    auto running = S::running("Editor", std::nullopt, &context);
    EXPECT_EQ(running.title, "Uninstalling Editor\u2026");
    // With no progress the counts are 0 of 0. The bar then shows full, so the result isn't left to
    // a division by zero.
    EXPECT_EQ(running.fraction, 1.0);
    EXPECT_EQ(running.label, "0 of 0");
    EXPECT_EQ(running.valueLabel, "0 bytes moved to the Trash");
    EXPECT_FALSE(running.path);
    cleanup::CleanupProgress progress;
    progress.completed = 1;
    progress.total = 4;
    progress.currentPath = "/home/u/.cache/editor";
    running = S::running("Editor", progress, &context);
    // One of four is exactly 0.25 in binary floating point, so plain equality is enough here.
    EXPECT_EQ(running.fraction, 0.25);
    // The path context knows the home folder, so the absolute path is shortened to its "~" form.
    EXPECT_EQ(running.path, "~/.cache/editor");
}

}  // namespace
}  // namespace app
