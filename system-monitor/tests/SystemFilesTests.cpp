/*
 * Checks that readLine and readText report the errno code when a file can't be read, so that a
 * missing file can be told from a forbidden one. Ordinary failures sit in a table; the forbidden
 * file needs another user and goes through exitCodeAsNobody.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "support/testing/AsNobody.h"
#include "system-monitor/SystemFiles.h"
#include "system-monitor/tests/Fixture.h"

namespace {

using namespace system_monitor;
using system_monitor_tests::FixtureRoot;

TEST(SystemFiles, ReadersTellWhyAFileCannotBeRead) {
    FixtureRoot root;
    root.write("/sys/profile", "  low-power \t\nsecond line\n");
    root.write("/sys/empty", "");
    root.folder("/sys/folder");
    root.write("/sys/secret", "hidden");
    ::chmod((root.path() + "/sys/secret").c_str(), 0600);
    struct Case {
        const char* file;
        std::optional<std::string> line;  // none: fails with `error`
        int error;
    };
    const Case cases[] = {
        {"/sys/profile", "low-power", 0},
        {"/sys/empty", "", 0},
        {"/sys/missing", std::nullopt, ENOENT},
        {"/sys/folder", std::nullopt, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto line = files::readLine(files::rooted(root.path(), c.file));
        const auto text = files::readText(files::rooted(root.path(), c.file));
        // Tests whether a line is expected at all: the empty file has an empty but present string
        // and must read without error.
        if (c.line) {
            ASSERT_TRUE(line);
            EXPECT_EQ(*line, *c.line);
            EXPECT_TRUE(text);
        } else {
            ASSERT_FALSE(line);
            EXPECT_EQ(line.error().code, c.error);
            ASSERT_FALSE(text);
            EXPECT_EQ(text.error().code, c.error);
        }
    }
    // A file the user may not read, in folders the user may enter.
    ::chmod(root.path().c_str(), 0755);
    ::chmod((root.path() + "/sys").c_str(), 0755);
    // The owner may read a 0600 file and root ignores its mode, hence the other user. The folders
    // are opened first because one that can't be entered would also give EACCES.
    const std::string secret = files::rooted(root.path(), "/sys/secret");
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                  const auto text = files::readText(secret);
                  return !text && text.error().code == EACCES ? 0 : 1;
              }),
              0);
}

}  // namespace
