/*
 * Exercises platform::readFile on real files in a scratch folder, and on /proc and /dev/null. Two
 * tests are tables of cases: one varies the byte limit and what happens past it, the other varies
 * the kind of path and the options that refuse it. Errors are compared as whole SystemError
 * values, so the call name, the path and the errno must all match. The last test reads with
 * another user's rights and gets back just an exit code, so its whole check is folded into 0 or 1.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/ReadFile.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace {

using platform::ReadOptions;
using Overflow = ReadOptions::Overflow;

TEST(ReadFile, ReadsUpToItsLimitAndFailsOrCutsPastIt) {
    support::testing::TempFolder folder("pardle-read");
    folder.write("ten", "0123456789");
    folder.write("empty", "");
    // One repeated letter makes the first 70000 bytes equal to the last 70000, so the keepTail
    // case on this file checks the length and not the position.
    const std::string large(200000, 'x');  // past the first buffer's size
    folder.write("large", large);
    struct Case {
        const char* name;
        std::size_t limit;
        Overflow overflow;
        std::optional<std::string> expected;  // none: fails with EFBIG
    };
    // A file exactly as long as the limit still fits: ten bytes pass with limit 10 and fail with
    // 9. With limit 4 the same file gives "0123" under truncate and "6789" under keepTail. Zero is
    // a real limit and does not mean unlimited: the empty file fits it, the ten-byte one fails.
    const Case cases[] = {
        {"ten", 10, Overflow::fail, "0123456789"},
        {"ten", 9, Overflow::fail, std::nullopt},
        {"ten", 4, Overflow::truncate, "0123"},
        {"ten", 100, Overflow::truncate, "0123456789"},
        {"empty", 0, Overflow::fail, ""},
        {"ten", 0, Overflow::fail, std::nullopt},
        {"large", large.size(), Overflow::fail, large},
        {"large", large.size() - 1, Overflow::fail, std::nullopt},
        {"large", 100001, Overflow::truncate, large.substr(0, 100001)},
        {"ten", 4, Overflow::keepTail, "6789"},
        {"ten", 100, Overflow::keepTail, "0123456789"},
        {"empty", 4, Overflow::keepTail, ""},
        {"large", 70000, Overflow::keepTail, large.substr(0, 70000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(c.limit));
        auto read = platform::readFile(folder.file(c.name), {.limit = c.limit, .overflow = c.overflow});
        if (c.expected) {
            // ASSERT leaves the test at once, so the dereference below is not reached when the
            // read failed.
            ASSERT_TRUE(read) << read.error().description();
            EXPECT_EQ(*read, *c.expected);
        } else {
            ASSERT_FALSE(read);
            // The extra parentheses are needed because the macro would otherwise split its
            // arguments at the commas inside the braces.
            EXPECT_EQ(read.error(), (platform::SystemError{"read", folder.file(c.name), EFBIG}));
            EXPECT_EQ(read.error().description(), "read " + folder.file(c.name) + " failed: File too large.");
        }
    }
}

TEST(ReadFile, FilesUnderProcReadThoughTheyGiveNoSize) {
    // The system reports a size of 0 for such files, so a reader that trusted the size would
    // return nothing.
    auto read = platform::readFile("/proc/self/stat", {.limit = 1 << 16});
    ASSERT_TRUE(read) << read.error().description();
    // The line starts with the process's own number and a space. The space is compared too, so
    // that 123 does not match 1234.
    EXPECT_EQ(read->substr(0, std::to_string(::getpid()).size() + 1), std::to_string(::getpid()) + " ");
}

TEST(ReadFile, RefusesWhatItWasNotAskedToRead) {
    support::testing::TempFolder folder("pardle-read");
    const std::string file = folder.write("file", "text");
    ASSERT_EQ(::symlink(file.c_str(), folder.file("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        ReadOptions options;
        const char* operation;  // empty: it reads "text"
        int code;
    };
    // /dev/null is listed twice to show that regularOnly alone makes the difference. The link
    // likewise reads through to its target unless followLinks is off.
    const Case cases[] = {
        {folder.file("link"), {.limit = 100}, "", 0},
        {folder.file("link"), {.limit = 100, .followLinks = false}, "open", ELOOP},
        {folder.file("missing"), {.limit = 100}, "open", ENOENT},
        {folder.path(), {.limit = 100, .regularOnly = true}, "open", EISDIR},
        // A pipe without a writer would block an open for reading: it is refused at once.
        {folder.file("pipe"), {.limit = 100, .regularOnly = true}, "open", EINVAL},
        {"/dev/null", {.limit = 100, .regularOnly = true}, "open", EINVAL},
        {"/dev/null", {.limit = 100}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto read = platform::readFile(c.path, c.options);
        // Code 0 marks a case that must succeed; its operation is then not looked at.
        if (c.code == 0) {
            ASSERT_TRUE(read) << read.error().description();
            EXPECT_EQ(*read, c.path == "/dev/null" ? "" : "text");
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), (platform::SystemError{c.operation, c.path, c.code}));
        }
    }
}

TEST(ReadFile, AFileThisUserMayNotReadFailsWithTheSystemsReason) {
    support::testing::TempFolder folder("pardle-read");
    // The file is closed to everyone but its owner, while the folder is opened to others below. If
    // the folder could not be entered either, EACCES would tell nothing about the file's own
    // permissions.
    const std::string file = folder.write("secret", "text", 0600);
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                  auto read = platform::readFile(file, {.limit = 100});
                  return !read && read.error() == platform::SystemError{"open", file, EACCES} ? 0 : 1;
              }),
              0);
}

}  // namespace
