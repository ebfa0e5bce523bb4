/*
 * Runs LeftoverFinder on a small made-up system inside a temporary folder and checks which items
 * it gives to an app, and on what evidence. The fixture writes files under logical paths; its find
 * method then builds a fresh index from disk and passes the entries and jobs to the finder, so
 * files must exist before that call. Cask data and receipts add further candidates beside the
 * index. The last test needs no disk, as it calls the static name checks directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app-evidence/PropertyList.h"
#include "app-evidence/tests/Fixtures.h"
#include "support/testing/TempFolder.h"
#include "uninstaller/LeftoverFinder.h"

namespace uninstaller {
namespace {

using app_evidence::AppIdentity;
using app_evidence::LeftoverKind;
using app_evidence::fixtures::app;
using support::json::Json;
namespace fixtures = app_evidence::fixtures;

// If the text does not decode, the failure is recorded and an empty CaskData is returned, so the
// test runs on instead of reading a result that is not there.
std::shared_ptr<const app_evidence::CaskData> casksOf(const std::string& text) {
    auto data = app_evidence::CaskData::decode(text);
    EXPECT_TRUE(data) << (data ? "" : data.error().message);
    return std::make_shared<const app_evidence::CaskData>(data ? std::move(*data) : app_evidence::CaskData());
}

/// "logical path=evidence(value)+evidence(value)" per leftover, in order.
std::vector<std::string> describe(const std::vector<Leftover>& leftovers) {
    std::vector<std::string> out;
    for (const auto& leftover : leftovers) {
        std::string line = leftover.logicalPath + "=";
        for (std::size_t i = 0; i < leftover.evidence.size(); ++i)
            line += (i ? "+" : "") + std::string(toString(leftover.evidence[i].kind)) + "(" +
                    leftover.evidence[i].value + ")";
        out.push_back(std::move(line));
    }
    return out;
}

/// A fixture system: a root and a home inside one temporary folder.
struct Fixture {
    // Must stay the first member: root and home are computed from it and context from those two,
    // in order of declaration. Being first, it is also destroyed last.
    support::testing::TempFolder folder;
    std::string root = folder.file("root");
    std::string home = folder.file("home");
    rules::PathContext context{root, home};

    // The folders are made on disk only here, after the members hold their paths; the tests then
    // add files below them.
    Fixture() {
        std::filesystem::create_directories(root);
        std::filesystem::create_directories(home);
    }
    // Turns a logical path into a real one within the fixture: "~/x" lies under home and "/x"
    // under root, so even "/usr/local/bin" stays inside the temporary folder.
    std::string real(const std::string& logical) const { return context.expand(logical); }
    void folderAt(const std::string& logical) const { std::filesystem::create_directories(real(logical)); }
    void fileAt(const std::string& logical, const std::string& text = "") const {
        fixtures::writeFile(real(logical), text);
    }
    void jobAt(const std::string& logical, const std::string& label, const std::string& program) const {
        fixtures::writePlist(real(logical), Json{{"Label", label}, {"Program", program}});
    }
    // The flag stands for full disk access. With true, containers count as readable; the test of
    // the leftover fields passes false to see them closed.
    UninstallPlaces places() const { return UninstallPlaces(context, true); }
    LeftoverFinder finder(std::shared_ptr<const app_evidence::CaskData> casks = nullptr,
                          app_evidence::PackageReceipts receipts = app_evidence::PackageReceipts()) const {
        return LeftoverFinder(places(), std::move(casks), rules::Denylist::builtIn(), std::move(receipts));
    }
    // The index is rebuilt on each call, so it shows the disk as it is now. Entries and jobs come
    // from the same index, which lives until the finder returns.
    std::vector<Leftover> find(const LeftoverFinder& finder, const AppIdentity& subject,
                               const std::vector<AppIdentity>& apps) const {
        const auto index = LibraryIndex::build(places());
        return finder.findLeftovers(subject, apps, index.entries(), index.jobsByProgram());
    }
};

TEST(LeftoverFinder, OwnersAmongSeveralApps) {
    Fixture f;
    const AppIdentity example = app(f.real("/Applications/Example.app"), "com.example.app", "Example");
    const AppIdentity copy = app(f.real("/Applications/Old/Example.app"), "com.example.app", "Example");
    const AppIdentity tool = app(f.real("/Applications/Tool.app"), "org.tool.b", "Tool");
    const AppIdentity editor = app(f.real("/Applications/Editor.app"), "com.maker.editor", "Maker");
    const AppIdentity viewer = app(f.real("/Applications/Viewer.app"), "com.maker.viewer", "Viewer");
    f.fileAt("~/Library/Preferences/com.example.app.plist");
    f.folderAt("~/Library/Caches/com.example.app");
    // Named after the example app, but started from inside the tool: the job's claim is the stronger.
    f.jobAt("~/Library/LaunchAgents/com.example.app.sync.plist", "org.tool.b.sync",
            f.real("/Applications/Tool.app/Contents/MacOS/sync"));
    f.folderAt("~/Library/Caches/maker");  // the developer component, and the editor's name
    f.folderAt("~/Library/Caches/Example");

    // The disk stays the same for the whole table; only the subject and the installed apps change.
    // The sync job shows the effect: with the tool present it goes to the tool and is missing from
    // the example app's list, and without the tool it falls to the example app by its file name.
    // In the last row the subject is not in the list, yet it ties with its twin and gets nothing.
    const struct {
        const char* scenario;
        AppIdentity subject;
        std::vector<AppIdentity> apps;
        std::vector<std::string> expected;
    } cases[] = {
        {"two copies of one app share everything they both claim", example, {example, copy, tool}, {}},
        {"a job started from the tool goes to the tool, whatever its file is named",
         tool,
         {example, tool},
         {"~/Library/LaunchAgents/com.example.app.sync.plist=launchdJob(org.tool.b.sync)"}},
        {"alone, the app gets its items",
         example,
         {example, tool},
         {"~/Library/Caches/com.example.app=bundleID(com.example.app)", "~/Library/Caches/Example=appName(Example)",
          "~/Library/Preferences/com.example.app.plist=bundleID(com.example.app)"}},
        {"without the tool, the job's file is the app's by its name",
         example,
         {example},
         {"~/Library/Caches/com.example.app=bundleID(com.example.app)", "~/Library/Caches/Example=appName(Example)",
          "~/Library/LaunchAgents/com.example.app.sync.plist=bundleID(com.example.app)",
          "~/Library/Preferences/com.example.app.plist=bundleID(com.example.app)"}},
        {"a developer-named cache folder with two of its apps installed is nobody's", editor, {editor, viewer}, {}},
        {"with one app of the developer, called so, it is the app's",
         editor,
         {editor},
         {"~/Library/Caches/maker=appName(maker)"}},
        {"an app absent from the list competes like a member: a second copy", copy, {example}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(f.find(f.finder(), c.subject, c.apps)), c.expected) << c.scenario;
}

TEST(LeftoverFinder, LeftoverFieldsOfIndexEntries) {
    Fixture f;
    const AppIdentity example = app(f.real("/Applications/Example.app"), "com.example.app", "Example");
    f.folderAt("~/Library/Containers/com.example.app");
    f.folderAt("/Library/Application Support/com.example.app");
    f.fileAt("~/Library/Preferences/com.example.app.plist");
    auto closedPlaces = UninstallPlaces(f.context, false);
    // Built without the fixture's finder helper, because the places must be the same closed ones
    // for the finder and the index.
    const LeftoverFinder finder(closedPlaces, nullptr, rules::Denylist::builtIn());
    const auto index = LibraryIndex::build(closedPlaces);
    const auto found = finder.findLeftovers(example, {example}, index.entries(), index.jobsByProgram());
    // Stops here unless exactly three were found; an empty result would let the loop below pass
    // without checking anything.
    ASSERT_EQ(found.size(), 3u);
    for (const auto& leftover : found) {
        SCOPED_TRACE(leftover.logicalPath);
        EXPECT_EQ(leftover.path, f.real(leftover.logicalPath));
        EXPECT_FALSE(leftover.sizes);
        EXPECT_EQ(leftover.isClosed, leftover.kind == LeftoverKind::container);  // no full disk access
        // Items under a system path need an administrator and items in the home folder do not. The
        // logical path tells them apart, since both real paths lie in the temporary folder.
        EXPECT_EQ(leftover.needsAdministrator, leftover.logicalPath.starts_with("/"));
    }
}

TEST(LeftoverFinder, TheHomeDataFoldersOfThisPlatform) {
    Fixture f;
    const std::string flatpakPath = f.real("~/.local/share/flatpak/app/org.gimp.GIMP");
    // The display name contains no "GIMP", so the folders ~/.config/GIMP and ~/.cache/gimp can
    // match only through the identifier org.gimp.GIMP.
    AppIdentity gimp = app(flatpakPath, "org.gimp.GIMP", "GNU Image Manipulation Program");
    const std::string appImagePath = f.real("~/Applications/Syncer-1.2-x86_64.AppImage");
    AppIdentity syncer = app(appImagePath, "appimage.syncer", "Syncer");
    AppIdentity other = app(f.real("/Applications/Other.app"), "com.other.app", "Other");
    f.folderAt("~/.var/app/org.gimp.GIMP/config");
    f.folderAt("~/.config/GIMP");
    f.folderAt("~/.cache/gimp");
    f.folderAt("~/.local/share/org.gimp.GIMP");
    // Starts with the right word but goes on after it, and must not be taken for the app's data.
    f.folderAt("~/.local/share/gimp-unrelated");
    // The program started is flatpak itself, so the owner has to be found in its arguments, past
    // the option that comes before the identifier.
    f.fileAt("~/.config/autostart/tray.desktop",
             "[Desktop Entry]\nType=Application\nExec=/usr/bin/flatpak run --branch=stable "
             "org.gimp.GIMP --tray\n");
    // The "-" before the path is systemd's mark for ignoring a failure, and the quotes are part of
    // the syntax. Both must come off before the path can equal that of the AppImage.
    f.fileAt("~/.config/systemd/user/syncer.service", "[Service]\nExecStart=-\"" + appImagePath + "\" --daemon\n");
    // The program's name begins like the app called Other, but it lies outside that app, so at the
    // end of the test Other has no leftovers.
    f.fileAt("~/.config/autostart/other.desktop", "[Desktop Entry]\nExec=env A=1 /usr/bin/other-tool\n");
    f.folderAt("~/.config/Syncer");
    // The menu entry a desktop integration wrote for the AppImage, under a name of its own.
    f.fileAt("~/.local/share/applications/appimagekit_0f3a-Syncer.desktop",
             "[Desktop Entry]\nType=Application\nName=Syncer\nExec=\"" + appImagePath + "\" %U\n");
    f.fileAt("~/.local/share/applications/unrelated.desktop", "[Desktop Entry]\nExec=/usr/bin/unrelated\n");
    const std::vector<AppIdentity> apps{gimp, syncer, other};

    // The evidence value "tray" is the file name without its suffix, as a desktop entry has no
    // label. "autostart" sorts before "GIMP" because case is ignored; in byte order the capital G
    // would come first.
    EXPECT_EQ(
        describe(f.find(f.finder(), gimp, apps)),
        (std::vector<std::string>{"~/.cache/gimp=appName(gimp)", "~/.config/autostart/tray.desktop=launchdJob(tray)",
                                  "~/.config/GIMP=appName(GIMP)",
                                  // a Flatpak's folder name is its identifier
                                  "~/.local/share/org.gimp.GIMP=bundleID(org.gimp.GIMP)+appName(org.gimp.GIMP)",
                                  "~/.var/app/org.gimp.GIMP=bundleID(org.gimp.GIMP)"}));
    const auto syncerFound = f.find(f.finder(), syncer, apps);
    EXPECT_EQ(describe(syncerFound),
              (std::vector<std::string>{"~/.config/Syncer=appName(Syncer)",
                                        "~/.config/systemd/user/syncer.service=launchdJob(syncer)",
                                        "~/.local/share/applications/appimagekit_0f3a-Syncer.desktop="
                                        "launchdJob(appimagekit_0f3a-Syncer)"}));
    // The Flatpak container is a container; the service a background item of the user's.
    const auto gimpFound = f.find(f.finder(), gimp, apps);
    EXPECT_EQ(gimpFound.back().kind, LeftoverKind::container);
    EXPECT_EQ(syncerFound[1].kind, LeftoverKind::launchAgent);
    // The menu entry is owned through the program it starts, like a job, but its kind is
    // preferences, so it is not treated as a background item.
    EXPECT_EQ(syncerFound.back().kind, LeftoverKind::preferences);
    EXPECT_TRUE(f.find(f.finder(), other, apps).empty());
}

TEST(LeftoverFinder, CaskPatterns) {
    Fixture f;
    const AppIdentity example = app(f.real("/Applications/Example.app"), "com.example.app", "Example");
    // Makes c1000 to c1249, 50 more than the finder takes from one wildcard.
    for (int i = 0; i < 250; ++i) f.folderAt("~/Library/Application Support/Example/c" + std::to_string(1000 + i));
    f.folderAt("~/Library/Application Support/Example Data");
    f.fileAt("~/.config/example.conf");
    f.fileAt("~/.hidden");
    f.fileAt("/usr/local/bin/example");
    const auto casks = casksOf(R"({"casks":[{"token":"example","apps":["Example.app"],"bundleIds":["com.example.app"],
        "leftovers":["~/Library/Application Support/Example/c*", "~/Library/Application Support/Example Data",
                     "~/Library/..", "~/Library/Caches/../..", "~/Library/Caches/./x", "~/.config/..", "~/*",
                     "~/.config/example.conf", "/usr/local/bin/example", "~/Library/Application Support/*"]}]})");
    const auto found = f.find(f.finder(casks), example, {example});
    std::size_t numbered = 0;
    for (const auto& leftover : found) {
        SCOPED_TRACE(leftover.logicalPath);
        // Never the home folder, a known or shared folder, nor anything through "." or "..".
        EXPECT_NE(leftover.path, f.home);
        EXPECT_NE(leftover.path, f.home + "/Library");
        EXPECT_EQ(leftover.logicalPath.find("/./"), std::string::npos);
        EXPECT_EQ(leftover.logicalPath.find("/.."), std::string::npos);
        // These folders are reached through "c*", and a wildcard gives broad evidence only. A path
        // the cask spells out in full gets the stronger homebrew evidence instead.
        if (leftover.logicalPath.starts_with("~/Library/Application Support/Example/c")) {
            ++numbered;
            EXPECT_EQ(describe({leftover}).front(), leftover.logicalPath + "=homebrewBroadly(example)");
            EXPECT_EQ(leftover.kind, LeftoverKind::appData);
        }
    }
    EXPECT_EQ(numbered, 200u);  // the first 200 of one piece
    const auto lines = describe(found);
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("~/Library/Application Support/Example Data=homebrew(example)"));
    EXPECT_TRUE(has("~/.config/example.conf=homebrew(example)"));
    EXPECT_TRUE(has("/usr/local/bin/example=homebrew(example)"));
    // A glob piece "*" passes over hidden names; a folder a pattern only covers is loosely listed.
    for (const auto& line : lines) EXPECT_FALSE(line.starts_with("~/.hidden=")) << line;
    // The folder already belongs to the app by its name, so the wildcard's evidence is added to
    // that leftover instead of making a second one for the same path.
    EXPECT_TRUE(has("~/Library/Application Support/Example=appName(Example)+homebrewBroadly(example)"));
    for (const auto& leftover : found)
        EXPECT_EQ(leftover.needsAdministrator, leftover.logicalPath.starts_with("/")) << leftover.logicalPath;
}

TEST(LeftoverFinder, CaskLaunchdLabels) {
    Fixture f;
    const AppIdentity example = app(f.real("/Applications/Example.app"), "com.example.app", "Example");
    const AppIdentity other = app(f.real("/Applications/Other.app"), "com.example.other", "Other");
    // Neither the file name nor the program points to the app, so this job can be found only
    // through the label the cask lists. The cask writes it in capitals, which shows that case is
    // ignored.
    f.jobAt("~/Library/LaunchAgents/updater.plist", "com.example.updater", "/opt/updater");
    f.jobAt("/Library/LaunchDaemons/daemon.plist", "com.example.app.daemon", "/opt/d");
    const auto casks = casksOf(R"({"casks":[{"token":"example","apps":["Example.app"],"bundleIds":["com.example.app"],
        "launchdLabels":["COM.EXAMPLE.UPDATER", "com.example.app.daemon"]}]})");
    // With another app of the developer, a vendor-level label is only broad evidence.
    EXPECT_EQ(describe(f.find(f.finder(casks), example, {example, other})),
              (std::vector<std::string>{
                  "/Library/LaunchDaemons/daemon.plist=launchdJob(com.example.app.daemon)+homebrew(example)",
                  "~/Library/LaunchAgents/updater.plist=homebrewBroadly(example)"}));
    // With no other app under com.example there is nobody to confuse it with, and the same label
    // now counts as full homebrew evidence.
    EXPECT_EQ(describe(f.find(f.finder(casks), example, {example})),
              (std::vector<std::string>{
                  "/Library/LaunchDaemons/daemon.plist=launchdJob(com.example.app.daemon)+homebrew(example)",
                  "~/Library/LaunchAgents/updater.plist=homebrew(example)"}));
}

TEST(LeftoverFinder, ReceiptsUnderAFixtureRootAreNeverAsked) {
    Fixture f;
    const AppIdentity example = app(f.real("/Applications/Example.app"), "com.example.app", "Example");
    f.fileAt("/usr/local/bin/example-cli");
    const std::string marker = f.folder.file("asked");
    // The script would name example-cli as part of a package if it were run, and it leaves a
    // marker file as soon as it starts.
    const std::string tool = f.folder.write("pkgutil",
                                            "#!/bin/sh\ntouch '" + marker +
                                                "'\n"
                                                "case \"$1\" in --file-info) echo 'pkgid: com.example.pkg' ;;\n"
                                                "--files) echo 'usr/local/bin/example-cli' ;; esac\n",
                                            0755);
    const auto found = f.find(f.finder(nullptr, app_evidence::PackageReceipts(tool)), example, {example});
    EXPECT_TRUE(found.empty());
    // The empty result alone could mean that the answer was ignored; the absent marker shows that
    // the tool was not started at all.
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(LeftoverFinder, LeftoversFromReceipts) {
    Fixture f;
    const AppIdentity example = app(f.real("/Applications/Example.app"), "com.example.app", "Example");
    const AppIdentity other = app(f.real("/Applications/Other.app"), "org.other.app", "Other");
    f.fileAt("/usr/local/bin/example-cli");
    f.fileAt("/Library/Application Support/ExampleKit/data/x");
    f.fileAt("/Library/Application Support/com.apple.thing/x");
    f.fileAt("/usr/local/lib/libshared.so");
    f.folderAt("/Library/Caches/com.example.cask");
    // This cask names no app and no bundle identifier, so the receipt com.example.pkg is its one
    // link to the example app.
    const auto casks = casksOf(R"({"casks":[{"token":"example","receipts":["com.example.pkg"],
        "leftovers":["/Library/Caches/com.example.cask", "/usr/local/bin/example-cli"]}]})");
    const auto finder = f.finder(casks);
    // Receipts are passed in directly, so no tool is needed. The first one mixes two usable paths
    // with ones that must drop out: the app's own bundle, Apple's data, files that do not exist
    // and the folder /usr/local/bin itself. The second also installs into another app, and the
    // third lists nothing.
    const std::vector<LeftoverFinder::Receipt> receipts{
        {"com.example.pkg",
         {f.real("/usr/local/bin/example-cli"), f.real("/Library/Application Support/ExampleKit/data/x"),
          f.real("/Applications/Example.app/Contents/MacOS/example"),  // its own bundle
          f.real("/Library/Application Support/com.apple.thing/x"),    // Apple's
          f.real("/usr/local/share/nowhere"), f.real("/usr/local/bin"), f.real("/usr/local/bin/gone")}},
        {"com.example.shared", {f.real("/usr/local/lib/libshared.so"), f.real("/Applications/Other.app/Contents/x")}},
        {"com.example.empty", {}},
    };
    // "ExampleKit/data/x" is reported as ExampleKit, the folder directly below Application
    // Support, because the package owns that folder as a whole. The library whose package also
    // reaches into Other.app gets the medium sharedPackage evidence. A path named by both cask and
    // receipt appears once.
    auto found = finder.leftoversFromReceipts(example, {example, other}, receipts);
    EXPECT_EQ(describe(found),
              (std::vector<std::string>{"/Library/Application Support/ExampleKit=receipt(com.example.pkg)",
                                        "/Library/Caches/com.example.cask=homebrew(example)",
                                        "/usr/local/bin/example-cli=homebrew(example)",  // the cask's was made first
                                        "/usr/local/lib/libshared.so=sharedPackage(com.example.shared)"}));
    for (const auto& leftover : found) EXPECT_TRUE(leftover.needsAdministrator) << leftover.logicalPath;
}

TEST(LeftoverFinder, PlausibleAndVendorNames) {
    const AppIdentity maker = app("/Applications/Maker.app", "com.maker.studio", "Maker");
    const AppIdentity apple = app("/Applications/Notes.app", "com.apple.notes", "Notes");
    // The app member is a reference, and the last row binds it to a temporary. Brace
    // initialisation keeps that temporary alive as long as the table, so the loop can still read
    // it. "sharing" says whether the developer has another app installed. The last row has it
    // false and still fails, because the folder carries the developer's name but not the app's.
    const struct {
        const char* path;
        const AppIdentity& app;
        bool sharing;
        bool plausible;
    } cases[] = {
        {"~/Library/Caches/com.maker.studio", maker, false, true},
        {"~/Library/Caches/com.apple.notes", maker, false, false},
        {"~/Library/Caches/com.apple.notes", apple, false, true},
        {"~/Library/Application Support/AddressBook", maker, false, false},  // the system's data
        {"/Applications/Maker.app", maker, false, false},
        {"/Applications/Maker.app/Contents", maker, false, false},
        {"~/Library/Caches/maker", maker, false, true},   // named after the developer and the app
        {"~/Library/Caches/maker", maker, true, false},   // ... while the developer has another app
        {"~/Library/Caches/maker/x", maker, true, true},  // not directly in a known folder
        {"~/Library/Caches/MAKER", app("/Applications/Studio.app", "com.maker.studio", "Studio"), false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeftoverFinder::isPlausible(c.path, c.app, c.sharing), c.plausible)
            << c.path << " " << c.app.bundleID;

    // A vendor-level name shares the first two parts of the identifier, here com.maker, without
    // lying under the full identifier. "com.maker.studio.helper" belongs to this app alone and so
    // is not one.
    EXPECT_TRUE(LeftoverFinder::isVendorLevelName("com.maker.updater", maker));
    EXPECT_TRUE(LeftoverFinder::isVendorLevelName("com.maker", maker));
    EXPECT_FALSE(LeftoverFinder::isVendorLevelName("com.maker.studio.helper", maker));
    EXPECT_FALSE(LeftoverFinder::isVendorLevelName("org.other.x", maker));
    // An identifier with a single part has no developer prefix, so nothing can be on its vendor
    // level.
    EXPECT_FALSE(LeftoverFinder::isVendorLevelName("com.x", app("/A.app", "single", "A")));

    const AppIdentity viewer = app("/Applications/Viewer.app", "COM.Maker.Viewer", "Viewer");
    EXPECT_TRUE(LeftoverFinder::sharesDeveloperPrefix(maker, {maker, viewer}));
    // The same identifier in other letter case is a copy of the app, not a second app of the
    // developer.
    EXPECT_FALSE(LeftoverFinder::sharesDeveloperPrefix(maker, {maker, app("/B.app", "COM.MAKER.STUDIO", "B")}));
    // "maker" equals a part of the other identifiers but is no prefix of two parts, so it shares
    // nothing with them.
    EXPECT_FALSE(LeftoverFinder::sharesDeveloperPrefix(app("/C.app", "maker", "C"), {maker, viewer}));
}

}  // namespace
}  // namespace uninstaller
