/*
 * Checks how RemovedAppFinder splits what it finds on disk into leftovers of installed apps and a
 * list of removed apps. The finder tests work in a temporary root and home: they create files at
 * logical paths, build a LibraryIndex from that tree, and pass it to findRemovedApps with the
 * installed apps, the removal records and a callback that says whether an identifier is still
 * installed. Files have to exist before the index is built. The last two tests need no disk: one
 * covers how a library entry yields a bundle identifier, the other the JSON form of a removal
 * record.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app-evidence/tests/Fixtures.h"
#include "support/testing/TempFolder.h"
#include "uninstaller/RemovedApps.h"

namespace uninstaller {
namespace {

using app_evidence::AppIdentity;
using app_evidence::LeftoverKind;
using app_evidence::fixtures::app;
using support::json::Json;
namespace fixtures = app_evidence::fixtures;

// Shared set-up for the finder tests. The context is initialized from the folder, so the folder
// has to stay declared first: members are built in declaration order.
struct RemovedFixture {
    support::testing::TempFolder folder;
    rules::PathContext context{folder.file("root"), folder.file("home")};

    // Turns a logical path such as "~/Library/Caches/x" into the real one inside the temporary
    // tree. Expectations use the logical form, so they do not depend on where that tree lies.
    std::string real(const std::string& logical) const { return context.expand(logical); }
    void folderAt(const std::string& logical) const { std::filesystem::create_directories(real(logical)); }
    void fileAt(const std::string& logical) const { fixtures::writeFile(real(logical), ""); }
    // Builds a new finder over the fixture's places and the built-in denylist. Without an argument
    // there is no cask data, so only the index and the records can supply names and evidence.
    RemovedAppFinder finder(std::shared_ptr<const app_evidence::CaskData> casks = nullptr) const {
        return RemovedAppFinder(
            LeftoverFinder(UninstallPlaces(context, true), std::move(casks), rules::Denylist::builtIn()));
    }
    // Identity for an app that is no longer there: it gets a path under the temporary root, but no
    // bundle is created at that path.
    AppIdentity gone(const std::string& bundleID, const std::string& name) const {
        return app(real("/Applications/" + name + ".app"), bundleID, name);
    }
};

/// "id|name|R(ecorded) or U|logical paths".
std::vector<std::string> describe(const std::vector<RemovedApp>& apps) {
    // Flattens each removed app to one string, so a single vector comparison checks order,
    // identity, recorded state and leftovers together. Each path is followed by a space, which is
    // why the expected strings end in one.
    std::vector<std::string> out;
    for (const auto& removed : apps) {
        std::string line = removed.id + "|" + removed.name + "|" + (removed.isRecorded() ? "R" : "U") + "|";
        for (const auto& leftover : removed.leftovers) line += leftover.logicalPath + " ";
        out.push_back(line);
    }
    return out;
}

TEST(RemovedApps, NothingGivesNothing) {
    RemovedFixture f;
    // A default-constructed index stands for a library without entries, and the callback says that
    // nothing is installed.
    const auto result = f.finder().findRemovedApps({}, {}, LibraryIndex(), [](const std::string&) { return false; });
    EXPECT_TRUE(result.installedLeftovers.empty());
    EXPECT_TRUE(result.removedApps.empty());
}

// Puts the competing cases into one library, because records, installed apps and unrecorded
// candidates affect each other: an identifier claimed by one group must not show up again in
// another.
TEST(RemovedApps, RecordedThenUnrecorded) {
    RemovedFixture f;
    AppIdentity installed = app(f.real("/Applications/Inst.app"), "com.inst.app", "Inst");
    // The helper identifier belongs to the installed app. The record for COM.INST.APP.EMBEDDED
    // below differs from it only in case and must still count as installed.
    installed.helperBundleIDs = {"com.inst.app.embedded"};
    AppIdentity bare = app(f.real("/Applications/Bare.app"), "org.bare.app", "Bare");
    f.folderAt("~/Library/Caches/com.inst.app");
    // Recorded removals.
    f.folderAt("~/Library/Caches/com.gone.one");
    f.fileAt("~/Library/Preferences/com.gone.two.plist");
    f.folderAt("~/Library/Caches/com.gone.elsewhere");
    f.folderAt("~/Library/Containers/com.gone.none");  // nests with a record that has no leftovers
    // Unrecorded ones.
    f.folderAt("~/Library/Containers/org.zeta.tool");
    f.folderAt("~/Library/Caches/org.alpha.cache");  // preferences and caches alone tell nothing
    f.fileAt("~/Library/Preferences/org.alpha.cache.plist");
    // The next three folders form one app although their case differs and one carries an extra
    // ".agent". Unlike org.alpha.cache, this identifier also has a saved state, so it is listed,
    // and the spelling Net.Beta.App is the one shown.
    f.folderAt("~/Library/Caches/Net.Beta.App");
    f.folderAt("~/Library/Caches/net.beta.app.agent");
    f.folderAt("~/Library/Saved Application State/net.beta.app.savedState");
    // Shared containers, here with a "group." prefix and below with a ten-character team prefix,
    // do not identify a single app, so neither appears in the expected list.
    f.folderAt("~/Library/Group Containers/group.net.gamma.shared");
    f.folderAt("~/Library/Containers/ABCDE12345.net.delta.shared");
    f.folderAt("~/Library/Containers/com.inst.other");  // an installed app's developer
    f.folderAt("~/Library/Containers/org.omega.x");     // installed somewhere else
    f.folderAt("~/Library/Containers/com.apple.thing");
    // The job's program path does not exist, which gives this leftover a second piece of evidence
    // besides the absent app.
    fixtures::writePlist(f.real("~/Library/LaunchAgents/org.eta.daemon.plist"),
                         Json{{"Label", "org.eta.daemon"}, {"Program", "/opt/eta/missing"}});
    // Only a cache exists for this identifier, which would not be enough alone. It is listed
    // because the cask data names both the identifier and the path.
    f.folderAt("~/Library/Caches/io.cask.thing");
    auto casks =
        app_evidence::CaskData::decode(R"({"casks":[{"token":"thing","name":"Cask Thing","bundleIds":["io.cask.thing"],
        "leftovers":["~/Library/Caches/io.cask.thing"]}]})");
    ASSERT_TRUE(casks);

    // Seven records, of which two survive. The later removal wins for com.gone.one (100 over 50),
    // the first wins a tie for com.gone.two, and the other three drop out: one has no leftovers,
    // one is embedded in an installed app, and one is reported as installed by the callback.
    const std::vector<RemovedAppRecord> records{
        {f.gone("com.gone.one", "One"), support::Date{100}, true},
        {f.gone("com.gone.two", "Two"), support::Date{200}, false},
        {f.gone("Com.Gone.One", "One Old"), support::Date{50}, true},     // an earlier removal of the same app
        {f.gone("COM.GONE.TWO", "Two Again"), support::Date{200}, true},  // same date: the first stays
        {f.gone("com.gone.none.sub", "None"), support::Date{300}, true},
        {f.gone("COM.INST.APP.EMBEDDED", "Embedded"), support::Date{400}, true},
        {f.gone("com.gone.elsewhere", "Elsewhere"), support::Date{500}, true},
    };
    std::vector<std::string> asked;
    // Notes every identifier it is asked about, so the test can check the questions as well as the
    // answers.
    const auto isInstalled = [&](const std::string& id) {
        asked.push_back(id);
        return id == "com.gone.elsewhere" || id == "org.omega.x";
    };
    const auto index = LibraryIndex::build(UninstallPlaces(f.context, true));
    const auto result = f.finder(std::make_shared<const app_evidence::CaskData>(std::move(*casks)))
                            .findRemovedApps({installed, bare}, records, index, isInstalled);

    // Recorded removals come first, newest first: Two (200) before One (100). The unrecorded apps
    // follow, and the cask entry shows the name from its cask, while the others have only their
    // identifier as a name.
    EXPECT_EQ(describe(result.removedApps),
              (std::vector<std::string>{
                  "com.gone.two|Two|R|~/Library/Preferences/com.gone.two.plist ",
                  "com.gone.one|One|R|~/Library/Caches/com.gone.one ",
                  "io.cask.thing|Cask Thing|U|~/Library/Caches/io.cask.thing ",
                  "Net.Beta.App|Net.Beta.App|U|~/Library/Caches/Net.Beta.App ~/Library/Caches/net.beta.app.agent "
                  "~/Library/Saved Application State/net.beta.app.savedState ",
                  "org.eta.daemon|org.eta.daemon|U|~/Library/LaunchAgents/org.eta.daemon.plist ",
                  "org.zeta.tool|org.zeta.tool|U|~/Library/Containers/org.zeta.tool ",
              }));
    // Records are asked about as recorded, unrecorded candidates lower-cased; an embedded bundle's
    // record is never asked about.
    for (const char* id : {"com.gone.one", "com.gone.two", "com.gone.elsewhere", "org.omega.x"})
        EXPECT_NE(std::find(asked.begin(), asked.end(), id), asked.end()) << id;
    EXPECT_EQ(std::find(asked.begin(), asked.end(), "COM.INST.APP.EMBEDDED"), asked.end());

    // Index 1 is com.gone.one. Date 100 and the name "One" show that the record from date 50
    // neither replaced nor altered the newer one.
    const auto& one = result.removedApps[1];
    ASSERT_TRUE(one.removedAt);
    EXPECT_EQ(*one.removedAt, support::Date{100});
    EXPECT_EQ(one.identity->name, "One");
    // Evidence is compared as an ordered vector, so the absent app has to come before the missing
    // program.
    const auto& daemon = result.removedApps[4].leftovers.at(0);
    EXPECT_EQ(daemon.evidence, (std::vector<Evidence>{Evidence::noAppWithID("org.eta.daemon"),
                                                      Evidence::missingProgram("org.eta.daemon")}));
    // Here the second reason is the cask's token, "thing", and not its display name.
    const auto& cask = result.removedApps[2].leftovers.at(0);
    EXPECT_EQ(cask.evidence,
              (std::vector<Evidence>{Evidence::noAppWithID("io.cask.thing"), Evidence::homebrew("thing")}));

    // Installed apps keep their leftovers by path; one without leftovers has no key.
    ASSERT_EQ(result.installedLeftovers.size(), 1u);
    // The map key is the app's real path, whereas the leftover inside carries its logical path.
    EXPECT_EQ(result.installedLeftovers.begin()->first, installed.path);
    EXPECT_EQ(result.installedLeftovers.begin()->second.at(0).logicalPath, "~/Library/Caches/com.inst.app");
}

// Covers the Flatpak layout, where an app's data lies in a folder under ~/.var/app named by its
// identifier. That folder identifies the app, and the matching ~/.config folder is then listed
// with it.
TEST(RemovedApps, ARemovedFlatpakAppIsFoundByItsContainer) {
    RemovedFixture f;
    f.folderAt("~/.var/app/org.example.Drawing/config");
    f.folderAt("~/.config/org.example.Drawing");
    f.folderAt("~/.cache/org.example.Notes");  // a cache alone tells nothing
    const AppIdentity other = app(f.real("~/.local/share/flatpak/app/org.other.Viewer"), "org.other.Viewer", "Viewer");
    const auto index = LibraryIndex::build(UninstallPlaces(f.context, true));
    const auto result = f.finder().findRemovedApps({other}, {}, index, [](const std::string&) { return false; });
    ASSERT_EQ(describe(result.removedApps),
              (std::vector<std::string>{"org.example.Drawing|org.example.Drawing|U|~/.config/org.example.Drawing "
                                        "~/.var/app/org.example.Drawing "}));
    // The container is second because the expected order puts ~/.config before ~/.var. The
    // leftover is the app's whole folder, although the test created a "config" folder inside it.
    EXPECT_EQ(result.removedApps[0].leftovers[1].kind, LeftoverKind::container);
    // Still there: nothing is listed.
    const auto stillThere =
        app(f.real("~/.local/share/flatpak/app/org.example.Drawing"), "org.example.Drawing", "Drawing");
    // Searches the same index again with the app among the installed ones. The callback still
    // answers false, so the list of installed apps alone has to be enough to leave it out.
    EXPECT_TRUE(f.finder()
                    .findRemovedApps({other, stillThere}, {}, index, [](const std::string&) { return false; })
                    .removedApps.empty());
}

// Tests the step that reads a bundle identifier from one library entry, without a finder or a
// disk.
TEST(RemovedApps, CandidateIdentifiers) {
    using app_evidence::LeftoverFolder;
    // Fills in just the folder, name and logical path. The container owner and launchd job stay
    // unset, so the name is all the function has to go on until a case below sets them.
    auto entry = [](const char* folder, LeftoverKind kind, const char* name) {
        LibraryIndex::Entry e;
        e.folder = LeftoverFolder{folder, kind};
        e.name = name;
        e.logicalPath = std::string(folder) + "/" + name;
        return e;
    };
    // The rules at their edges: ".plist" is removed from a preferences name, shared containers and
    // "group." names give nothing, and a name without a dot is no identifier. A team prefix is
    // exactly ten capitals or digits, so ABCDEFGHIJ is rejected, while ABCDEfGHIJ with its small
    // letter and the nine-character ABCDEFGHI are kept as parts of ordinary identifiers.
    const struct {
        LibraryIndex::Entry entry;
        std::optional<std::string> candidate;
    } cases[] = {
        {entry("~/Library/Preferences", LeftoverKind::preferences, "com.example.app.plist"), "com.example.app"},
        {entry("~/Library/Group Containers", LeftoverKind::groupContainer, "com.example.shared"), std::nullopt},
        {entry("~/Library/Caches", LeftoverKind::caches, "group.com.example.shared"), std::nullopt},
        {entry("~/Library/Caches", LeftoverKind::caches, "ABCDEFGHIJ.com.example.shared"), std::nullopt},  // a team's
        {entry("~/Library/Caches", LeftoverKind::caches, "ABCDEfGHIJ.com.example.shared"),
         "ABCDEfGHIJ.com.example.shared"},
        {entry("~/Library/Caches", LeftoverKind::caches, "ABCDEFGHI.com.example.shared"),
         "ABCDEFGHI.com.example.shared"},
        {entry("~/Library/Caches", LeftoverKind::caches, "plain"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RemovedAppFinder::candidateBundleID(c.entry), c.candidate) << c.entry.name;

    // The folder name says nothing here, so the recorded owner supplies the identifier, with its
    // case unchanged.
    auto owned = entry("~/Library/Containers", LeftoverKind::container, "0A1B2C");
    owned.containerOwner = "Com.Owner.App";
    EXPECT_EQ(RemovedAppFinder::candidateBundleID(owned), "Com.Owner.App");
    auto job = entry("~/Library/LaunchAgents", LeftoverKind::launchAgent, "com.file.name.plist");
    // With a job present but no label the result is empty, even though the file name looks like an
    // identifier.
    job.job = app_evidence::LaunchdJob{"agent", std::nullopt, std::nullopt, {}};
    EXPECT_EQ(RemovedAppFinder::candidateBundleID(job), std::nullopt);  // the label speaks, not the name
    job.job->label = "com.label.agent";
    EXPECT_EQ(RemovedAppFinder::candidateBundleID(job), "com.label.agent");
}

// Checks the stored form of a record: the exact text where it matters, the round trip, and which
// damage a reader tolerates.
TEST(RemovedApps, RecordJSON) {
    AppIdentity identity = app("/Applications/Foo.app", "com.example.foo", "Foo");
    const RemovedAppRecord record{identity, support::Date{123.5}, true};
    auto text = record.encode();
    ASSERT_TRUE(text);
    // Slashes are written escaped, as "\/", and the date below as a plain number that keeps its
    // fraction.
    EXPECT_NE(text->find(R"(\/Applications\/Foo.app)"), std::string::npos) << *text;
    EXPECT_NE(text->find(R"("removedAt":123.5)"), std::string::npos) << *text;
    EXPECT_EQ(RemovedAppRecord::decode(*text).value(), record);

    auto json = support::json::parse(*text).value();
    // An unknown key is ignored, so a record with additional fields can still be read. A missing
    // "wentToTrash" makes the whole record unreadable instead of falling back to a default.
    json["extra"] = 1;
    EXPECT_TRUE(RemovedAppRecord::decode(support::json::dump(json)));
    json.erase("wentToTrash");
    const std::string missing = support::json::dump(json);
    EXPECT_FALSE(RemovedAppRecord::decode(missing));
    // Unreadable entries are skipped one by one and do not fail the batch. Of the four inputs the
    // two good ones remain, and since they are the same text, this also shows that decodeAll does
    // not merge duplicates.
    EXPECT_EQ(RemovedAppRecord::decodeAll({*text, missing, "not json", *text}).size(), 2u);
}

}  // namespace
}  // namespace uninstaller
