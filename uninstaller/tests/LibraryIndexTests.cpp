/*
 * Builds a LibraryIndex over a small made-up home and root and checks its entries, container
 * owners and background jobs. FixtureSystem writes the files, then each test wraps its two folders
 * in UninstallPlaces and passes them to LibraryIndex::build with a set of FileSystemCalls and a
 * user ID. By replacing single calls, the tests count status lookups, switch off the combined
 * listing or slip in extra names, while the rest still reaches the real file system. The expected
 * values in the first test depend on exactly what the fixture writes, so the two must change
 * together.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app-evidence/tests/Fixtures.h"
#include "support/testing/TempFolder.h"
#include "uninstaller/LibraryIndex.h"

namespace uninstaller {
namespace {

using app_evidence::fixtures::writeFile;
using app_evidence::fixtures::writePlist;
using node_model::NodeKind;

// The folder must stay declared before home and root: members are initialised in declaration
// order, and both strings are computed from it.
struct FixtureSystem {
    support::testing::TempFolder folder;
    std::string home = folder.file("home");
    std::string root = folder.file("root");

    FixtureSystem() {
        // Several jobs below name this program, so it ends up as a shared key in jobsByProgram.
        const std::string agent = "/Applications/Foo.app/Contents/MacOS/agent";
        std::filesystem::create_directories(home + "/Library/Caches/com.example.app");
        // Hidden names are skipped, so this folder has no row among the expected entries.
        std::filesystem::create_directories(home + "/Library/Caches/.hidden");
        ::symlink("/nonexistent", (home + "/Library/Caches/dangling").c_str());
        // This is a known folder in its own right, so it must not appear as an item of Logs, while
        // Foo beside it does.
        std::filesystem::create_directories(home + "/Library/Logs/DiagnosticReports");
        std::filesystem::create_directories(home + "/Library/Logs/Foo");
        // The index gives this folder no owner although its metadata names another app. The
        // 1234-ABCD folder below does get its owner from the same kind of file.
        writePlist(home + "/Library/Containers/com.example.app/.com.apple.containermanagerd.metadata.plist",
                   {{"MCMMetadataIdentifier", "com.other.app"}});
        writePlist(home + "/Library/Containers/1234-ABCD/.com.apple.containermanagerd.metadata.plist",
                   {{"MCMMetadataIdentifier", "com.example.app"}});
        writePlist(home + "/Library/LaunchAgents/com.example.agent.plist",
                   {{"Label", "com.example.agent"}, {"Program", agent}});
        // With no Program key, the first of the ProgramArguments is taken as the program. "-x" is
        // dropped, so this job shares a key with com.example.agent.
        writePlist(home + "/Library/LaunchAgents/other.plist",
                   {{"Label", "com.example.other"}, {"ProgramArguments", {agent, "-x"}}});
        // The same path in lower case must stay a separate key: programs are grouped by exact
        // spelling.
        writePlist(home + "/Library/LaunchAgents/case.plist",
                   {{"Label", "com.example.case"}, {"Program", "/applications/foo.app/contents/macos/agent"}});
        // Without a Label the file is still an entry, but it has no job.
        writePlist(home + "/Library/LaunchAgents/nojob.plist", {{"Program", agent}});
        // The content would make a complete job, yet the upper-case extension means the entry is
        // indexed without one.
        writePlist(home + "/Library/LaunchAgents/UPPER.PLIST", {{"Label", "com.example.upper"}, {"Program", agent}});
        std::filesystem::create_directories(home + "/.var/app/org.example.Editor");
        std::filesystem::create_directories(home + "/.config/example");
        writeFile(home + "/.config/autostart/example.desktop", "[Desktop Entry]\nExec=example\n");
        writeFile(home + "/.config/systemd/user/example.service", "[Service]\nExecStart=/usr/bin/example\n");
        // A Label alone is enough for a job, but with no program the job is absent from
        // jobsByProgram.
        writePlist(root + "/Library/LaunchDaemons/com.example.daemon.plist", {{"Label", "com.example.daemon"}});
    }
};

TEST(LibraryIndex, IndexesTheDirectChildrenOfTheKnownFolders) {
    FixtureSystem fixture;
    // The last argument stands for full disk access. With true, container owners are read; a later
    // test passes false and expects none.
    const UninstallPlaces places(rules::PathContext(fixture.root, fixture.home), true);
    int lstats = 0;
    FileSystemCalls counting = FileSystemCalls::system();
    counting.visibleEntriesWithStatus = nullptr;  // one name and one lstat at a time
    // Counts each lookup and then forwards it to the real call, so the index is built from true
    // file data.
    counting.status = [&](const std::string& path) {
        ++lstats;
        return FileSystemCalls::system().status(path);
    };
    // The fixture was created by this process, so passing its own effective user ID makes every
    // entry count as the user's.
    const auto index = LibraryIndex::build(places, counting, ::geteuid());

    // Order is part of the check. Entries follow the order of the known folders and, within one
    // folder, byte order, which is why UPPER.PLIST precedes case.plist.
    const struct {
        const char* logicalPath;
        NodeKind kind;
        std::optional<std::string> owner;
        std::optional<std::string> job;
    } expected[] = {
        {"~/Library/Caches/com.example.app", NodeKind::directory, {}, {}},
        {"~/Library/Caches/dangling", NodeKind::symlink, {}, {}},
        {"~/Library/Containers/1234-ABCD", NodeKind::directory, "com.example.app", {}},
        {"~/Library/Containers/com.example.app", NodeKind::directory, {}, {}},
        {"~/Library/LaunchAgents/UPPER.PLIST", NodeKind::file, {}, {}},
        {"~/Library/LaunchAgents/case.plist", NodeKind::file, {}, "com.example.case"},
        {"~/Library/LaunchAgents/com.example.agent.plist", NodeKind::file, {}, "com.example.agent"},
        {"~/Library/LaunchAgents/nojob.plist", NodeKind::file, {}, {}},
        {"~/Library/LaunchAgents/other.plist", NodeKind::file, {}, "com.example.other"},
        {"~/Library/Logs/Foo", NodeKind::directory, {}, {}},
        {"~/.var/app/org.example.Editor", NodeKind::directory, {}, {}},
        {"~/.config/example", NodeKind::directory, {}, {}},
        // Autostart entries and user services are background jobs, labelled by their file names.
        {"~/.config/autostart/example.desktop", NodeKind::file, {}, "example"},
        {"~/.config/systemd/user/example.service", NodeKind::file, {}, "example"},
        {"/Library/LaunchDaemons/com.example.daemon.plist", NodeKind::file, {}, "com.example.daemon"},
    };
    // A size mismatch must end the test, because the loop below uses one index for both lists.
    ASSERT_EQ(index.entries().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& entry = index.entries()[i];
        const auto& want = expected[i];
        EXPECT_EQ(entry.logicalPath, want.logicalPath) << i;
        EXPECT_EQ(entry.itemKind, want.kind) << want.logicalPath;
        EXPECT_EQ(entry.containerOwner, want.owner) << want.logicalPath;
        // The job is reduced to its label, or to no value, so that entries with and without a job
        // go through the same comparison.
        EXPECT_EQ(entry.job ? std::optional<std::string>(entry.job->label) : std::nullopt, want.job)
            << want.logicalPath;
        EXPECT_FALSE(entry.isOwnedByAnotherUser) << want.logicalPath;
        EXPECT_EQ(entry.path, places.expand(entry.logicalPath)) << want.logicalPath;
        EXPECT_EQ(entry.name, std::filesystem::path(entry.path).filename().string());
    }
    EXPECT_EQ(lstats, static_cast<int>(std::size(expected)));  // one lstat per entry, none for skipped names
    EXPECT_EQ(index.entries()[0].folder,
              (app_evidence::LeftoverFolder{"~/Library/Caches", app_evidence::LeftoverKind::caches}));

    // Four keys come from five jobs with a program: the agent path holds two, while its lower-case
    // form, "example" and "/usr/bin/example" hold one each.
    ASSERT_EQ(index.jobsByProgram().size(), 4u);
    EXPECT_EQ(index.jobsByProgram().at("example").at(0).label, "example");
    EXPECT_EQ(index.jobsByProgram().at("/usr/bin/example").size(), 1u);
    const auto& same = index.jobsByProgram().at("/Applications/Foo.app/Contents/MacOS/agent");
    // Checked with ASSERT because both elements are read next. The two jobs keep the order of
    // their files, com.example.agent.plist before other.plist.
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[0].label, "com.example.agent");
    EXPECT_EQ(same[1].label, "com.example.other");
    EXPECT_EQ(index.jobsByProgram().at("/applications/foo.app/contents/macos/agent").size(), 1u);
}

TEST(LibraryIndex, NoContainerOwnersWithoutFullDiskAccessAndOwnersByUser) {
    FixtureSystem fixture;
    const UninstallPlaces places(rules::PathContext(fixture.root, fixture.home), false);
    // Any ID other than that of the files' owner will do. Adding one makes everything in the
    // fixture look like another user's.
    const auto index = LibraryIndex::build(places, FileSystemCalls::system(), ::geteuid() + 1);
    // An empty index would let the loop pass without checking anything.
    ASSERT_FALSE(index.entries().empty());
    for (const auto& entry : index.entries()) {
        EXPECT_FALSE(entry.containerOwner) << entry.logicalPath;
        EXPECT_TRUE(entry.isOwnedByAnotherUser) << entry.logicalPath;
    }
}

TEST(LibraryIndex, ListingWithStatusGivesTheSameIndex) {
    FixtureSystem fixture;
    ::symlink("nowhere", (fixture.home + "/Library/Logs/linked").c_str());
    // Both ways of listing have to leave this out, or the two indexes would differ.
    writeFile(fixture.home + "/Library/Logs/.hidden", "");
    const UninstallPlaces places(rules::PathContext(fixture.root, fixture.home), true);
    FileSystemCalls oneByOne = FileSystemCalls::system();
    // Clearing this call makes the build fall back to listing names and asking for each status
    // separately.
    oneByOne.visibleEntriesWithStatus = nullptr;
    const auto together = LibraryIndex::build(places, FileSystemCalls::system(), ::geteuid());
    // Two empty indexes would also be equal, so this first makes sure there is something to
    // compare. The fixture gives fifteen entries and the link adds one.
    EXPECT_GT(together.entries().size(), 10u);
    EXPECT_EQ(together.entries(), LibraryIndex::build(places, oneByOne, ::geteuid()).entries());
    EXPECT_EQ(together.jobsByProgram(), LibraryIndex::build(places, oneByOne, ::geteuid()).jobsByProgram());
    // A folder that does not exist reads as empty, so a build need not check for each known folder
    // first.
    EXPECT_TRUE(FileSystemCalls::system().visibleEntriesWithStatus(fixture.folder.file("missing")).empty());
}

TEST(LibraryIndex, ListingsNeverNameAFolderOrItsParentAndLinksStayLinks) {
    FixtureSystem fixture;
    const UninstallPlaces places(rules::PathContext(fixture.root, fixture.home), true);
    // A listing that hands back "." and "..", as raw folder reads do, and a link to a folder.
    ::symlink((fixture.home + "/Library/Caches/com.example.app").c_str(),
              (fixture.home + "/Library/Logs/linked").c_str());
    FileSystemCalls raw = FileSystemCalls::system();
    // The combined listing has to be off, or the replaced visibleEntries below would not be used.
    raw.visibleEntriesWithStatus = nullptr;
    raw.visibleEntries = [](const std::string& folder) {
        auto names = FileSystemCalls::system().visibleEntries(folder);
        names.insert(names.begin(), {".", ".."});
        return names;
    };
    const auto index = LibraryIndex::build(places, raw, ::geteuid());
    for (const auto& entry : index.entries()) {
        EXPECT_NE(entry.name, ".");
        EXPECT_NE(entry.name, "..");
    }
    // The kind is checked only if the link turns up, so this flag makes a missing link fail too.
    bool sawLink = false;
    for (const auto& entry : index.entries())
        if (entry.logicalPath == "~/Library/Logs/linked") {
            sawLink = true;
            // The target is a folder, so a status call that followed links would report a
            // directory here.
            EXPECT_EQ(entry.itemKind, NodeKind::symlink);
        }
    EXPECT_TRUE(sawLink);
    EXPECT_TRUE(FileSystemCalls::system().visibleEntries(fixture.folder.file("missing")).empty());
}

}  // namespace
}  // namespace uninstaller
