// The application's folders in the desktop's base folders, and the one move of the earlier layout.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/paths/AppFolders.h"
#include "support/testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::AppFolders;
using support::testing::TempFolder;

const std::string id = "org.example.App";

// A file that cannot be opened reads as empty text, so the tests compare against content that is
// not empty.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeAll(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the content is written before
    // the test goes on.
    std::ofstream(path, std::ios::binary) << text;
}

/// Every regular file under a folder with its content, by path relative to it.
std::map<std::string, std::string> filesUnder(const fs::path& root) {
    // Only regular files are listed, so an empty folder does not show. Keys look like
    // "Scans/last.scan", and the map's ordering makes comparisons independent of the order in
    // which the folder is read.
    std::map<std::string, std::string> files;
    // A missing folder gives an empty map, so a comparison fails with a readable difference
    // instead of an exception.
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = readAll(entry.path());
    return files;
}

// A made-up environment whose HOME is a temporary folder, so the tests stay away from the user's
// real files.
struct Home {
    TempFolder folder{"pardle-app-folders"};
    std::map<std::string, std::string> variables;
    std::function<const char*(const char*)> environment() const {
        // The function captures this and looks variables up when called, so the Home must outlive
        // it, and later changes to the map are seen. The returned pointer holds until that
        // variable is changed or removed.
        return [this](const char* name) -> const char* {
            auto it = variables.find(name);
            // An unset variable gives null, as getenv does.
            return it == variables.end() ? nullptr : it->second.c_str();
        };
    }
    Home() { variables["HOME"] = folder.path(); }
};

TEST(AppFolders, FollowTheBaseFolderVariablesWhenTheyHoldAbsolutePaths) {
    Home home;
    EXPECT_EQ(AppFolders::of(id, home.environment()),
              (AppFolders{home.folder.path() + "/.config/" + id, home.folder.path() + "/.cache/" + id,
                          home.folder.path() + "/.local/share/" + id}));
    home.variables["XDG_CONFIG_HOME"] = "/c";
    // A relative value counts as unset, so the cache is expected under HOME again while the other
    // two follow their variables.
    home.variables["XDG_CACHE_HOME"] = "relative/cache";
    home.variables["XDG_DATA_HOME"] = "/d";
    EXPECT_EQ(AppFolders::of(id, home.environment()),
              (AppFolders{"/c/" + id, home.folder.path() + "/.cache/" + id, "/d/" + id}));
    Home homeless;
    // Without HOME the base becomes "/", which gives /.cache/org.example.App. Only the path is
    // compared; nothing is created there.
    homeless.variables.clear();
    EXPECT_EQ(AppFolders::of(id, homeless.environment()).cache, fs::path("/.cache/" + id));
}

TEST(AppFolders, MoveTheEarlierLayoutOnceAndLoseNothing) {
    Home home;
    // Puts the cache outside the default place, so the test shows that files go to the folders
    // passed in.
    home.variables["XDG_CACHE_HOME"] = home.folder.path() + "/cache";
    const fs::path config = home.folder.path() + "/.config";
    const fs::path data = home.folder.path() + "/.local/share/" + id;
    // The layout of earlier versions: settings loose in the configuration folder, the scan's files
    // with the history.
    writeAll(config / (id + ".plist"), "app settings");
    writeAll(config / (id + ".plist.bad"), "damaged settings");
    writeAll(config / (id + ".agent.plist"), "agent settings");
    // Shares the folder and the ending but not the identifier, so it must stay: the move goes by
    // exact names, not by a pattern.
    writeAll(config / "org.example.Other.plist", "another program's settings");
    writeAll(data / "Scans/last.scan", std::string(100000, 's'));
    writeAll(data / "Scans/growth-current.plist", "current");
    writeAll(data / "Scans/growth-previous.plist", "previous");
    writeAll(data / "Explanations.json", "{\"cached\": 1}");
    // The history and the journals already are where they belong, and the move must leave them
    // there.
    writeAll(data / "History/history.sqlite", "history");
    writeAll(data / "Cleanups/2024-05-01.jsonl", "journal");
    ::chmod((data / "Scans/last.scan").c_str(), 0600);

    const auto folders = AppFolders::of(id, home.environment());
    const auto first = platform::moveEarlierLayout(id, folders, home.environment());
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(first.problems.empty()) << first.problems.front();
    // Five items: three settings files (no ".agent.plist.bad" was written), the Scans folder,
    // which counts once whatever it holds, and Explanations.json.
    EXPECT_EQ(first.moved.size(), 5u);

    EXPECT_EQ(filesUnder(folders.config), (std::map<std::string, std::string>{
                                              {id + ".agent.plist", "agent settings"},
                                              {id + ".plist", "app settings"},
                                              {id + ".plist.bad", "damaged settings"},
                                          }));
    EXPECT_EQ(filesUnder(folders.cache), (std::map<std::string, std::string>{
                                             {"Explanations.json", "{\"cached\": 1}"},
                                             {"Scans/growth-current.plist", "current"},
                                             {"Scans/growth-previous.plist", "previous"},
                                             {"Scans/last.scan", std::string(100000, 's')},
                                         }));
    // The data variable is unset, so this is the same folder the scan files came from; only what
    // was not moved may remain.
    EXPECT_EQ(filesUnder(folders.data), (std::map<std::string, std::string>{
                                            {"Cleanups/2024-05-01.jsonl", "journal"},
                                            {"History/history.sqlite", "history"},
                                        }));
    EXPECT_EQ(readAll(config / "org.example.Other.plist"), "another program's settings");
    EXPECT_FALSE(fs::exists(config / (id + ".plist")));
    struct stat info {};
    ASSERT_EQ(::stat((folders.cache / "Scans/last.scan").c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions, which must still be the 0600
    // set before the move.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Once moved, a later launch finds nothing to do.
    const auto again = platform::moveEarlierLayout(id, folders, home.environment());
    // The earlier paths are gone, so each pair is skipped at the first look-up and none reaches
    // the check for a taken target.
    EXPECT_TRUE(again.moved.empty());
    EXPECT_TRUE(again.problems.empty());
    EXPECT_TRUE(again.keptBeside.empty());
}

TEST(AppFolders, KeepBothWhenTheNewPlaceIsTaken) {
    Home home;
    const fs::path config = home.folder.path() + "/.config";
    const auto folders = AppFolders::of(id, home.environment());
    writeAll(config / (id + ".plist"), "earlier");
    // Creates the application's own folder with a file of the same name, so the new place is taken
    // before the move starts.
    writeAll(folders.config / (id + ".plist"), "newer");
    const auto result = platform::moveEarlierLayout(id, folders, home.environment());
    EXPECT_TRUE(result.moved.empty());
    // The list names the earlier path, not the new one, and both files must keep their content.
    EXPECT_EQ(result.keptBeside, std::vector<std::string>{(config / (id + ".plist")).string()});
    EXPECT_EQ(readAll(config / (id + ".plist")), "earlier");
    EXPECT_EQ(readAll(folders.config / (id + ".plist")), "newer");
}

TEST(AppFolders, MoveAFolderToAnotherFileSystemWhole) {
    TempFolder here{"pardle-move-from"};
    struct stat shm {
    }, tmp{};
    // Different device numbers mean that a rename between the two fails with EXDEV, which forces
    // the copy. On one file system the test would pass through the plain rename and prove nothing
    // about copying.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(here.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "/dev/shm is not another file system here";
    // The process id keeps test runs at the same time apart, and a leftover folder under the same
    // name is removed next.
    const fs::path other = fs::path("/dev/shm") / ("pardle-move-to-" + std::to_string(::getpid()));
    fs::remove_all(other);
    writeAll(fs::path(here.path()) / "Scans/last.scan", "scan");
    writeAll(fs::path(here.path()) / "Scans/inner/growth-current.plist", "growth");
    std::string problem;
    // The target's parent does not exist at this point, so moveItem has to make it as well.
    ASSERT_TRUE(platform::moveItem(fs::path(here.path()) / "Scans", other / "Scans", problem)) << problem;
    // A successful move can still report a problem when the original could not be removed, so the
    // text is checked separately.
    EXPECT_EQ(problem, "");
    EXPECT_EQ(filesUnder(other), (std::map<std::string, std::string>{{"Scans/inner/growth-current.plist", "growth"},
                                                                     {"Scans/last.scan", "scan"}}));
    EXPECT_FALSE(fs::exists(fs::path(here.path()) / "Scans"));
    // Nothing half-copied is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1);
    // This folder lies outside the TempFolder, so the test removes it itself.
    fs::remove_all(other);
}

}  // namespace
