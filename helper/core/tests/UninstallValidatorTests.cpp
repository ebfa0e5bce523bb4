/*
 * Tests which uninstall requests UninstallValidator lets through, and how LaunchdControl judges
 * the outcome of stopping a job. UninstallWorld lays out applications and leftover folders on
 * disk, and its validator() answers signature and package questions from fixture data. A test adds
 * files, sends a request to check(), and compares either the exact failure or the approved item
 * with its jobs. One test hands an approved item on to RootWorld's PrivilegedTrash after swapping
 * the file. The LaunchdControl tests put small shell scripts in place of launchctl.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "app-evidence/testing/FixtureCodeSignature.h"
#include "helper/core/UninstallValidator.h"
#include "helper/core/tests/RootFixture.h"

namespace {

using namespace helper::testing;
using app_evidence::AppIdentity;
using app_evidence::testing::FixtureCodeSignature;
using cleanup::CleanupProblem;
using helper::UninstallValidator;
using helper_protocol::HelperFailure;
using helper_protocol::UninstallMoveRequest;
using node_model::NodeKind;
using Job = UninstallValidator::Job;

// makeApp signs with this team and the requests name it, so the two agree unless a case changes
// one of them.
constexpr const char* team = "ABCDE12345";

// Values go in without XML escaping, so they must not contain "&" or "<". The map puts the keys
// out in sorted order.
std::string plist(const std::map<std::string, std::string>& strings) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    for (const auto& [key, value] : strings) text += "<key>" + key + "</key><string>" + value + "</string>";
    return text + "</dict></plist>\n";
}

/// A fixture system: "<root>/Applications/Example.app" (com.example.app, signed by the team, with a
/// bundled daemon and an Apple-labelled job), the system's leftover folders under "<root>/Library".
struct UninstallWorld {
    support::testing::TempFolder folder{"pardle-helper-uninstall"};
    std::string root;
    std::string app;
    FixtureCodeSignature signature;
    // Package identifiers by absolute path. An application and a leftover listed under the same
    // identifier are tied together by it.
    std::map<std::string, std::vector<std::string>> receipts;

    UninstallWorld() {
        root = folder.path();
        ::chmod(root.c_str(), 0755);
        app = root + "/Applications/Example.app";
        makeApp(app, "com.example.app", "Example", true);
        makeApp(root + "/Applications/Utilities/Tool.app", "com.example.tool", "Tool", true);
        makeApp(root + "/Applications/Tools/More/Deep.app", "com.example.deep", "Deep", true);
        makeApp(root + "/home/Applications/Mine.app", "com.example.mine", "Mine", true);
        makeApp(root + "/Applications/Unsigned.app", "com.example.unsigned", "Unsigned", false);
        fs::create_directories(app + "/Contents/Library/LaunchDaemons");
        // Both embedded jobs name a program inside the bundle and differ in their labels, so the
        // label alone decides that only the first belongs to the app. Neither program file exists;
        // the property lists are enough for these tests.
        writeFile(app + "/Contents/Library/LaunchDaemons/com.example.app.updater.plist",
                  plist({{"Label", "com.example.app.updater"}, {"Program", app + "/Contents/MacOS/Updater"}}));
        writeFile(app + "/Contents/Library/LaunchDaemons/com.apple.something.plist",
                  plist({{"Label", "com.apple.something"}, {"Program", app + "/Contents/MacOS/Other"}}));
        // The tests write leftovers straight into these folders, and writeFile doesn't create a
        // missing parent.
        for (const char* name : {"Application Support", "LaunchDaemons", "LaunchAgents", "Logs/DiagnosticReports",
                                 "Preferences", "PrivilegedHelperTools", "Caches"})
            fs::create_directories(root + "/Library/" + name);
    }

    // The executable's name is also the bundle's display name, so "Example" is a name that
    // leftovers can be matched against. Without signed_, no signature fixture is written at all.
    void makeApp(const std::string& path, const std::string& identifier, const std::string& executable, bool signed_) {
        fs::create_directories(path + "/Contents/MacOS");
        writeFile(path + "/Contents/Info.plist", plist({{"CFBundleIdentifier", identifier},
                                                        {"CFBundleExecutable", executable},
                                                        {"CFBundleName", executable}}));
        writeFile(path + "/Contents/MacOS/" + executable, "binary");
        if (signed_)
            FixtureCodeSignature::write(path, std::string("{\"teamID\": \"") + team +
                                                  "\", \"certificates\": [\"Developer ID Application: Example (" +
                                                  team + ")\"], \"valid\": true, \"developerID\": true}");
    }

    UninstallValidator validator(std::optional<std::string> own = std::nullopt) const {
        UninstallValidator::Parts parts;
        // The context is rooted at the temporary folder, so "<root>/Applications" plays the part
        // of /Applications and nothing of the real system is consulted for it.
        parts.context = rules::PathContext(root, root + "/home");
        parts.ownAppIdentifier = std::move(own);
        // The three signature callbacks keep this pointer, so the world has to outlive the
        // validator it made.
        const auto* sig = &signature;
        parts.readApp = [sig](const std::string& path) {
            app_evidence::IdentitySources sources;
            sources.codeSignature = sig;
            return AppIdentity::read(path, true, sources);
        };
        parts.isSigned = [sig](const std::string& path, const std::string& t) {
            return AppIdentity::isSignedByTeam(path, t, *sig);
        };
        parts.signingTeam = [sig](const std::string& path) { return AppIdentity::teamIdentifier(path, *sig); };
        // Taken by value: receipts added to the world after this call don't reach a validator
        // already made. A path without an entry gives an empty list.
        auto receiptsCopy = receipts;
        parts.packages = [receiptsCopy](const std::string& path) {
            auto found = receiptsCopy.find(path);
            return found == receiptsCopy.end() ? std::vector<std::string>{} : found->second;
        };
        return UninstallValidator(std::move(parts));
    }

    // The path varies, while the application, its identifier and the team are those of
    // Example.app. The default kind is a file, so a folder needs its kind spelled out.
    UninstallMoveRequest leftover(const std::string& relative, NodeKind kind = NodeKind::file) const {
        return UninstallMoveRequest{root + "/" + relative, kind, app, "com.example.app", std::string(team)};
    }
};

TEST(UninstallValidator, Labels) {
    struct Case {
        std::string label;
        bool valid;
    };
    // A label needs at least two pieces parted by dots, none of them empty, and no digit at the
    // start. The last two cases pin the length: 2 + 253 = 255 characters pass, 2 + 254 = 256
    // don't.
    for (const auto& c : std::vector<Case>{{"com.example.app", true},
                                           {"a.b", true},
                                           {"A_b-c.d9", true},
                                           {"nodot", false},
                                           {"1abc.def", false},
                                           {"a..b", false},
                                           {".a.b", false},
                                           {"a.b.", false},
                                           {"a.b c", false},
                                           {"", false},
                                           {"a." + std::string(253, 'b'), true},
                                           {"a." + std::string(254, 'b'), false}})
        EXPECT_EQ(UninstallValidator::isValidLabel(c.label), c.valid) << c.label;
}

TEST(UninstallValidator, RefusalsOfTheApplication) {
    UninstallWorld world;
    const std::string r = world.root;
    // The false is notAuthorized: these refusals come from the rules, not from a missing
    // authorization. protected_ marks what must not be moved, changed marks a request that doesn't
    // fit what is on disk.
    auto protectedBecause = [](std::string d) {
        return HelperFailure{CleanupProblem::protected_, false, std::move(d)};
    };
    auto changedBecause = [](std::string d) { return HelperFailure{CleanupProblem::changed, false, std::move(d)}; };
    const auto invalid = HelperFailure::invalidRequest("path or bundle ID");
    // The item's path and the application's path are the same, which makes this a request for the
    // application itself and not for a leftover.
    auto appRequest = [&](const std::string& app, const std::string& id,
                          std::optional<std::string> t = std::string(team), NodeKind kind = NodeKind::directory) {
        return UninstallMoveRequest{app, kind, app, id, t};
    };
    struct Case {
        const char* name;
        UninstallMoveRequest request;
        HelperFailure failure;
        // The identifier of the helper's own application, unset in the other cases. It is given as
        // "COM.Example.App" against a request for "com.example.app", so the comparison has to
        // ignore case.
        std::optional<std::string> own;
    };
    // Each request breaks one rule and is otherwise valid, so the failure shows which check
    // refused it. In the last case the bundle is a folder on disk and only the requested kind says
    // file.
    const std::vector<Case> cases{
        {"identifier without a dot", appRequest(world.app, "comexampleapp"), invalid, {}},
        {"identifier with a digit first", appRequest(world.app, "1com.example.app"), invalid, {}},
        {"identifier with an empty piece", appRequest(world.app, "com..example"), invalid, {}},
        {"identifier of 256 characters", appRequest(world.app, "a." + std::string(254, 'b')), invalid, {}},
        {"path with a trailing slash", appRequest(world.app + "/", "com.example.app"), invalid, {}},
        {"two levels below",
         appRequest(r + "/Applications/Tools/More/Deep.app", "com.example.deep"),
         protectedBecause("not an app in /Applications"),
         {}},
        {"in the home folder",
         appRequest(r + "/home/Applications/Mine.app", "com.example.mine"),
         protectedBecause("not an app in /Applications"),
         {}},
        {"another identifier", appRequest(world.app, "com.example.other"), changedBecause("that app isn't there"), {}},
        {"missing",
         appRequest(r + "/Applications/Gone.app", "com.example.gone"),
         changedBecause("that app isn't there"),
         {}},
        {"the helper's own", appRequest(world.app, "com.example.app"), protectedBecause("the helper's own app"),
         "COM.Example.App"},
        {"no team named",
         appRequest(world.app, "com.example.app", std::nullopt),
         protectedBecause("not signed by the named team"),
         {}},
        {"unsigned",
         appRequest(r + "/Applications/Unsigned.app", "com.example.unsigned"),
         protectedBecause("not signed by the named team"),
         {}},
        {"not a folder",
         appRequest(world.app, "com.example.app", std::string(team), NodeKind::file),
         changedBecause("not a folder"),
         {}},
    };
    for (const auto& c : cases) {
        auto result = world.validator(c.own).check(c.request);
        // ASSERT ends the test here on an unexpected success, because error() may only be read
        // from a failed result.
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.failure) << c.name;
    }
}

TEST(UninstallValidator, TheApplicationWithItsOwnJobs) {
    UninstallWorld world;
    auto checked = world.validator().check(
        UninstallMoveRequest{world.app, NodeKind::directory, world.app, "com.example.app", std::string(team)});
    ASSERT_TRUE(checked) << checked.error().detail.value_or("");
    // The rule ID of an application is made from its bundle identifier, not taken from the
    // catalog.
    EXPECT_EQ(checked->item.ruleID, "app:com.example.app");
    // The logical path leaves out the temporary root: "<root>/Applications/Example.app" becomes
    // "/Applications/Example.app".
    EXPECT_EQ(checked->item.target.logicalPath, "/Applications/Example.app");
    // The job under the app's identifier is stopped; the Apple-labelled one is not the app's.
    EXPECT_EQ(checked->jobs, (std::vector<Job>{{"com.example.app.updater", true}}));
    EXPECT_EQ(checked->item.identity, cleanup::FileIdentity::ofPath(world.app));
    // One folder below Applications is still accepted; Deep.app, two folders below, is refused in
    // the test above.
    auto utility = world.validator().check(
        UninstallMoveRequest{world.root + "/Applications/Utilities/Tool.app", NodeKind::directory,
                             world.root + "/Applications/Utilities/Tool.app", "com.example.tool", std::string(team)});
    EXPECT_TRUE(utility) << utility.error().detail.value_or("");
}

TEST(UninstallValidator, Leftovers) {
    UninstallWorld world;
    const std::string r = world.root;
    // Another product's daemon under the same developer prefix, and one of the app's running a program inside it.
    writeFile(r + "/Library/LaunchDaemons/com.example.updater.plist",
              plist({{"Label", "com.example.updater"}, {"Program", world.app + "/Contents/MacOS/Updater"}}));
    // Its label shares the prefix "com.example" with the updater's job above, but its program lies
    // outside the bundle. The pair shows that the program's path makes the first one the app's.
    writeFile(r + "/Library/LaunchDaemons/com.example.shared.plist",
              plist({{"Label", "com.example.shared"}, {"Program", "/usr/local/bin/shared-updater"}}));
    // No label can be read from this one, and it is refused with the same words as a label that
    // isn't the app's.
    writeFile(r + "/Library/LaunchDaemons/broken.plist", "not a property list");
    // The two reports differ only in the case of the first letter. "Example" matches the app's
    // name and "example" doesn't, so the test needs a file system that tells them apart.
    writeFile(r + "/Library/Logs/DiagnosticReports/Example-2026-01-01.ips", "report");
    writeFile(r + "/Library/Logs/DiagnosticReports/example-2026-01-01.ips", "report");
    // Refused for its com.apple prefix, although the name also contains "example".
    writeFile(r + "/Library/Preferences/com.apple.example.plist", "x");
    writeFile(r + "/Library/Preferences/com.example.app.plist", "x");
    writeFile(r + "/Library/Caches/unrelated", "x");
    fs::create_directories(r + "/Library/Application Support/Example/Sub");
    // "example" is the middle piece of com.example.app, so other products of the developer may use
    // the folder too. It differs from the app's name only in case.
    fs::create_directories(r + "/Library/Application Support/example");
    // Named exactly after the app's identifier, yet refused: it lies in the home's Library, not in
    // the system's.
    fs::create_directories(r + "/home/Library/Caches/com.example.app");
    // A helper tool signed by another team, and an unsigned one that a daemon of the app runs.
    fs::create_directories(r + "/Library/PrivilegedHelperTools/other.app/Contents");
    FixtureCodeSignature::write(r + "/Library/PrivilegedHelperTools/other.app", "{\"teamID\": \"ZZZZZ99999\"}");
    writeFile(r + "/Library/PrivilegedHelperTools/runner", "tool");
    // The label lies under the app's identifier, and Program leads from this job to the tool. The
    // tool's own case expects no jobs: moving it doesn't list the job that runs it.
    writeFile(r + "/Library/LaunchDaemons/com.example.app.runner.plist",
              plist({{"Label", "com.example.app.runner"}, {"Program", r + "/Library/PrivilegedHelperTools/runner"}}));
    writeFile(r + "/Library/Caches/pkg-item", "x");
    // Nothing in the name "pkg-item" points to the app; the shared package identifier is the only
    // tie. The file "unrelated" beside it has none and is refused.
    world.receipts[r + "/Library/Caches/pkg-item"] = {"com.example.pkg"};
    world.receipts[world.app] = {"com.example.pkg"};

    struct Case {
        const char* relative;
        NodeKind kind;
        // Unset means the request is accepted; only then are the jobs compared.
        std::optional<std::string> refusal;
        std::vector<Job> jobs;
    };
    // The first three cases are about place. An item has to lie directly in a leftover folder, so
    // a folder nested deeper and the DiagnosticReports folder itself are both refused.
    const std::vector<Case> cases{
        {"Library/Application Support/Example/Sub",
         NodeKind::directory,
         "not directly in a folder the helper moves leftovers from",
         {}},
        {"Library/Logs/DiagnosticReports",
         NodeKind::directory,
         "not directly in a folder the helper moves leftovers from",
         {}},
        {"home/Library/Caches/com.example.app",
         NodeKind::directory,
         "not directly in a folder the helper moves leftovers from",
         {}},
        {"Library/Preferences/com.apple.example.plist", NodeKind::file, "the system's", {}},
        {"Library/Application Support/example", NodeKind::directory, "the developer's shared folder", {}},
        {"Library/LaunchDaemons/com.example.updater.plist",
         NodeKind::file,
         std::nullopt,
         {{"com.example.updater", true}}},
        // Only the developer prefix is shared: another product's job, never moved nor stopped.
        {"Library/LaunchDaemons/com.example.shared.plist", NodeKind::file, "its label isn't the app's", {}},
        {"Library/LaunchDaemons/broken.plist", NodeKind::file, "its label isn't the app's", {}},
        {"Library/Logs/DiagnosticReports/Example-2026-01-01.ips", NodeKind::file, std::nullopt, {}},
        {"Library/Logs/DiagnosticReports/example-2026-01-01.ips",
         NodeKind::file,
         "no strong evidence ties it to the app",
         {}},
        {"Library/Preferences/com.example.app.plist", NodeKind::file, std::nullopt, {}},
        {"Library/PrivilegedHelperTools/other.app", NodeKind::directory, "another team signed it", {}},
        {"Library/PrivilegedHelperTools/runner", NodeKind::file, std::nullopt, {}},
        {"Library/Caches/pkg-item", NodeKind::file, std::nullopt, {}},
        {"Library/Caches/unrelated", NodeKind::file, "no strong evidence ties it to the app", {}},
    };
    for (const auto& c : cases) {
        auto result = world.validator().check(world.leftover(c.relative, c.kind));
        if (c.refusal) {
            ASSERT_FALSE(result) << c.relative;
            // The outer parentheses keep the macro from splitting its arguments at the commas
            // inside the braces.
            EXPECT_EQ(result.error(), (HelperFailure{CleanupProblem::protected_, false, *c.refusal})) << c.relative;
        } else {
            ASSERT_TRUE(result) << c.relative << ": " << result.error().detail.value_or("");
            EXPECT_EQ(result->jobs, c.jobs) << c.relative;
            // The object judged is the object the move must find.
            EXPECT_EQ(result->item.identity, cleanup::FileIdentity::ofPath(r + "/" + c.relative)) << c.relative;
        }
    }
}

TEST(UninstallValidator, ALeftoverSwappedAfterTheCheckIsNotMoved) {
    UninstallWorld world;
    // The validator and the mover come from separate worlds with separate roots, so the checked
    // item is all that links them.
    RootWorld trashWorld;
    const std::string path = world.root + "/Library/Preferences/com.example.app.plist";
    writeFile(path, "x");
    auto checked = world.validator().check(world.leftover("Library/Preferences/com.example.app.plist"));
    ASSERT_TRUE(checked) << checked.error().detail.value_or("");
    // Replaced by another object before the move.
    ::rename(path.c_str(), (path + ".old").c_str());
    // The first file lives on as ".old", so its inode stays taken and the replacement can't be
    // given the same one. The path is unchanged and the identity differs.
    writeFile(path + ".new", "y");
    ::rename((path + ".new").c_str(), path.c_str());
    auto moved = trashWorld.trash().moveChecked(checked->item);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), (HelperFailure{CleanupProblem::changed, false, "it isn't the one that was checked"}));
    // A refused move leaves the replacement where it was.
    EXPECT_TRUE(exists(path));
}

TEST(LaunchdControl, WithoutTheToolNothingIsStopped) {
    // A tool that can't be started gives false, so a job is not reported as stopped when nothing
    // ran.
    EXPECT_FALSE(helper::LaunchdControl::bootout("com.example.app.updater", true, 501, "/nonexistent/launchctl"));
    support::testing::TempFolder folder;
    const std::string tool = folder.file("launchctl");
    const std::string log = folder.file("argv");
    // Each run appends its arguments as one line, so the log shows both what was passed and how
    // often the script ran.
    writeFile(tool, "#!/bin/sh\necho \"$@\" >> " + log + "\n");
    ::chmod(tool.c_str(), 0755);
    EXPECT_TRUE(helper::LaunchdControl::bootout("com.example.app.updater", true, 501, tool));
    EXPECT_TRUE(helper::LaunchdControl::bootout("com.example.app.agent", false, 501, tool));
    // Apple's jobs and malformed labels are never stopped.
    EXPECT_FALSE(helper::LaunchdControl::bootout("com.apple.Finder", true, 501, tool));
    EXPECT_FALSE(helper::LaunchdControl::bootout("-x", true, 501, tool));
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The flag picks the domain: true gives "system/", false gives "gui/501/" with the user's id.
    // There are only two lines, because the two refused labels were turned away before the tool
    // was started.
    EXPECT_EQ(text, "bootout system/com.example.app.updater\nbootout gui/501/com.example.app.agent\n");
}

TEST(LaunchdControl, AJobNotLoadedCountsAsStopped) {
    support::testing::TempFolder folder;
    // Besides 0, only the statuses 3 and 113 count as stopped. The neighbours 112 and 114 show
    // that 113 is matched exactly and not as part of a range.
    const struct {
        int status;
        bool stopped;
    } cases[] = {{0, true}, {3, true}, {113, true}, {1, false}, {5, false}, {112, false}, {114, false}};
    for (const auto& c : cases) {
        const std::string tool = folder.file("launchctl-" + std::to_string(c.status));
        writeFile(tool, "#!/bin/sh\nexit " + std::to_string(c.status) + "\n");
        ::chmod(tool.c_str(), 0755);
        EXPECT_EQ(helper::LaunchdControl::bootout("com.example.app.agent", false, 501, tool), c.stopped) << c.status;
    }
    // Ended by a signal: not known to be stopped.
    const std::string killed = folder.file("launchctl-killed");
    // "$$" is the shell's own process ID, so the script kills itself and leaves no exit status to
    // judge.
    writeFile(killed, "#!/bin/sh\nkill -9 $$\n");
    ::chmod(killed.c_str(), 0755);
    EXPECT_FALSE(helper::LaunchdControl::bootout("com.example.app.agent", true, 501, killed));
}

}  // namespace
