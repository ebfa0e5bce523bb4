/*
 * Checks the scanner's settings and rules mostly as tables of inputs and expected results, without
 * running a scan or building a tree. It covers thread counts, file systems that share blocks,
 * error texts, the firmlink list, the reasons to stay out of a folder and the protected folders of
 * a home. The policy cases use made-up entries and paths, so what they check is how names and
 * paths compare as text and which reason wins when several apply.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "scanner/FullDiskAccessProbe.h"
#include "scanner/ScanOptions.h"
#include "support/Translation.h"

namespace scanner {
namespace {

using Reason = node_model::ScanIssue::Reason;

// The default follows the processor count within 2 to 16, so 1 gives 2 and 17 gives 16. A count
// that was asked for is held within 1 to 64 instead: -3 gives 1, 12 stays 12 and 65 gives 64.
TEST(ScanOptions, ThreadCountsAreClampedAndCapped) {
    struct Case {
        int processors;
        int expected;
    } defaults[] = {{1, 2}, {2, 2}, {3, 3}, {5, 5}, {6, 6}, {8, 8}, {16, 16}, {17, 16}, {64, 16}};
    for (auto c : defaults) EXPECT_EQ(ScanOptions::defaultThreadCount(c.processors), c.expected) << c.processors;
    struct Explicit {
        int asked;
        int expected;
    } explicitCounts[] = {{-3, 1}, {0, 1}, {1, 1}, {12, 12}, {64, 64}, {65, 64}, {100000, 64}};
    for (auto c : explicitCounts) {
        const ScanOptions options{.threadCount = c.asked};
        EXPECT_EQ(options.effectiveThreadCount(), c.expected) << c.asked;
    }
    // With no count set the result depends on the machine, so only the range can be checked.
    const ScanOptions absent{};
    EXPECT_GE(absent.effectiveThreadCount(), 2);
    EXPECT_LE(absent.effectiveThreadCount(), 16);
}

// The type must match exactly: "XFS" is refused though "xfs" is accepted, and a type that isn't
// known to share blocks gives false.
TEST(ScanOptions, ClonesAreCountedOnceOnlyWhereTheFileSystemSharesBlocks) {
    struct Case {
        const char* type;
        bool clones;
    } cases[] = {{"apfs", true},   {"xfs", true},   {"btrfs", true}, {"ext4", false},
                 {"tmpfs", false}, {"nfs4", false}, {"XFS", false},  {"", false}};
    for (auto c : cases) EXPECT_EQ(fileSystemClones(c.type), c.clones) << c.type;
}

TEST(ScanError, TextsAndEquality) {
    EXPECT_EQ(ScanError::cannotOpen({"open", "/x", ENOENT}).message(),
              std::string("Couldn't open /x: ") + std::strerror(ENOENT) + ".");
    EXPECT_EQ(ScanError::notADirectory("/etc/passwd").message(), "/etc/passwd isn't a folder.");
    EXPECT_EQ(ScanError::networkVolume("/mnt/share").message(),
              "/mnt/share is on a network volume. Network scans are off by default.");
    EXPECT_EQ(ScanError::cancelled().message(), "The scan was cancelled.");
    // Equality includes the errno: the same call and path with another code is a different error.
    EXPECT_NE(ScanError::cannotOpen({"open", "/x", ENOENT}), ScanError::cannotOpen({"open", "/x", EACCES}));
    EXPECT_EQ(ScanError::cannotOpen({"open", "/x", EACCES}), ScanError::cannotOpen({"open", "/x", EACCES}));
    // EACCES and EPERM both count as a refusal of permission; other codes and other kinds of error
    // don't.
    EXPECT_TRUE(ScanError::cannotOpen({"open", "/x", EACCES}).permissionDenied());
    EXPECT_TRUE(ScanError::cannotOpen({"open", "/x", EPERM}).permissionDenied());
    EXPECT_FALSE(ScanError::cannotOpen({"open", "/x", ENOENT}).permissionDenied());
    EXPECT_FALSE(ScanError::notADirectory("/x").permissionDenied());
}

TEST(ScanError, APersonReadsItInTheirLanguageWhileLogsKeepEnglish) {
    // The lookup is keyed by context and English pattern, and nullopt falls back to English. In a
    // translated pattern a doubled apostrophe yields one, and {0} takes the path as it is, so
    // braces or an apostrophe within a path must come through unchanged.
    support::installTranslations([](const char* context, const char* english) -> std::optional<std::string> {
        if (std::string(context) != "Scanner") return std::nullopt;
        if (std::string(english) == "{0} isn't a folder.") return "{0} n''est pas un dossier.";
        if (std::string(english) == "The scan was cancelled.") return "L''analyse a été annulée.";
        return std::nullopt;
    });
    const struct {
        ScanError error;
        std::string english;
        std::string shown;
    } cases[] = {
        {ScanError::notADirectory("/etc/{passwd}"), "/etc/{passwd} isn't a folder.",
         "/etc/{passwd} n'est pas un dossier."},
        {ScanError::cancelled(), "The scan was cancelled.", "L'analyse a été annulée."},
        // Without a translation: the English text.
        {ScanError::networkVolume("/mnt/it's"), "/mnt/it's is on a network volume. Network scans are off by default.",
         "/mnt/it's is on a network volume. Network scans are off by default."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.english);
        EXPECT_EQ(c.error.shownMessage(), c.shown);
    }
    // Takes the lookup away again so that later tests in the same process see English.
    support::installTranslations({});
}

// A line counts when it has exactly two fields and the first starts with a slash. Repeated tabs
// act as one, so "/a", two tabs and "A" give a pair, while "no-slash" and the line with a third
// field are dropped. Besides the newline, U+2028, U+0085, vertical tab and form feed end a line,
// and a carriage return doesn't end up in the name.
TEST(ScanOptions, FirmlinkListParsing) {
    struct Case {
        const char* text;
        std::vector<Firmlink> expected;
    } cases[] = {
        {"/Users\tUsers\n/Applications\tApplications\n", {{"/Users", "Users"}, {"/Applications", "Applications"}}},
        {"/a\t\tA\r\n\n/b\tB\rno-slash\tX\n/c\tC\tthird\n", {{"/a", "A"}, {"/b", "B"}}},
        {"/d\tD\xe2\x80\xa8/e\tE\xc2\x85/f\tF\v/g\tG\f", {{"/d", "D"}, {"/e", "E"}, {"/f", "F"}, {"/g", "G"}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Firmlink::parse(c.text), c.expected) << c.text;
}

// By default the folder was read without error and is no mount point; a case sets either value to
// bring in that reason.
DirectoryReader::Entry folderEntry(std::string_view name, std::uint32_t error = 0, std::uint32_t mount = 0) {
    DirectoryReader::Entry e;
    e.name = name;
    e.objectType = 2;
    e.error = error;
    e.mountStatus = mount;
    return e;
}

// Several cases fit more than one reason, which fixes the order. "/private/secret" with EIO and a
// mount is also on the protected list, yet gives readError; "/System/Volumes/Data/Users" is on
// that list too, yet gives firmlinkDuplicate. Names and paths compare exactly, so ".FSEventsd" and
// a path with a trailing slash match nothing.
TEST(ScanPolicy, SkipReasonsInOrder) {
    // Both policies get the same firmlink, but only a scan from "/" would meet its target twice,
    // as "/Users" and under "/System/Volumes/Data". Only that scan treats the second as a
    // duplicate and enters the Data mount point.
    ScanPolicy root("/", {{"/Users", "Users"}}, {"/System/Volumes/Data/Users", "/private/secret"});
    ScanPolicy other("/Users", {{"/Users", "Users"}}, {"/Users/me/Desktop"});
    struct Case {
        const ScanPolicy* policy;
        DirectoryReader::Entry entry;
        std::string path;
        std::optional<Reason> expected;
    } cases[] = {
        {&root, folderEntry("Users"), "/System/Volumes/Data/Users", Reason::firmlinkDuplicate},
        {&root, folderEntry("Data", 0, 1), "/System/Volumes/Data", std::nullopt},
        {&root, folderEntry("mnt", 0, 1), "/mnt", Reason::mountPoint},
        {&root, folderEntry("secret", EIO, 1), "/private/secret", Reason::readError},
        {&root, folderEntry("secret"), "/private/secret", Reason::needsPermission},
        {&root, folderEntry(".fseventsd"), "/.fseventsd", Reason::managedByMacOS},
        {&root, folderEntry(".FSEventsd"), "/.FSEventsd", std::nullopt},
        {&root, folderEntry("fseventsd"), "/fseventsd", std::nullopt},
        {&other, folderEntry("Users"), "/System/Volumes/Data/Users", std::nullopt},
        {&other, folderEntry("Data", 0, 1), "/System/Volumes/Data", Reason::mountPoint},
        {&other, folderEntry("Desktop"), "/Users/me/Desktop", Reason::needsPermission},
        {&other, folderEntry("Desktop"), "/Users/me/Desktop/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.policy->skipReason(c.entry, c.path), c.expected) << c.path;
    EXPECT_TRUE(other.firmlinkDuplicates.empty());
    EXPECT_TRUE(other.enteredMountPoints.empty());
}

// Here the starting folder itself is judged from its path alone, so the name comes from the last
// component, with a trailing slash ignored. "/Users/me" may be scanned although a folder inside it
// is protected, because the whole path must match.
TEST(ScanPolicy, RootSkipReasons) {
    ScanPolicy root("/", {{"/Users", "Users"}}, {"/Users/me/Documents"});
    EXPECT_EQ(root.rootSkipReason("/System/Volumes/Data/Users"), Reason::firmlinkDuplicate);
    EXPECT_EQ(root.rootSkipReason("/Users/me/Documents"), Reason::needsPermission);
    EXPECT_EQ(root.rootSkipReason("/Volumes/Disk/.Spotlight-V100"), Reason::managedByMacOS);
    EXPECT_EQ(root.rootSkipReason("/Volumes/Disk/.Spotlight-V100/"), Reason::managedByMacOS);
    EXPECT_EQ(root.rootSkipReason("/Users/me"), std::nullopt);
    EXPECT_EQ(root.rootSkipReason("/"), std::nullopt);
}

TEST(FullDiskAccess, ProtectedFoldersOfAHome) {
    PathSet expected{"/home/me/Desktop", "/home/me/Documents", "/home/me/Downloads",
                     "/home/me/Library/Mobile Documents", "/home/me/Library/CloudStorage"};
    EXPECT_EQ(FullDiskAccessProbe::protectedFolders("/home/me"), expected);
    // A trailing slash must not lead to "/home/me//Desktop", which an exact path comparison would
    // miss.
    EXPECT_EQ(FullDiskAccessProbe::protectedFolders("/home/me/"), expected);
}

}  // namespace
}  // namespace scanner
