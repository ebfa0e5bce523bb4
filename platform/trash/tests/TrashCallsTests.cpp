/*
 * Runs the Trash calls against real files, folders and mounts, and compares paths, error codes and
 * what is left on disk. The volume tests point XDG_DATA_HOME at a folder on a different device,
 * which rules out the home Trash and brings the volume's own folders into play. Folders of a
 * second user are planted by code run as nobody, on a scratch volume made anew for each case.
 * Tests skip where no second volume or mount is available, and those that set XDG_DATA_HOME unset
 * it at their end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/trash/TrashCalls.h"
#include "platform/trash/tests/ScratchVolume.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

TEST(SystemTrashCalls, PathsArePercentEncodedByteByByte) {
    struct Case {
        std::string path, encoded;
    };
    // The two bytes of the accented letter become two escapes, and a byte that is not valid UTF-8
    // is encoded just the same. The newline case matters because a .trashinfo is read line by
    // line: a raw newline would end the Path entry early.
    const Case cases[] = {
        {"/home/u/a-b_c.d~e", "/home/u/a-b_c.d~e"},
        {"/x/My File #1%.txt", "/x/My%20File%20%231%25.txt"},
        {"/x/caf\xC3\xA9", "/x/caf%C3%A9"},
        {"/x/\xFF\n", "/x/%FF%0A"},
    };
    for (const auto& c : cases) EXPECT_EQ(percentEncodedPath(c.path), c.encoded);
}

TEST(SystemTrashCalls, RenameNeverReplacesAndLocksAreExclusive) {
    // mkdtemp writes the final name over the X characters in place, so the string must be
    // modifiable and is copied to `dir` only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "trash-calls-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern;
    int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(::open((dir + "/a").c_str(), O_CREAT | O_WRONLY, 0600));
    ::close(::open((dir + "/b").c_str(), O_CREAT | O_WRONLY, 0600));
    auto taken = renameNoReplace(folder, "a", folder, "b");
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().code, EEXIST);
    // Succeeds only if the refused rename above left "a" where it was.
    EXPECT_TRUE(renameNoReplace(folder, "a", folder, "c"));
    auto gone = renameNoReplace(folder, "a", folder, "d");
    ASSERT_FALSE(gone);
    // "a" is now "c", so a missing source must give its own code, distinct from the EEXIST of a
    // taken destination.
    EXPECT_EQ(gone.error().code, ENOENT);

    // Two separate opens are needed: flock treats them as rivals even within one process, whereas
    // a dup of `first` would share its lock.
    int first = ::open((dir + "/b").c_str(), O_RDWR);
    int second = ::open((dir + "/b").c_str(), O_RDWR);
    EXPECT_TRUE(lockExclusiveNoWait(first));
    auto held = lockExclusiveNoWait(second);
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error().code, EWOULDBLOCK);
    ::close(first);
    // Closing `first` dropped its lock, since no other descriptor shared that open, so the same
    // call on `second` now succeeds.
    EXPECT_TRUE(lockExclusiveNoWait(second));
    ::close(second);
    ::close(folder);
    std::filesystem::remove_all(dir);
}

TEST(SystemTrashCalls, AVolumesSharedTrashIsUsedOnlyWhenStickyAndNotALink) {
    // Needs a second writable volume (/dev/shm) without a shared Trash of its own.
    struct stat shm {
    }, tmp{};
    // The two devices must differ, or the home Trash below would serve the item and the volume's
    // folders would not be reached. symlink_status looks at the link itself, so a dangling
    // ".Trash" link also counts as present and makes the test skip.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(std::filesystem::temp_directory_path().c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev || ::access("/dev/shm", W_OK) != 0 ||
        std::filesystem::exists(std::filesystem::symlink_status("/dev/shm/.Trash"))) {
        GTEST_SKIP() << "no second writable volume free to use";
    }
    const std::string uid = std::to_string(::getuid());
    // Remembered so that the cleanup in the loop does not delete a Trash folder the user already
    // had on this volume.
    const bool hadOwn = std::filesystem::exists("/dev/shm/.Trash-" + uid);
    std::string home = (std::filesystem::temp_directory_path() / "trash-calls-home-XXXXXX").string();
    ASSERT_NE(::mkdtemp(home.data()), nullptr);
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string expected;
    };
    // Each chmod repeats the mode because mkdir's is reduced by the umask. The link case aims at
    // "/tmp", normally a sticky folder itself, so following the link would satisfy the sticky
    // test; it is refused for being a link.
    const Case cases[] = {
        {"sticky folder",
         [] {
             ::mkdir("/dev/shm/.Trash", 01777);
             ::chmod("/dev/shm/.Trash", 01777);
         },
         "/dev/shm/.Trash/" + uid},
        {"folder without the sticky bit",
         [] {
             ::mkdir("/dev/shm/.Trash", 0777);
             ::chmod("/dev/shm/.Trash", 0777);
         },
         "/dev/shm/.Trash-" + uid},
        {"link to a sticky folder", [] { ::symlink("/tmp", "/dev/shm/.Trash"); }, "/dev/shm/.Trash-" + uid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // This call already makes the folder with its "files" and "info", so the move further down
        // finds them in place and must choose the same folder again.
        auto folder = trashFolderFor(shm.st_dev, "/dev/shm");
        ASSERT_TRUE(folder);
        EXPECT_EQ(folder->first, c.expected);
        EXPECT_EQ(folder->second, "/dev/shm");
        EXPECT_TRUE(std::filesystem::is_directory(c.expected + "/files"));
        EXPECT_TRUE(std::filesystem::is_directory(c.expected + "/info"));

        // An item of that volume lands there, recorded relative to the volume's top folder.
        char itemFolder[] = "/dev/shm/trash-calls-item-XXXXXX";
        ASSERT_NE(::mkdtemp(itemFolder), nullptr);
        const std::string folderPath = itemFolder;
        ::close(::open((folderPath + "/my item").c_str(), O_CREAT | O_WRONLY, 0600));
        int parent = ::open(itemFolder, O_RDONLY | O_DIRECTORY);
        // The numbers given to the candidate function start at 1, so the first free name is "my
        // item 1". Deletion time 0 will do, as the date is not compared.
        auto moved = moveToTrash(
            parent, folderPath, "my item", [](int i) { return "my item " + std::to_string(i); }, 0);
        ::close(parent);
        ASSERT_TRUE(moved);
        EXPECT_EQ(*moved, c.expected + "/files/my item 1");
        std::ifstream info(c.expected + "/info/my item 1.trashinfo");
        std::string text((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
        // "/dev/shm" has 8 characters, so substr(9) also drops the slash and leaves the path
        // relative to the top folder. The newlines on both sides make the whole Path line match,
        // so a longer absolute path would not pass.
        EXPECT_NE(text.find("\nPath=" + folderPath.substr(9) + "/my%20item\n"), std::string::npos) << text;
        std::filesystem::remove_all(folderPath);
        std::error_code ignored;
        // For the link case this removes the link and not the folder it points to. The error_code
        // form keeps a failed cleanup from throwing.
        std::filesystem::remove_all("/dev/shm/.Trash", ignored);
        if (!hadOwn) std::filesystem::remove_all("/dev/shm/.Trash-" + uid, ignored);
    }
    ::unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(home);
}

TEST(SystemTrashCalls, TrashFoldersAnotherUserMadeAreNeverUsed) {
    // The victim is this process; the other user (nobody) plants folders on a volume whose top
    // folder anyone may write to, before anything is trashed there.
    if (::getuid() == support::testing::nobody) GTEST_SKIP() << "runs as another user than nobody";
    const std::string uid = std::to_string(::getuid());
    // The home Trash lies outside the scratch volume, so its device does not match the item's and
    // the volume's folders are used.
    support::testing::TempFolder home("trash-calls-home");
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    // The umask is cleared first so that planted folders get exactly the modes written in the
    // cases, such as 0777 and 01777.
    auto asNobody = [](const std::function<void()>& plant) {
        return support::testing::exitCodeAsNobody([&] {
            ::umask(0);
            plant();
            return 0;
        });
    };
    struct Case {
        const char* name;
        std::function<void(const std::string& top)> plant;    ///< as nobody
        std::function<void(const std::string& top)> prepare;  ///< as ourselves
        const char* expected;  ///< the folder used, relative to the top; empty: the move is refused
    };
    const std::string own = ".Trash/" + uid;
    // A planted "$uid" folder fails the owner check. With its owner corrected, "files" still
    // belongs to nobody and fails instead. Our own folder at 0755 fails the exact-mode rule, and a
    // linked "info" cannot be opened. Those four cases fall back to ".Trash-$uid". A ".Trash"
    // owned by nobody is accepted, because only its sticky bit and the folder inside count. In the
    // last two cases ".Trash-$uid" itself is spoiled, nothing is left to try, and the move is
    // refused.
    const Case cases[] = {
        {"the user's folder in .Trash made by another user",
         [&](const std::string& top) {
             ::mkdir((top + "/.Trash").c_str(), 01777);
             ::mkdir((top + "/" + own).c_str(), 0777);
             ::mkdir((top + "/" + own + "/files").c_str(), 0777);
             ::mkdir((top + "/" + own + "/info").c_str(), 0777);
         },
         {},
         ".Trash-"},
        {".Trash itself made by another user, the user's folder then made by us",
         [&](const std::string& top) { ::mkdir((top + "/.Trash").c_str(), 01777); },
         {},
         ".Trash/"},
        {"files inside our own folder made by another user",
         [&](const std::string& top) {
             ::mkdir((top + "/.Trash").c_str(), 01777);
             ::mkdir((top + "/" + own).c_str(), 0777);
             ::mkdir((top + "/" + own + "/files").c_str(), 0700);
         },
         [&](const std::string& top) {
             ::chown((top + "/" + own).c_str(), ::getuid(), ::getgid());
             ::chmod((top + "/" + own).c_str(), 0700);
         },
         ".Trash-"},
        {"our own folder in .Trash left open to others",
         [&](const std::string& top) { ::mkdir((top + "/.Trash").c_str(), 01777); },
         [&](const std::string& top) {
             ::mkdir((top + "/" + own).c_str(), 0755);
             ::chmod((top + "/" + own).c_str(), 0755);
         },
         ".Trash-"},
        {"our info folder is a link", [&](const std::string& top) { ::mkdir((top + "/.Trash").c_str(), 01777); },
         [&](const std::string& top) {
             ::mkdir((top + "/" + own).c_str(), 0700);
             ::mkdir((top + "/" + own + "/files").c_str(), 0700);
             ::mkdir((top + "/elsewhere").c_str(), 0700);
             ::symlink((top + "/elsewhere").c_str(), (top + "/" + own + "/info").c_str());
         },
         ".Trash-"},
        {".Trash-<uid> made by another user",
         [&](const std::string& top) { ::mkdir((top + "/.Trash-" + uid).c_str(), 0777); },
         {},
         ""},
        {"files of .Trash-<uid> made by another user",
         [&](const std::string& top) {
             ::mkdir((top + "/.Trash-" + uid).c_str(), 0777);
             ::mkdir((top + "/.Trash-" + uid + "/files").c_str(), 0777);
         },
         [&](const std::string& top) {
             ::chown((top + "/.Trash-" + uid).c_str(), ::getuid(), ::getgid());
             ::chmod((top + "/.Trash-" + uid).c_str(), 0700);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new volume for each pass keeps folders planted by one case from reaching the next; it
        // is unmounted when the pass ends.
        platform::testing::ScratchVolume volume;
        if (!volume.mounted()) GTEST_SKIP() << "mounting a scratch volume is not allowed here";
        const std::string top = volume.path();
        ASSERT_EQ(asNobody([&] { c.plant(top); }), 0);
        // A case written with {} holds an empty std::function, which tests false and must not be
        // called.
        if (c.prepare) c.prepare(top);
        ::mkdir((top + "/work").c_str(), 0700);
        ::close(::open((top + "/work/secret").c_str(), O_CREAT | O_WRONLY, 0600));
        int parent = ::open((top + "/work").c_str(), O_RDONLY | O_DIRECTORY);
        auto moved = moveToTrash(
            parent, top + "/work", "secret", [](int i) { return "secret " + std::to_string(i); }, 0);
        ::close(parent);
        const std::string expected = c.expected;
        // Listed after the move, so a folder the move has just made should be in it.
        auto trusted = volumeTrashFolders(top, ::getuid());
        // A refused move must leave the item under its old name, and the listing must reject the
        // same folders the move did.
        if (expected.empty()) {
            EXPECT_FALSE(moved);
            EXPECT_TRUE(std::filesystem::exists(top + "/work/secret"));
            EXPECT_TRUE(trusted.empty());
            continue;
        }
        ASSERT_TRUE(moved) << moved.error().operation << " " << moved.error().code;
        // The expected value ends in "/" or "-", so adding the user id gives ".Trash/1000" or
        // ".Trash-1000" for user 1000.
        const std::string folder = top + "/" + expected + uid;
        EXPECT_EQ(*moved, folder + "/files/secret 1");
        struct stat status {};
        ASSERT_EQ(::stat(moved->c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, ::getuid());
        // The listing has to agree with the choice made by the move, naming the folder used
        // exactly once.
        EXPECT_EQ(std::count(trusted.begin(), trusted.end(), folder), 1);
        // A planted folder is never listed as one of ours.
        if (expected == ".Trash-") {
            // Holds also where the "$uid" folder is our own and just its "files" or "info" is
            // wrong, as one bad inner folder rules out the whole Trash folder.
            EXPECT_EQ(std::count(trusted.begin(), trusted.end(), top + "/" + own), 0);
        }
    }
    ::unsetenv("XDG_DATA_HOME");
}

// Before a run: whether an item on another volume has a Trash folder there this user can use, and
// why not, without making anything.
TEST(SystemTrashCalls, TrashFolderProblemsOfAVolume) {
    using support::testing::nobody;
    // The checks run as nobody, so the folder names carry that user's id and not the id of the
    // process that prepares the volume.
    const std::string id = std::to_string(nobody);
    // With a top folder of mode 0755 nobody cannot make ".Trash-<uid>", so only a sticky ".Trash"
    // or an existing folder of their own helps. A ".Trash" without the sticky bit is passed over,
    // and the error then names ".Trash-<uid>". A folder that exists with the wrong owner gives
    // EPERM under "open" instead of "mkdir", and when the fault lies one level down, "/files" is
    // part of the path.
    const struct Case {
        const char* name;
        const char* mode;                                     ///< of the volume's top folder
        std::function<void(const std::string& top)> prepare;  ///< as root
        std::optional<platform::SystemError> expected;        ///< its path relative to the top
    } cases[] = {
        {"a top folder anyone may write to", "1777", {}, std::nullopt},
        {"a top folder closed to the user", "0755", {}, platform::SystemError{"mkdir", "/.Trash-" + id, EACCES}},
        {"a shared sticky .Trash", "0755",
         [](const std::string& top) {
             ::mkdir((top + "/.Trash").c_str(), 01777);
             ::chmod((top + "/.Trash").c_str(), 01777);
         },
         std::nullopt},
        {"a .Trash that is not sticky", "0755",
         [](const std::string& top) {
             ::mkdir((top + "/.Trash").c_str(), 0777);
             ::chmod((top + "/.Trash").c_str(), 0777);
         },
         platform::SystemError{"mkdir", "/.Trash-" + id, EACCES}},
        {".Trash-<uid> made by another user", "1777",
         [&](const std::string& top) {
             ::mkdir((top + "/.Trash-" + id).c_str(), 0777);
             ::chmod((top + "/.Trash-" + id).c_str(), 0777);
         },
         platform::SystemError{"open", "/.Trash-" + id, EPERM}},
        {"the user's own .Trash-<uid> under a closed top folder", "0755",
         [&](const std::string& top) {
             ::mkdir((top + "/.Trash-" + id).c_str(), 0700);
             ::chown((top + "/.Trash-" + id).c_str(), nobody, nobody);
         },
         std::nullopt},
        {"files of the user's .Trash-<uid> made by another user", "0755",
         [&](const std::string& top) {
             ::mkdir((top + "/.Trash-" + id).c_str(), 0700);
             ::mkdir((top + "/.Trash-" + id + "/files").c_str(), 0755);
             ::chown((top + "/.Trash-" + id).c_str(), nobody, nobody);
         },
         platform::SystemError{"open", "/.Trash-" + id + "/files", EPERM}},
    };
    // Opened to everyone in the next line, so that nobody can reach it. It sits on another device
    // than the scratch volumes, so the home Trash does not answer for them.
    support::testing::TempFolder home("trash-problem-home");
    ::chmod(home.path().c_str(), 0777);
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::testing::ScratchVolume volume(c.mode);
        if (!volume.mounted()) GTEST_SKIP() << "mounting a scratch volume is not allowed here";
        const std::string top = volume.path();
        if (c.prepare) c.prepare(top);
        ::mkdir((top + "/work").c_str(), 0777);
        ::chmod((top + "/work").c_str(), 0777);
        struct stat volumeStatus {};
        ASSERT_EQ(::stat(top.c_str(), &volumeStatus), 0);
        std::optional<platform::SystemError> expected = c.expected;
        // The mount path is known only now, so the relative path of the case is completed here, on
        // a copy, as the cases are const.
        if (expected) expected->path = top + expected->path;
        // Some cases prepare this folder themselves, so the later check compares before and after
        // instead of expecting it to be absent.
        const bool hadOwnFolder = std::filesystem::exists(top + "/.Trash-" + id);
        // The comparison happens inside the callback, whose answer is a plain number: 0 for a
        // match, 1 for a difference. The problem actually found is printed to stderr, because the
        // number alone would not show it.
        EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                      const auto problem = trashFolderProblem(volumeStatus.st_dev, top + "/work");
                      if (problem != expected)
                          std::fprintf(stderr, "got %s\n", problem ? describe(*problem).c_str() : "none");
                      return problem == expected ? 0 : 1;
                  }),
                  0);
        // Nothing was made.
        EXPECT_EQ(std::filesystem::exists(top + "/.Trash-" + id), hadOwnFolder);
        // No case prepares this folder, so its presence would mean the check had made it, most
        // likely in the sticky ".Trash" case.
        EXPECT_FALSE(std::filesystem::exists(top + "/.Trash/" + id));
        // The home Trash serves its own volume, however closed the volume's top folder is.
        if (std::string(c.mode) == "0755" && !c.prepare) {
            // Reached only by the closed top folder that was just reported as a problem. With the
            // home on the same volume, the same item must have none.
            const std::string volumeHome = top + "/home";
            ::mkdir(volumeHome.c_str(), 0777);
            ::chmod(volumeHome.c_str(), 0777);
            // ".local/share/Trash" does not exist yet, so the check climbs to "home", finds the
            // volume's device there and answers before looking at the top folder.
            EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                          ::setenv("XDG_DATA_HOME", (volumeHome + "/.local/share").c_str(), 1);
                          return trashFolderProblem(volumeStatus.st_dev, top + "/work") ? 1 : 0;
                      }),
                      0);
        }
    }
    // The numeric code is turned into the system's message, and the path stands between the call's
    // name and that message.
    EXPECT_EQ(describe(platform::SystemError{"mkdir", "/media/usb/.Trash-1000", EACCES}),
              "mkdir failed for /media/usb/.Trash-1000: Permission denied");
    ::unsetenv("XDG_DATA_HOME");
}

TEST(SystemTrashCalls, OnlyTheTrashInfoAMoveWroteAndNeverUsedIsRemoved) {
    struct Case {
        const char* name;
        bool sameFile;
        bool sameText;
        bool itemInTrash;
        bool removed;
    };
    // The first row meets every condition and is the only one removed. Each other row breaks a
    // single condition, so a refusal can be traced to that one check.
    const Case cases[] = {
        {"the file written, item never moved", true, true, false, true},
        {"another file of that name", false, true, false, false},
        {"other contents", true, false, false, false},
        {"the item is in the Trash", true, true, true, false},
    };
    const std::string text = trashInfoText("/home/u/node_modules", 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::testing::TempFolder folder("trash-info");
        const std::string trash = folder.path() + "/Trash";
        std::filesystem::create_directories(trash + "/files");
        std::filesystem::create_directories(trash + "/info");
        const std::string info = trash + "/info/node_modules.trashinfo";
        // The altered text has the right text as its beginning and one byte more, so a comparison
        // that read only the expected length would miss it. The temporary stream closes at the end
        // of the statement, which puts the contents on disk before the file is examined.
        std::ofstream(info) << (c.sameText ? text : text + "x");
        if (c.itemInTrash) std::ofstream(trash + "/files/node_modules") << "item";
        struct stat written {};
        ASSERT_EQ(::stat(info.c_str(), &written), 0);
        // With sameFile false this rejects the file even though device and inode match, standing
        // in for another file that took over the name.
        auto isWritten = [&](dev_t device, ino_t inode) {
            return c.sameFile && device == written.st_dev && inode == written.st_ino;
        };
        EXPECT_EQ(removeUnusedTrashInfo(info, text, isWritten), c.removed);
        // The file must stay in every refused case, so a false answer after a deletion would fail
        // here.
        EXPECT_EQ(std::filesystem::exists(info), !c.removed);
    }
    // Only a ".trashinfo" inside an "info" folder is ever a candidate.
    support::testing::TempFolder folder("trash-info");
    // The suffix is right, the text matches and the callback below accepts any file, so the
    // refusal comes from the parent folder not being named "info".
    const std::string loose = folder.path() + "/notes.trashinfo";
    std::ofstream(loose) << text;
    EXPECT_FALSE(removeUnusedTrashInfo(loose, text, [](dev_t, ino_t) { return true; }));
    EXPECT_TRUE(std::filesystem::exists(loose));
}

}  // namespace
}  // namespace platform
