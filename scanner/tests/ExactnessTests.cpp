// Whole scans against the standard tools on the same tree in the same run:
//   allocated: the root's allocated size plus the root folder's own blocks (the table gives the
//              root no size of its own) equals `du -s -B1 -x ROOT`;
//   logical:   the root's logical size equals `du -s -b -x ROOT` less the apparent sizes of all
//              folders (`find -type d -printf %s`), since the table gives folders no logical size;
//   count:     the node count equals the number of dots `find ROOT -xdev -printf .` prints.
// Both tools count a file with several hard links once, as the scanner does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "scanner/DiskScanner.h"
#include "scanner/tests/Fixtures.h"

namespace scanner {
namespace {

std::string quoted(const std::string& path) {
    std::string out = "'";
    for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

struct ToolFacts {
    std::uint64_t allocated = 0, logical = 0, count = 0;
    friend bool operator==(const ToolFacts&, const ToolFacts&) = default;
};

ToolFacts measureWithTools(const std::string& root) {
    ToolFacts facts;
    const std::string q = quoted(root);
    facts.allocated = std::stoull(run("du -s -B1 -x " + q));
    std::uint64_t apparent = std::stoull(run("du -s -b -x " + q));
    std::uint64_t folders = 0;
    std::string sizes = run("find " + q + " -xdev -type d -printf '%s\\n'");
    for (std::size_t at = 0, end; (end = sizes.find('\n', at)) != std::string::npos; at = end + 1)
        folders += std::stoull(sizes.substr(at, end - at));
    facts.logical = apparent - folders;
    facts.count = run("find " + q + " -xdev -printf .").size();
    return facts;
}

ToolFacts measureWithScanner(const std::string& root) {
    auto outcome = DiskScanner::scan(root, ScanOptions{});
    EXPECT_TRUE(outcome);
    if (!outcome) return {};
    struct stat st;
    ::lstat(root.c_str(), &st);
    const auto& tree = outcome->tree;
    auto sizes = tree.sizes(node_model::NodeID::root);
    EXPECT_TRUE(outcome->info.issues.empty()) << outcome->info.issues.size() << " issues";
    return {sizes.allocated + static_cast<std::uint64_t>(st.st_blocks) * 512, sizes.logical, tree.count()};
}

TEST(DiskScanner, ExactnessAgainstDuAndFindOnAGeneratedTree) {
    testing::TempTree t;
    // Deep chain.
    int fd = ::open(t.root().c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < 300; ++i) {
        ::mkdirat(fd, "level", 0755);
        int next = ::openat(fd, "level", O_RDONLY | O_DIRECTORY);
        ::close(::openat(next, "f", O_CREAT | O_WRONLY, 0644));
        ::close(fd);
        fd = next;
    }
    ::close(fd);
    for (int i = 0; i < 40; ++i) {
        std::string folder = "folder" + std::to_string(i);
        t.folder(folder);
        for (int j = 0; j < 30; ++j)
            t.file(folder + "/file" + std::to_string(j), static_cast<std::size_t>((i * 37 + j * 101) % 20000));
        t.sparseFile(folder + "/sparse", 1 << 22);
        t.hardLink(folder + "/file1", folder + "/link-here");
        if (i > 0) t.hardLink("folder0/file2", folder + "/link-across");
        t.symlink("file3", folder + "/symlink");
    }
    t.file("name\nwith a newline", 300);
    t.file("not-utf8-\xff\xfe", 400);
    t.folder("folder-\xc3\x28");
    t.file("folder-\xc3\x28/inside", 500);
    t.folder("empty");
    ::mkfifo(t.path("fifo").c_str(), 0644);

    ToolFacts tools = measureWithTools(t.root());
    ToolFacts scanner = measureWithScanner(t.root());
    EXPECT_EQ(scanner.allocated, tools.allocated);
    EXPECT_EQ(scanner.logical, tools.logical);
    EXPECT_EQ(scanner.count, tools.count);
}

// The slow one: a real system folder. Skipped when the folder changed while it was measured.
TEST(DiskScanner, ExactnessAgainstDuAndFindOnUsr) {
    const std::string root = "/usr";
    ToolFacts before = measureWithTools(root);
    ToolFacts scanner = measureWithScanner(root);
    ToolFacts after = measureWithTools(root);
    if (before != after) GTEST_SKIP() << "/usr changed during the test";
    EXPECT_EQ(scanner.allocated, before.allocated);
    EXPECT_EQ(scanner.logical, before.logical);
    EXPECT_EQ(scanner.count, before.count);
}

}  // namespace
}  // namespace scanner
