#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/processes/ProcessFolders.h"
#include "support/testing/TempFolder.h"

using platform::ProcessFolders;

TEST(ProcessFolders, ReadsThisProcessAndTellsAGoneOne) {
    auto folders = ProcessFolders::open();
    ASSERT_TRUE(folders) << folders.error().description();
    const auto ids = folders->processIds();
    ASSERT_TRUE(ids);
    EXPECT_TRUE(std::binary_search(ids->begin(), ids->end(), ::getpid())) << "the list is sorted and holds us";
    EXPECT_TRUE(std::binary_search(ids->begin(), ids->end(), 1));

    std::array<char, 4096> buffer{};
    const auto stat = folders->read(::getpid(), "stat", buffer);
    ASSERT_TRUE(stat);
    EXPECT_TRUE(stat->starts_with(std::to_string(::getpid()) + " (")) << *stat;
    EXPECT_EQ(folders->link(::getpid(), "exe").value_or(""), std::filesystem::read_symlink("/proc/self/exe").string());

    // A file larger than the buffer gives what fits.
    std::array<char, 8> small{};
    const auto cut = folders->read(::getpid(), "stat", small);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), small.size());

    // Kept open, the file is written afresh at each read.
    auto kept = folders->openFile(::getpid(), "stat");
    ASSERT_TRUE(kept);
    const std::string first(platform::ProcessFolders::readAgain(kept->get(), buffer).value_or("?"));
    {
        // Pages touched for the first time: the count of its page faults moves on.
        std::vector<char> touched(4 << 20);
        for (std::size_t i = 0; i < touched.size(); i += 4096) touched[i] = 1;
        const std::string second(platform::ProcessFolders::readAgain(kept->get(), buffer).value_or("?"));
        EXPECT_TRUE(second.starts_with(std::to_string(::getpid()) + " (")) << second;
        EXPECT_NE(first, second) << "read afresh";
    }

    // Process ids are at most 2^22 on Linux: this one is never there.
    const auto gone = folders->read(2'000'000'000, "stat", buffer);
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().isMissing()) << gone.error().description();
    EXPECT_FALSE(folders->link(2'000'000'000, "exe"));

    EXPECT_FALSE(folders->openFile(2'000'000'000, "stat"));

    // A process that ended: its file, kept open, reads no more (nor as another process's).
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    auto ofChild = folders->openFile(child, "stat");
    ASSERT_TRUE(ofChild);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(platform::ProcessFolders::readAgain(ofChild->get(), buffer));

    EXPECT_GT(platform::processClockTicksPerSecond(), 0);
    EXPECT_GE(platform::memoryPageSize(), 4096u);
}

TEST(ProcessFolders, ListsOnlyProcessFoldersOfAFixtureRoot) {
    support::testing::TempFolder root;
    for (const char* name : {"proc/12", "proc/3", "proc/self", "proc/0", "proc/07", "proc/12x", "proc/sys"})
        std::filesystem::create_directories(root.path() + "/" + name);
    std::ofstream(root.path() + "/proc/3/stat") << "3 (a) S 1";
    std::filesystem::create_symlink("/usr/bin/a", root.path() + "/proc/3/exe");
    // A link where a file is read is not followed.
    std::filesystem::create_symlink("/etc/hostname", root.path() + "/proc/12/stat");

    auto folders = ProcessFolders::open(root.path() + "/");
    ASSERT_TRUE(folders);
    EXPECT_EQ(folders->processIds().value_or(std::vector<std::int32_t>{}), (std::vector<std::int32_t>{3, 12}));
    std::array<char, 64> buffer{};
    EXPECT_EQ(folders->read(3, "stat", buffer).value_or(""), "3 (a) S 1");
    EXPECT_EQ(folders->link(3, "exe").value_or(""), "/usr/bin/a");
    EXPECT_FALSE(folders->read(12, "stat", buffer));

    EXPECT_FALSE(ProcessFolders::open(root.path() + "/nowhere"));
}
