// The uninstall review's queries and the uninstall wording, over tables of their edge cases.

#include <gtest/gtest.h>

#include <limits>

#include "app/applications/UninstallReview.h"
#include "app/applications/UninstallWording.h"
#include "app/core/CleanupWording.h"

namespace app {
namespace {

using app_evidence::AppIdentity;
using app_evidence::LeftoverKind;
using cleanup::CleanupProblem;
using uninstaller::Evidence;
using uninstaller::Leftover;
using Section = UninstallReview::Section;
using Block = UninstallReview::Block;

// The defaults describe an app the helper can vouch for: a bundle directly in /Applications, with
// a team. HelperVouchRule passes its own team to break that. The signer stays unset, which is why
// signerName() later answers "Not signed" for this identity although it has a team ID.
AppIdentity identity(std::string path = "/Applications/Editor.app", std::string bundleID = "com.acme.editor",
                     std::optional<std::string> team = "ABCDE12345") {
    AppIdentity app;
    app.path = std::move(path);
    app.bundleID = std::move(bundleID);
    app.name = "Editor";
    app.teamID = std::move(team);
    return app;
}

// The defaults make a strong match: evidence by bundle ID, nothing for an administrator to do and
// no measured size. A test overrides just the property it is about, so the cases differ in one
// thing at a time.
Leftover leftover(std::string logicalPath, LeftoverKind kind, Evidence evidence = Evidence::bundleID("x"),
                  bool needsAdministrator = false, std::optional<std::uint64_t> bytes = std::nullopt) {
    Leftover item;
    // The real path is worked out while logicalPath still holds its text, because the next
    // statement moves it away. "~/.cache/a" becomes "/home/u/.cache/a", and "/Library/x" stays as
    // it is. Reviews key their choices and problems by this real path.
    item.path = logicalPath.starts_with("~") ? "/home/u" + logicalPath.substr(1) : logicalPath;
    item.logicalPath = std::move(logicalPath);
    item.kind = kind;
    item.evidence = {std::move(evidence)};
    item.needsAdministrator = needsAdministrator;
    // Each size mode gets a different number, so that a sum over the wrong mode shows. 100 gives
    // 100 allocated, 50 logical and 25 for the third size. Without bytes the sizes stay absent,
    // which is not the same as zero when items are sorted.
    if (bytes) item.sizes = node_model::NodeSizes{*bytes, *bytes / 2, *bytes / 4};
    return item;
}

// The review is assembled by hand, so nothing is chosen until a test calls preselect() or fills
// chosen itself. The vouch is set directly and not derived from the identity, which lets a case
// switch it off for an app that would otherwise earn it.
UninstallReview installed(std::vector<Leftover> leftovers, bool vouch = true) {
    UninstallReview review;
    review.id = "r";
    auto app = identity();
    // The bundle's own 1000, 500 and 250 bytes are part of the sums that WhatMovesAndItsBytes
    // expects.
    review.subject = uninstaller::UninstallSubject::of(app, node_model::NodeSizes{1000, 500, 250});
    review.identity = app;
    review.helperCanVouch = vouch;
    review.leftovers = std::move(leftovers);
    return review;
}

TEST(UninstallReview, PreselectionByKindConfidenceAdministratorAndVouch) {
    struct Case {
        const char* what;
        Leftover item;
        bool vouch;
        // A problem found by an earlier check of the item. It goes into the review's problems and
        // not into the item, so a case can have a problem while its needsAdministrator flag is
        // false.
        std::optional<CleanupProblem> recorded;
        bool chosen;
    };
    // An item starts checked when its match is strong and its kind is one that can be made again,
    // such as caches, preferences or launch jobs. App data, containers, scripts and plug-ins stay
    // unchecked even on a strong match. An item that needs an administrator must also be a system
    // launch job named by its own label, with the helper vouching; the developer's folder and the
    // home item fail that even with the vouch.
    const Case cases[] = {
        {"a strong cache", leftover("~/.cache/com.acme.editor", LeftoverKind::caches), true, {}, true},
        {"a strong preference", leftover("~/.config/com.acme.editor", LeftoverKind::preferences), false, {}, true},
        {"a strong app (kept as specified)", leftover("~/x/Editor.app", LeftoverKind::app), true, {}, true},
        {"a medium cache",
         leftover("~/.cache/Editor", LeftoverKind::caches, Evidence::appName("Editor")),
         true,
         {},
         false},
        {"a weak cache",
         leftover("~/.cache/Edit", LeftoverKind::caches, Evidence::similarName("Edit")),
         true,
         {},
         false},
        {"strong app data", leftover("~/.local/share/com.acme.editor", LeftoverKind::appData), true, {}, false},
        {"a strong container", leftover("~/.var/app/com.acme.editor", LeftoverKind::container), true, {}, false},
        {"strong scripts", leftover("~/s/com.acme.editor", LeftoverKind::scripts), true, {}, false},
        {"a strong plug-in", leftover("/Library/Audio/Plug-Ins/HAL/E.driver", LeftoverKind::plugIn), true, {}, false},
        {"a system daemon, vouched",
         leftover("/Library/LaunchDaemons/com.acme.editor.plist", LeftoverKind::launchDaemon,
                  Evidence::launchdJob("com.acme.editor"), true),
         true,
         {},
         true},
        {"a system daemon, not vouched",
         leftover("/Library/LaunchDaemons/com.acme.editor.plist", LeftoverKind::launchDaemon,
                  Evidence::launchdJob("com.acme.editor"), true),
         false,
         {},
         false},
        {"a system folder named after the developer",
         leftover("/Library/Application Support/ACME", LeftoverKind::caches, Evidence::bundleID("x"), true),
         true,
         {},
         false},
        {"a home item that needs an administrator",
         leftover("~/.cache/com.acme.editor", LeftoverKind::caches, Evidence::bundleID("x"), true),
         true,
         {},
         false},
        {"a recorded administrator problem, vouched",
         leftover("/Library/LaunchDaemons/com.acme.editor.plist", LeftoverKind::launchDaemon), true,
         CleanupProblem::needsAdministrator, true},
        {"a locked cache", leftover("~/.cache/com.acme.editor", LeftoverKind::caches), true, CleanupProblem::locked,
         false},
    };
    for (const auto& c : cases) {
        auto review = installed({c.item}, c.vouch);
        // The problem has to be in place before preselect() runs, since the choice depends on it:
        // a locked cache would otherwise start checked like the first case.
        if (c.recorded) review.problems[c.item.path] = *c.recorded;
        review.preselect();
        EXPECT_EQ(review.chosen.count(c.item.path) == 1, c.chosen) << c.what;
        // The bundle itself starts checked in each case, whatever happens to the leftover and with
        // or without the vouch, because here it belongs to the current user.
        EXPECT_TRUE(review.chosen.count(review.subject.app->path)) << c.what;
        // What the preselection leaves out for a block can never be chosen by hand either.
        if (review.block(c.item)) {
            // The rule runs one way. A blocked item must be unchecked, but an unchecked item need
            // not be blocked: a container starts unchecked and can still be chosen by hand.
            EXPECT_FALSE(c.chosen) << c.what;
        }
    }
}

TEST(UninstallReview, BlocksAndAdministratorPaths) {
    auto daemon = leftover("/Library/LaunchDaemons/com.acme.editor.plist", LeftoverKind::launchDaemon,
                           Evidence::launchdJob("com.acme.editor"), true, 100);
    // This folder is named after the developer and not after the app's ID, so other apps of the
    // same developer may share it. The vouch does not open it, unlike the daemon above.
    auto developer =
        leftover("/Library/Application Support/acme", LeftoverKind::appData, Evidence::bundleID("x"), true, 50);
    auto cache = leftover("~/.cache/com.acme.editor", LeftoverKind::caches, Evidence::bundleID("x"), false, 10);
    auto review = installed({daemon, developer, cache});
    review.problems[cache.path] = CleanupProblem::inUse;
    EXPECT_EQ(review.block(daemon), std::nullopt);
    EXPECT_EQ(review.block(developer), Block::systemItem());
    EXPECT_EQ(review.block(cache), Block::recorded(CleanupProblem::inUse));
    // The choices are forced in, blocked items included, so that chosenNeedingAdministrator() has
    // to filter them itself. The developer's folder drops out because it is blocked, the cache
    // because it needs no administrator, and the bundle because the user owns it.
    review.chosen = {daemon.path, developer.path, cache.path, review.subject.app->path};
    EXPECT_EQ(review.chosenNeedingAdministrator(), std::vector<std::string>{daemon.path});

    // The bundle owned by another user needs an administrator; without the vouch it is a system item.
    review.subject.app->isOwnedByAnotherUser = true;
    // Changing the owner alone turns the bundle into administrator work, and its path then follows
    // the leftovers in the list.
    EXPECT_TRUE(review.appNeedsAdministrator());
    EXPECT_EQ(review.chosenNeedingAdministrator(), (std::vector<std::string>{daemon.path, review.subject.app->path}));
    review.helperCanVouch = false;
    EXPECT_EQ(review.appBlock(), Block::systemItem());
    // Passing true does not override the block: a bundle that cannot be chosen does not move.
    EXPECT_FALSE(review.appWillMove(true));

    // A removed application's review never moves a bundle.
    UninstallReview removed;
    // The subject has a bundle ID but no app, which is how a review of an already removed
    // application looks. The bundle queries must answer for that state without reading an app that
    // is not there.
    removed.subject.bundleID = "com.acme.editor";
    removed.leftovers = {cache};
    removed.chosen = {cache.path};
    EXPECT_EQ(removed.appBlock(), std::nullopt);
    EXPECT_FALSE(removed.appWillMove(true));
    EXPECT_FALSE(removed.appNeedsAdministrator());
}

TEST(UninstallReview, HelperVouchRule) {
    struct Case {
        std::string logicalPath;
        std::optional<std::string> team;
        bool protectedBySystem;
        bool vouches;
    };
    // The helper vouches for a bundle that sits directly in /Applications or in its Utilities
    // folder, has a team and is not protected by the system. One folder deeper, or in the user's
    // own Applications folder, is enough to refuse.
    const Case cases[] = {
        {"/Applications/A.app", "ABCDE12345", false, true},
        {"/Applications/Utilities/A.app", "ABCDE12345", false, true},
        {"/Applications/x/y/A.app", "ABCDE12345", false, false},
        {"~/Applications/A.app", "ABCDE12345", false, false},
        {"/Applications/A.app", std::nullopt, false, false},
        {"/Applications/A.app", "ABCDE12345", true, false},
    };
    for (const auto& c : cases) {
        // The identity's own path is "/x" in each case, so the answers can come just from the
        // logical path passed beside it.
        auto app = identity("/x", "com.acme.a", c.team);
        app.isProtectedByMacOS = c.protectedBySystem;
        EXPECT_EQ(UninstallReview::canHelperVouch(app, c.logicalPath), c.vouches) << c.logicalPath;
    }
    EXPECT_FALSE(UninstallReview::canHelperVouch(std::nullopt, "/Applications/A.app"));
}

TEST(UninstallReview, WhatMovesAndItsBytes) {
    auto daemon = leftover("/Library/LaunchDaemons/com.acme.editor.plist", LeftoverKind::launchDaemon,
                           Evidence::launchdJob("com.acme.editor"), true, 100);
    auto cache = leftover("~/.cache/com.acme.editor", LeftoverKind::caches, Evidence::bundleID("x"), false, 10);
    auto unsized = leftover("~/.config/com.acme.editor", LeftoverKind::preferences);
    auto review = installed({daemon, cache, unsized});
    // All three leftovers and the bundle start checked here: the daemon through the vouch, the
    // other two as strong matches.
    review.preselect();
    using node_model::SizeMode;
    // Without the helper only what this user can move counts.
    EXPECT_EQ(review.movableLeftovers(false).size(), 2u);
    // The cache gives 10 and the bundle 1000. The preferences item moves too but has no size, so
    // it adds nothing; the daemon's 100 is left out until the helper is available.
    EXPECT_EQ(review.bytesToMove(SizeMode::allocated, false), 10u + 1000u);
    EXPECT_EQ(review.chosenLeftOutForAdministrator(false), std::vector<std::string>{daemon.path});
    EXPECT_TRUE(review.chosenLeftOutForAdministrator(true).empty());
    EXPECT_EQ(review.bytesToMove(SizeMode::allocated, true), 100u + 10u + 1000u);
    EXPECT_EQ(review.bytesToMove(SizeMode::logical, true), 50u + 5u + 500u);

    // Sums hold at the largest count.
    review.leftovers[1].sizes = node_model::NodeSizes{std::numeric_limits<std::uint64_t>::max(), 0, 0};
    // The sum stops at the largest value. Plain unsigned addition of the daemon's 100 and the
    // bundle's 1000 would wrap round to 1099 and show a tiny amount for a huge one.
    EXPECT_EQ(review.bytesToMove(SizeMode::allocated, true), std::numeric_limits<std::uint64_t>::max());

    // Unchosen own work is kept and listed.
    auto data = leftover("~/.local/share/com.acme.editor", LeftoverKind::appData);
    // Added after preselect(), so it is not in chosen. keptOwnWork() returns it because of its
    // kind.
    review.leftovers.push_back(data);
    EXPECT_EQ(review.keptOwnWork().size(), 1u);
    EXPECT_EQ(review.keptOwnWork()[0].path, data.path);
}

TEST(UninstallReview, SectionsGroupAndOrder) {
    auto small = leftover("~/.cache/a", LeftoverKind::caches, Evidence::bundleID("x"), false, 5);
    auto large = leftover("~/.cache/b", LeftoverKind::logs, Evidence::bundleID("x"), false, 50);
    auto medium = leftover("~/.cache/c", LeftoverKind::caches, Evidence::appName("E"), false, 500);
    auto unsized = leftover("~/.cache/d", LeftoverKind::crashReports);
    auto weak = leftover("~/.config/e", LeftoverKind::preferences, Evidence::similarName("E"));
    auto agent = leftover("~/.config/systemd/user/e.service", LeftoverKind::launchAgent);
    // The input order is deliberately not the expected one, so that both the grouping and the
    // sorting have to do their work.
    auto review = installed({small, medium, unsized, large, weak, agent});
    auto sections = review.sections(node_model::SizeMode::allocated);
    // Six items fall into three sections, and sections without items are left out. The weak
    // preference goes under similar names and not under settings: low confidence decides before
    // the kind does.
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].first, Section::background);
    EXPECT_EQ(sections[1].first, Section::caches);
    EXPECT_EQ(sections[2].first, Section::similar);
    std::vector<std::string> order;
    for (const auto& item : sections[1].second) order.push_back(item.path);
    // Confidence comes first, then size from large to small, then items without a size. So the
    // 500-byte item matched by name comes after the strong ones of 50, 5 and unknown size.
    EXPECT_EQ(order, (std::vector<std::string>{large.path, small.path, unsized.path, medium.path}));

    const std::pair<LeftoverKind, Section> kinds[] = {
        {LeftoverKind::helperTool, Section::background}, {LeftoverKind::savedState, Section::settings},
        {LeftoverKind::webData, Section::webData},       {LeftoverKind::plugIn, Section::plugIns},
        {LeftoverKind::groupContainer, Section::data},   {LeftoverKind::app, Section::elsewhere},
        {LeftoverKind::other, Section::elsewhere},
    };
    // The default evidence is strong, so here the kind alone decides the section.
    for (auto [kind, section] : kinds) EXPECT_EQ(UninstallReview::sectionOf(leftover("~/x", kind)), section);
    EXPECT_EQ(UninstallReview::sectionFromRaw(7), Section::similar);
    // The raw values run from 0 to 7. A number outside that range gives no section instead of a
    // wrong one, on both sides.
    EXPECT_EQ(UninstallReview::sectionFromRaw(8), std::nullopt);
    EXPECT_EQ(UninstallReview::sectionFromRaw(-1), std::nullopt);
}

TEST(UninstallReview, AdministratorFactsFallBack) {
    auto review = installed({});
    EXPECT_EQ(review.administratorFacts(),
              (UninstallReview::AdministratorFacts{"/Applications/Editor.app", "com.acme.editor", "ABCDE12345"}));
    review.subject.app.reset();
    // The identity gets a path of its own to show which source is used: with the app gone, the
    // identity is asked before what the subject still knows.
    review.identity->path = "/Applications/Old.app";
    EXPECT_EQ(review.administratorFacts().appPath, "/Applications/Old.app");
    review.identity.reset();
    // With neither app nor identity, the path and the ID still come from the subject. The team has
    // no other source and becomes empty.
    EXPECT_EQ(review.administratorFacts(),
              (UninstallReview::AdministratorFacts{"/Applications/Editor.app", "com.acme.editor", std::nullopt}));
}

TEST(UninstallWording, ReasonTakesTheFirstOfTheHighestConfidence) {
    struct Case {
        std::vector<Evidence> evidence;
        std::string reason;
    };
    // In the first row two weaker matches come before the bundle ID and are passed over, while the
    // helper ID after it is as strong and loses by its position. No evidence gives an empty
    // reason, not a general phrase.
    const Case cases[] = {
        {{Evidence::similarName("e"), Evidence::appName("E"), Evidence::bundleID("x"), Evidence::helperID("h")},
         "Named after the app's ID"},
        {{Evidence::homebrewBroadly("editor"), Evidence::noAppWithID("com.acme.e")},
         "Homebrew lists it for this app (editor), but it may be another app's too"},
        {{Evidence::noAppWithID("com.acme.e")}, "No app on this computer has the ID com.acme.e"},
        {{Evidence::containerRecord("com.acme.e")}, "The system records it as the container of com.acme.e"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        Leftover item;
        item.evidence = c.evidence;
        EXPECT_EQ(leftoverReason(item), c.reason);
    }
    // A menu entry starts nothing by itself: it is not called a background item.
    Leftover entry;
    // The path of a desktop entry changes the wording, although the evidence is of the same type
    // as for a launch job.
    entry.logicalPath = "~/.local/share/applications/appimagekit_1-Tool.desktop";
    entry.evidence = {Evidence::launchdJob("appimagekit_1-Tool")};
    EXPECT_EQ(leftoverReason(entry), "A menu entry that opens the app");
    entry.evidence = {Evidence::missingProgram("appimagekit_1-Tool")};
    EXPECT_EQ(leftoverReason(entry), "A menu entry whose program is gone");
}

TEST(UninstallWording, SectionsKindsAndSigners) {
    // Walking all sections makes a newly added one fail here until it has a title. Caches is the
    // one section without a note, and a new section is expected to have one.
    for (auto section : UninstallReview::allSections) {
        EXPECT_FALSE(sectionTitle(section).empty());
        EXPECT_EQ(sectionNote(section).has_value(), section != Section::caches);
        EXPECT_EQ(sectionMayHoldOwnWork(section), section == Section::data || section == Section::elsewhere);
    }
    for (auto kind : app_evidence::allLeftoverKinds) EXPECT_FALSE(leftoverKindName(kind).empty());
    EXPECT_EQ(leftoverTitle("/opt/Editor.app"), "App");
    EXPECT_EQ(leftoverTitle("/opt/notes.txt"), "Other File");
    // The place decides before the ending: a folder named like an app inside ~/.cache is a cache,
    // while the same name in /opt is an app.
    EXPECT_EQ(leftoverTitle("~/.cache/Editor.app"), "Cache");

    auto app = identity();
    EXPECT_EQ(signerName(app), "Not signed");
    app.signer = AppIdentity::Signer::developer("Acme, Inc.");
    EXPECT_EQ(signerName(app), "Acme, Inc.");
    app.signer = AppIdentity::Signer::appStore();
    EXPECT_EQ(signerName(app), "The App Store");
    app.signer = AppIdentity::Signer::apple();
    EXPECT_EQ(signerName(app), "Apple");
}

}  // namespace
}  // namespace app
