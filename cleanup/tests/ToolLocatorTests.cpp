/*
 * Exercises ToolLocator against a real folder tree: its standard folder list, its choice of the
 * newest Node version, lookup by tool name, and the search path it builds for a tool. The fixture
 * gives each of its tests a fresh temporary folder, where scripts, links and folders with chosen
 * owners and modes are planted before the locator's answer is compared with the planted path. For
 * conda, the second argument of locate matters: it is an item inside an environment, and the conda
 * expected back is the one in that environment's bin folder. Those tests hand files to other
 * owners, so the process running them needs the right to call chown that way.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "cleanup/ToolLocator.h"
#include "support/testing/AsNobody.h"

namespace cleanup {
namespace {

namespace fs = std::filesystem;

class ToolLocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this buffer, so it has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/tool-locator-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // Returns the path as a string so that a test can compare it directly with what locate gives
    // back. The mode is set by a separate chmod because a file created by a stream gets no execute
    // bits, and the umask would narrow its mode further.
    std::string executable(const fs::path& path, mode_t mode = 0755) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), mode);
        return path.string();
    }
    fs::path root;
};

TEST_F(ToolLocatorTest, StandardFoldersWithAndWithoutNvm) {
    const std::string home = (root / "home").string();
    fs::create_directories(home);
    // This home has no .nvm folder yet, so the list holds only the fixed entries.
    auto plain = ToolLocator::standard(home);
    // An assertion that ends the test, because the checks below index up to 23 and would read past
    // the end of a shorter list.
    ASSERT_EQ(plain.folders.size(), 24u);
    EXPECT_EQ(plain.folders[0], "/opt/homebrew/bin");
    EXPECT_EQ(plain.folders[6], "/sbin");
    EXPECT_EQ(plain.folders[7], home + "/.local/bin");
    EXPECT_EQ(plain.folders[13], home + "/Library/pnpm");
    EXPECT_EQ(plain.folders[23], "/Applications/Ollama.app/Contents/Resources");

    // Only v22.3.0 should be chosen: 22 beats 18, "node-x" has no leading v, and neither has
    // "22.9.0", although its number is the highest.
    for (const char* version : {"v18.20.4", "v22.3.0", "node-x", "22.9.0"}) {
        fs::create_directories(fs::path(home) / ".nvm/versions/node" / version);
    }
    auto withNode = ToolLocator::standard(home);
    // One folder is added however many versions are installed. It takes index 7, right after /sbin
    // at 6, so the count goes from 24 to 25 and .local/bin moves from 7 to 8.
    ASSERT_EQ(withNode.folders.size(), 25u);
    EXPECT_EQ(withNode.folders[7], home + "/.nvm/versions/node/v22.3.0/bin");
    EXPECT_EQ(withNode.folders[8], home + "/.local/bin");
    EXPECT_NE(withNode, plain);
}

// Several pairs appear in both orders to show that position decides only between equal keys. As
// text "v20.9.1" would sort above "v20.10.0", but compared piece by piece 10 beats 9. "v20" has
// the key 20 and "v20.0" the key 20,0, and the longer key wins.
TEST(ToolLocator, NewestNodeVersionComparesNumbers) {
    using Names = std::vector<std::string>;
    struct Case {
        Names names;
        std::optional<std::string> newest;
    } cases[] = {
        {{}, std::nullopt},
        {{"node", "22.0.0", ".DS_Store"}, std::nullopt},
        {{"v20.9.1", "v20.10.0"}, "v20.10.0"},
        {{"v20.10.0", "v20.9.1"}, "v20.10.0"},
        {{"v20", "v20.0"}, "v20.0"},
        {{"v20.0", "v20"}, "v20.0"},
        {{"vnext"}, "vnext"},                     // no number at all: an empty key still counts
        {{"v21.0.0-rc", "v21.0"}, "v21.0.0-rc"},  // equal keys: the first listed wins
        {{"v21.0", "v21.0.0-rc"}, "v21.0"},
        {{"v9..1", "v9.0"}, "v9..1"},  // empty pieces dropped: 9,1 beats 9,0
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolLocator::newestNodeVersion(c.names), c.newest) << ::testing::PrintToString(c.names);
}

TEST_F(ToolLocatorTest, LocateSearchesFoldersInOrderForExecutableFiles) {
    auto first = root / "first", second = root / "second", third = root / "third";
    executable(first / "docker");
    executable(second / "docker");
    fs::create_directories(first / "kubectl");  // a folder named like the tool
    executable(second / "kubectl");
    executable(first / "plain", 0644);  // not executable
    executable(third / "plain");
    executable(third / "real");
    fs::create_directories(second);
    // The link and its target lie in different folders, so the answer shows whether the link was
    // resolved.
    fs::create_symlink(third / "real", second / "linked");
    // A link to nothing in the first folder must be passed over, leaving the script of the same
    // name in the third to be found.
    fs::create_symlink(root / "nowhere", first / "dangling");
    executable(third / "dangling");
    // The missing folder sits in the middle to show that it does not end the search: "plain" and
    // "dangling" are found only beyond it.
    ToolLocator locator{{first.string(), (root / "missing").string(), second.string(), third.string()}};

    struct Case {
        const char* name;
        std::optional<std::string> found;
    } cases[] = {
        {"docker", (first / "docker").string()},
        {"kubectl", (second / "kubectl").string()},
        {"plain", (third / "plain").string()},
        {"linked", (second / "linked").string()},  // found under the link's own path
        {"dangling", (third / "dangling").string()},
        {"absent", std::nullopt},
        {"", std::nullopt},
        {"./docker", std::nullopt},
        {"first/docker", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(locator.locate(c.name, "/x/y"), c.found) << c.name;
    // This path names a real executable, yet it yields nothing, as do the names with a slash
    // above: a tool is looked up by its bare name only.
    auto absolute = (first / "docker").string();
    EXPECT_EQ(locator.locate(absolute, "/x/y"), std::nullopt);
}

TEST_F(ToolLocatorTest, CondaComesOnlyFromATrustedEnvironment) {
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool condaMeta;
        bool found;
    } cases[] = {
        {"root-owned, conda-meta", 0, 0755, true, true},     {"no conda-meta", 0, 0755, false, false},
        {"owned by another user", 65534, 0755, true, false}, {"group-writable", 0, 0775, true, false},
        {"writable by others", 0, 0757, true, false},        {"not executable", 0, 0644, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto environment = root / "miniconda3";
        // Each case starts from nothing, otherwise the conda-meta folder of the first case would
        // still be there for the case that must have none.
        fs::remove_all(environment);
        auto conda = executable(environment / "bin/conda", c.mode);
        ASSERT_EQ(::chown(conda.c_str(), c.owner, 0), 0);
        ASSERT_EQ(::chmod(conda.c_str(), c.mode), 0);  // chown may clear bits
        if (c.condaMeta) fs::create_directories(environment / "conda-meta");
        fs::create_directories(root / "elsewhere");
        // A second, runnable conda stands in a listed folder. An expected nullopt therefore also
        // proves that the lookup does not fall back to the folder list for conda.
        executable(root / "elsewhere/conda");
        ToolLocator locator{{(root / "elsewhere").string()}};
        auto found = locator.locate("conda", (environment / "pkgs").string());
        EXPECT_EQ(found, c.found ? std::optional<std::string>(conda) : std::nullopt);
    }
}

// The system picks one class of permission bits, owner first, then group, then others, and that
// class alone decides. With mode 0744 and the user's group, the group digit 4 gives reading
// without execution. With 0754 and root's group, the user falls under others, again 4, and the
// group's 5 does not help.
TEST_F(ToolLocatorTest, AnotherUserRunsCondaByItsOwnerGroupOrOtherBits) {
    using support::testing::nobody;
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool found;
    } cases[] = {
        // conda is opened for reading first, so each readable; then its execute bits decide.
        {"the user's own", nobody, 0, 0700, true},
        {"the user's own, not executable", nobody, 0, 0600, false},
        {"root's, the user's group", 0, nobody, 0750, true},
        {"root's, the user's group, not executable", 0, nobody, 0744, false},
        {"root's, for others", 0, 0, 0705, true},
        {"root's, executable by its group only", 0, 0, 0754, false},
    };
    // mkdtemp creates the folder with mode 0700, which would stop the other user before reaching
    // any environment.
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto environment = root / "miniconda3";
        fs::remove_all(environment);
        auto conda = executable(environment / "bin/conda", c.mode);
        fs::create_directories(environment / "conda-meta");
        ASSERT_EQ(::chown(conda.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(conda.c_str(), c.mode), 0);  // chown may clear bits
        const std::string item = (environment / "pkgs").string();
        // The result comes back as an exit code: 0 for nothing found, 1 for the expected conda, 2
        // for some other path. A wrong path thus fails both kinds of case.
        const int answer = support::testing::exitCodeAsNobody([&] {
            auto found = ToolLocator{{}}.locate("conda", item);
            return !found ? 0 : *found == conda ? 1 : 2;
        });
        EXPECT_EQ(answer, c.found ? 1 : 0);
    }
}

// Each case changes one thing in an environment that is otherwise accepted. The first changes
// nothing, which shows that the refusals come from the planted change and not from the setup.
TEST_F(ToolLocatorTest, ALinkedCondaOrAnEnvironmentOthersCanChangeIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& environment)> plant;
        bool found;
    };
    const Case cases[] = {
        {"a trusted environment", [](const fs::path&) {}, true},
        {"conda is a link to env",
         [](const fs::path& environment) {
             fs::remove(environment / "bin/conda");
             fs::create_symlink("/usr/bin/env", environment / "bin/conda");
         },
         false},
        {"bin is a link",
         [](const fs::path& environment) {
             // The real folder is kept under another name, so conda can still be reached through
             // the link and only the link itself is left to object to.
             fs::rename(environment / "bin", environment / "real-bin");
             fs::create_directory_symlink(environment / "real-bin", environment / "bin");
         },
         false},
        {"group-writable environment", [](const fs::path& environment) { ::chmod(environment.c_str(), 0775); }, false},
        {"bin writable by others", [](const fs::path& environment) { ::chmod((environment / "bin").c_str(), 0777); },
         false},
        {"environment owned by another user",
         [](const fs::path& environment) { ASSERT_EQ(::chown(environment.c_str(), 65534, 65534), 0); }, false},
        {"conda-meta is a link",
         [](const fs::path& environment) {
             fs::remove_all(environment / "conda-meta");
             fs::create_directory_symlink("/tmp", environment / "conda-meta");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto environment = root / "envs" / "shared";
        // Clears the whole parent folder, including the real-bin folder that an earlier case
        // leaves behind.
        fs::remove_all(root / "envs");
        auto conda = executable(environment / "bin/conda", 0755);
        fs::create_directories(environment / "conda-meta");
        ::chmod(environment.c_str(), 0755);
        ::chmod((environment / "bin").c_str(), 0755);
        // Has to follow the two chmod calls above, which would otherwise undo the modes a case
        // plants.
        c.plant(environment);
        ToolLocator locator{{}};
        auto found = locator.locate("conda", (environment / "pkgs").string());
        EXPECT_EQ(found, c.found ? std::optional<std::string>(conda) : std::nullopt);
    }
    // The environment's bin folder never comes first in the search path of its conda.
    ToolLocator locator{{}};
    const std::string path = locator.searchPath((root / "envs/shared/bin/conda").string());
    EXPECT_EQ(path.find((root / "envs/shared/bin").string()), std::string::npos) << path;
    // For a tool other than conda the tool's own folder does lead the path, even though it was
    // never created here.
    EXPECT_TRUE(locator.searchPath((root / "tools/tool").string()).starts_with((root / "tools").string()));
}

TEST_F(ToolLocatorTest, SearchPathStartsWithTheToolsFolderAndListsExistingFoldersOnce) {
    auto a = root / "a", c = root / "c";
    fs::create_directories(a);
    fs::create_directories(c);
    // The list mixes a missing folder, a repeated one and a system folder, so dropping, merging
    // and the final system entries are checked together.
    ToolLocator locator{{a.string(), (root / "b-missing").string(), c.string(), "/usr/bin", a.string()}};
    std::string expected = a.string() + ":" + c.string() + ":/usr/bin";
    // /usr/bin is left out of this loop because the list already names it, and it must not appear
    // twice. The others are expected only where the machine has them.
    for (const char* system : {"/bin", "/usr/sbin", "/sbin"}) {
        if (fs::exists(system)) expected += std::string(":") + system;
    }
    EXPECT_EQ(locator.searchPath((a / "tool").string()), expected);
    // The tool's own folder comes first even when it is not listed and does not exist.
    EXPECT_TRUE(locator.searchPath("/nowhere/bin/tool").starts_with("/nowhere/bin:" + a.string() + ":"));
}

}  // namespace
}  // namespace cleanup
