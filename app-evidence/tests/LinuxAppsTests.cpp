/*
 * Checks how Linux apps and their background entries are read from files on disk. Flatpak deploy
 * folders and AppImage files are built in a temporary folder, turned into an AppIdentity, and
 * compared field by field with what their files and names say. Desktop entries, service units and
 * metainfo go through the same readers that feed those identities and the background jobs. Several
 * tests also make sure that malformed, linked or misnamed input gives no result rather than a
 * partial one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app-evidence/DesktopEntry.h"
#include "app-evidence/LaunchdJob.h"
#include "app-evidence/LinuxApps.h"
#include "app-evidence/tests/Fixtures.h"
#include "platform/desktop-entry/testing/DisputedEntry.h"
#include "support/testing/TempFolder.h"

namespace app_evidence {
namespace {

using support::testing::TempFolder;

// A Flatpak deploy folder as flatpak lays it out: app/<id>/current -> <arch>/<branch>, active -> <commit>.
std::string makeFlatpak(const std::string& installation, const std::string& id, const std::string& desktop,
                        const std::string& metainfo, const std::string& metadataName = "") {
    const std::string deploy = installation + "/app/" + id;
    const std::string commit = deploy + "/x86_64/stable/0123abcd";
    std::filesystem::create_directories(commit + "/files/bin");
    std::filesystem::create_directories(commit + "/export/share/applications");
    // The metadata normally repeats the id. Passing metadataName makes the two disagree, which is
    // how a test builds an app that claims to be another.
    fixtures::writeFile(commit + "/metadata", "[Application]\nname=" + (metadataName.empty() ? id : metadataName) +
                                                  "\nruntime=org.example.Platform/x86_64/1\ncommand=" + "run-app\n");
    // An empty desktop or metainfo text means the file is not written at all, which differs from a
    // file with useless content.
    if (!desktop.empty()) fixtures::writeFile(commit + "/export/share/applications/" + id + ".desktop", desktop);
    if (!metainfo.empty()) fixtures::writeFile(commit + "/files/share/metainfo/" + id + ".metainfo.xml", metainfo);
    fixtures::writeFile(commit + "/files/bin/run-app", std::string(3000, 'x'));
    // Both link targets are relative to the folder holding the link, so deploy/current/active
    // leads to deploy/x86_64/stable/0123abcd.
    std::filesystem::create_directory_symlink("0123abcd", deploy + "/x86_64/stable/active");
    std::filesystem::create_directory_symlink("x86_64/stable", deploy + "/current");
    return deploy;
}

// The entry holds three names: a German one, the plain one, and one in an action group. Only the
// plain Name in the main group counts, with its \s turned into a space. The version is that of the
// first release, with &amp; decoded.
TEST(LinuxApps, AFlatpakAppIsReadFromItsDeployFolder) {
    TempFolder folder;
    const auto deploy =
        makeFlatpak(folder.file("flatpak"), "org.example.Editor",
                    "[Desktop Entry]\n# comment\nName[de]=Bearbeiter\nName=Example\\sEditor\n"
                    "Icon=org.example.Editor\nExec=run-app %F\n\n[Desktop Action new]\nName=New\n",
                    "<?xml version=\"1.0\"?>\n<component type=\"desktop\">\n<id>org.example.Editor</id>\n"
                    "<releases>\n  <release date=\"2024-01-01\" version=\"2.4&amp;1\"/>\n"
                    "  <release version=\"2.3\"/>\n</releases>\n</component>\n");
    IdentitySources sources;
    // The folder was just created by this process, so giving its own effective user makes the
    // ownership check come out as not another user's.
    sources.effectiveUser = ::geteuid();
    auto identity = AppIdentity::read(deploy, true, sources);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->path, deploy);
    EXPECT_EQ(identity->bundleID, "org.example.Editor");
    EXPECT_EQ(identity->name, "Example Editor");
    EXPECT_EQ(identity->version, "2.4&1");
    EXPECT_EQ(identity->executableName, "run-app");
    EXPECT_FALSE(identity->teamID);
    EXPECT_FALSE(identity->signer);
    EXPECT_TRUE(identity->helperBundleIDs.empty());
    EXPECT_FALSE(identity->isOwnedByAnotherUser);
    EXPECT_EQ(formOf(*identity), AppForm::flatpak);
    EXPECT_EQ(flatpakIconName(deploy), "org.example.Editor");
    // The identity's path stays the deploy folder, while measuring goes through the two links to
    // the files of the active commit.
    EXPECT_EQ(measuredPath(*identity), deploy + "/current/active/files");
}

// The garbage entry is built with an explicit length of 3 because its first byte is zero. Without
// the length the string would be empty, and makeFlatpak would write no entry, repeating the case
// before it.
TEST(LinuxApps, FlatpakFallbacksAndRefusals) {
    TempFolder folder;
    const auto installation = folder.file("flatpak");
    // No desktop entry and no metainfo: the name is the id's last part and there is no version.
    auto bare = readFlatpak(makeFlatpak(installation, "org.example.Bare", "", ""));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->name, "Bare");
    EXPECT_FALSE(bare->version);
    // Binary garbage where the desktop entry and metainfo should be.
    auto garbage = readFlatpak(makeFlatpak(installation, "org.example.Garbage", std::string("\x00\xff\x01", 3),
                                           "<releases><release version=\"unterminated"));
    // Unreadable extras do not cost the app its identity; the name falls back to the id's last
    // part and the version stays unset.
    ASSERT_TRUE(garbage);
    EXPECT_EQ(garbage->name, "Garbage");
    EXPECT_FALSE(garbage->version);
    // Metadata naming another app, and folder names that are no Flatpak ids.
    EXPECT_FALSE(readFlatpak(makeFlatpak(installation, "org.example.Liar", "", "", "org.example.Other")));
    // Each id breaks one rule: too few parts, a part starting with a digit, a leading hyphen, an
    // empty part. The metadata agrees with the folder name here, so the id alone causes the
    // refusal.
    for (const char* id : {"two.parts", "org.1example.App", "-org.example.App", "org.example..App"}) {
        const auto deploy = makeFlatpak(installation, id, "", "");
        EXPECT_FALSE(readFlatpak(deploy)) << id;
        // The general reader has to refuse as well, so a rejected Flatpak folder is not picked up
        // as some other form of app.
        EXPECT_FALSE(AppIdentity::read(deploy, false)) << id;
    }
    EXPECT_FALSE(readFlatpak(folder.file("flatpak/app/org.example.Absent")));
}

// The file name is the only source. Some Tool_2.0.AppImage loses its ending, splits at the
// underscore into Some Tool and 2.0, and becomes appimage.some-tool. A reverse-DNS name is kept as
// the identifier, and its last part, capitalised, is the name. A name of hyphens alone leaves
// nothing to identify.
TEST(LinuxApps, AnAppImageIsItsFile) {
    TempFolder folder;
    std::filesystem::create_directories(folder.file("Applications"));
    const struct {
        const char* file;
        std::optional<std::string> bundleID;
        std::string name;
        std::optional<std::string> version;
    } cases[] = {
        {"Obsidian-1.4.16.AppImage", "appimage.obsidian", "Obsidian", "1.4.16"},
        {"Kdenlive-23.08.1-x86_64.appimage", "appimage.kdenlive", "Kdenlive", "23.08.1"},
        {"Some Tool_2.0.AppImage", "appimage.some-tool", "Some Tool", "2.0"},
        {"Tool.AppImage", "appimage.tool", "Tool", std::nullopt},
        {"org.example.Viewer.AppImage", "org.example.Viewer", "Viewer", std::nullopt},
        // A reverse-DNS name with a version and an architecture: the identifier and name without them.
        {"org.kde.kdenlive-24.02.1-x86_64.AppImage", "org.kde.kdenlive", "Kdenlive", "24.02.1"},
        {"io.example.Notes_3.1.AppImage", "io.example.Notes", "Notes", "3.1"},
        {"---.AppImage", std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto path = folder.file(std::string("Applications/") + c.file);
        // The literal is in two pieces because a hex escape takes in every hex digit after it:
        // written together, the E of ELF would join \x7f.
        fixtures::writeFile(path,
                            "\x7f"
                            "ELF");
        auto identity = AppIdentity::read(path, true);
        // Comparing presence first, with an assertion that stops the test, makes the dereferences
        // below valid for rows that expect an identity.
        ASSERT_EQ(identity.has_value(), c.bundleID.has_value()) << c.file;
        if (!identity) continue;
        EXPECT_EQ(identity->bundleID, *c.bundleID) << c.file;
        EXPECT_EQ(identity->name, c.name) << c.file;
        EXPECT_EQ(identity->version, c.version) << c.file;
        EXPECT_EQ(identity->executableName, c.file);
        EXPECT_EQ(identity->bundleFileName(), c.file);
        EXPECT_EQ(formOf(*identity), AppForm::appImage);
        EXPECT_EQ(measuredPath(*identity), path);
    }
    // Not a regular file: a link or a folder named like one.
    ASSERT_EQ(::symlink(folder.file("Applications/Tool.AppImage").c_str(), folder.file("Link.AppImage").c_str()), 0);
    std::filesystem::create_directories(folder.file("Dir.AppImage"));
    // The link points at Tool.AppImage, which the loop read successfully, so the refusal comes
    // from the link and not from its target.
    EXPECT_FALSE(AppIdentity::read(folder.file("Link.AppImage"), false));
    EXPECT_FALSE(AppIdentity::read(folder.file("Dir.AppImage"), false));
    // Something must stand before the ending; the bare ending is not an AppImage name.
    EXPECT_FALSE(isAppImageName(".AppImage"));
}

// One entry with repeated keys goes through three readers, and the expected values come from the
// platform's own testing header. If the two sides ever read it differently, this test fails.
TEST(DesktopEntry, TheDisputedEntryReadsAsThePlatformReadsIt) {
    using namespace platform::testing;
    TempFolder folder;
    // As an autostart entry: the program of the last Exec line.
    fixtures::writeFile(folder.file("disputed.desktop"), std::string(disputedEntry));
    const auto job = readBackgroundEntry(folder.file("disputed.desktop"));
    ASSERT_TRUE(job);
    EXPECT_EQ(job->program, std::string(disputedProgram));
    // As a Flatpak app's entry: the last Name, its escape undone.
    const auto flatpak =
        readFlatpak(makeFlatpak(folder.file("flatpak"), "org.example.Disputed", std::string(disputedEntry), ""));
    ASSERT_TRUE(flatpak);
    EXPECT_EQ(flatpak->name, disputedName);
    EXPECT_EQ(flatpakIconName(folder.file("flatpak/app/org.example.Disputed")), std::string(disputedIcon));

    // Read only from a regular file, never through a link.
    const auto entry = readDesktopEntry(folder.file("disputed.desktop"));
    ASSERT_TRUE(entry);
    // string returns the whole Exec value, while the job above holds only the program taken from
    // it.
    EXPECT_EQ(entry->string("Desktop Entry", "Exec"), std::string(disputedExec));
    std::filesystem::create_symlink(folder.file("disputed.desktop"), folder.file("link.desktop"));
    // The same file was read directly a moment ago, so only the link can be the reason for no
    // result.
    EXPECT_FALSE(readDesktopEntry(folder.file("link.desktop")));
    EXPECT_FALSE(readDesktopEntry(folder.path()));
    EXPECT_FALSE(readDesktopEntry(folder.file("missing.desktop")));
}

// The text need not be complete XML: an unclosed release still gives its version. The release must
// stand inside releases, either quote style works, and the attribute name must match whole, so
// unversion does not count.
TEST(DesktopEntry, MetainfoVersions) {
    const struct {
        const char* xml;
        std::optional<std::string> version;
    } cases[] = {
        {"<releases><release version='1.0'/></releases>", "1.0"},
        {"<releases>\n<release\n  date=\"x\" version=\"2\">", "2"},
        {"<release version=\"0.9\"/><releases></releases>", std::nullopt},
        {"<releases><release timestamp=\"1\"/></releases>", std::nullopt},
        {"<releases><release unversion=\"1\"/></releases>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(metainfoVersion(c.xml), c.version) << c.xml;
}

// For flatpak run, options are skipped and the next word is the app, but an X-Flatpak key
// overrides it. For env, the option -u with its argument X and the assignments A=1 and B=2 are
// passed over, leaving tool. A unit's -@ prefix is dropped from its program. An empty program
// column means that no job is expected at all.
TEST(LinuxApps, BackgroundEntriesAsJobs) {
    TempFolder folder;
    const struct {
        const char* file;
        const char* text;
        std::optional<std::string> program;
        std::vector<std::string> associated;
    } cases[] = {
        {"tray.desktop",
         "[Desktop Entry]\nExec=/usr/bin/flatpak run --branch=stable org.example.Paint --tray\n",
         "/usr/bin/flatpak",
         {"org.example.Paint"}},
        {"marked.desktop",
         "[Desktop Entry]\nExec=/usr/bin/flatpak run org.example.Other\nX-Flatpak=org.example.Paint\n",
         "/usr/bin/flatpak",
         {"org.example.Paint"}},
        {"quoted.desktop",
         "[Desktop Entry]\nExec=\"/home/u/My Apps/Tool.AppImage\" --hidden\n",
         "/home/u/My Apps/Tool.AppImage",
         {}},
        {"env.desktop", "[Desktop Entry]\nExec=env -u X A=1 B=2 tool --x\n", "tool", {}},
        {"sync.service",
         "[Unit]\nDescription=x\n[Service]\nExecStart=-@/opt/sync/bin/syncd syncd\n",
         "/opt/sync/bin/syncd",
         {}},
        {"no-exec.desktop", "[Desktop Entry]\nName=x\n", std::nullopt, {}},
        {"only-env.desktop", "[Desktop Entry]\nExec=env A=1\n", std::nullopt, {}},
        {"wrong-group.service", "[Desktop Entry]\nExecStart=/bin/x\n", std::nullopt, {}},
        {"other.timer", "[Timer]\nOnCalendar=daily\n", std::nullopt, {}},
        {".desktop", "[Desktop Entry]\nExec=/bin/x\n", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fixtures::writeFile(folder.file(c.file), c.text);
        const auto job = readBackgroundEntry(folder.file(c.file));
        ASSERT_EQ(job.has_value(), c.program.has_value());
        if (!job) continue;
        const std::string name = c.file;
        // The label is the file name up to its last dot. A file called .desktop would have an
        // empty label, and the table expects no job for it.
        EXPECT_EQ(job->label, name.substr(0, name.rfind('.')));
        EXPECT_EQ(job->program, c.program);
        EXPECT_EQ(job->associatedBundleIDs, c.associated);
    }
    EXPECT_FALSE(readBackgroundEntry(folder.file("missing.desktop")));
}

// The label matches neither identifier and no associated identifiers are given, so the program
// path alone decides. Equality of path is enough for an AppImage, since the file is the program.
TEST(LinuxApps, AnAppImageIsItsOwnProgram) {
    AppIdentity image;
    image.path = "/home/u/Applications/Tool-1.0.AppImage";
    image.bundleID = "appimage.tool";
    AppIdentity bundle;
    bundle.path = "/Applications/Tool.app";
    bundle.bundleID = "com.example.tool";
    LaunchdJob job{"tool", image.path, std::nullopt, {}};
    EXPECT_TRUE(job.belongsTo(image));
    job.program = bundle.path;
    EXPECT_FALSE(job.belongsTo(bundle));  // a bundle folder is not a program
}

}  // namespace
}  // namespace app_evidence
