/*
 * Checks the parser on records built as text, then the re-reading of a record on disk, then the
 * choice of its default path. The parser's tests need no file, since parsing is static. The test
 * on disk takes one object through a missing, a new, a changed, an oversized and a replaced
 * record, so each step starts from the stamp and dates the step before left behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/recent/RecentlyUsed.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

using support::testing::TempFolder;

// The bookmarks go in as they are, so a test writes XML escapes such as "&amp;" itself.
std::string record(const std::string& bookmarks) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n" +
           bookmarks + "</xbel>\n";
}

// An empty date leaves the attribute out altogether, which is a different case from one that
// cannot be read. The "added" date is there in both, so using it in place of a visit would show up
// as a date where none is expected.
std::string bookmark(const std::string& href, const std::string& visited) {
    return "  <bookmark href=\"" + href + "\" added=\"2026-01-01T00:00:00.000000Z\" " +
           (visited.empty() ? "" : "visited=\"" + visited + "\"") + ">\n    <info/>\n  </bookmark>\n";
}

// The text must be a valid date, as the result is dereferenced unchecked.
support::Date at(const char* text) {
    return *support::parseISO8601(text);
}

// Paths are compared as bytes: %C3%A9 becomes the two bytes of one UTF-8 letter, and %FF, which is
// not valid UTF-8, must come through unchanged.
TEST(RecentlyUsed, BookmarksOfLocalFilesByTheirPathBytes) {
    const auto visited = RecentlyUsed::parse(record(
        bookmark("file:///home/u/a%20b.txt", "2026-12-01T10:00:00.123456Z") +
        bookmark("file:///home/u/caf%C3%A9", "2026-12-02T10:00:00Z") +
        bookmark("file:///home/u/bad%FFname", "2026-12-03T10:00:00Z") +
        bookmark("file://localhost/srv/x", "2026-12-04T10:00:00Z") +
        bookmark("file://otherhost/srv/y", "2026-12-05T10:00:00Z") +
        bookmark("https://example.org/z", "2026-12-06T10:00:00Z") + bookmark("file:///home/u/never", "") +
        bookmark("file:///home/u/garbled", "yesterday") + bookmark("file:///home/u/nul%00x", "2026-12-07T10:00:00Z") +
        bookmark("file:///home/u/twice", "2026-12-01T00:00:00Z") +
        bookmark("file:///home/u/twice", "2026-12-09T00:00:00Z") +
        bookmark("file:///home/u/a&amp;b", "2026-12-10T00:00:00Z")));
    const struct {
        std::string path;
        std::optional<support::Date> date;
    } cases[] = {
        {"/home/u/a b.txt", at("2026-12-01T10:00:00.123456Z")},
        {"/home/u/caf\xC3\xA9", at("2026-12-02T10:00:00Z")},
        {"/home/u/bad\xFFname", at("2026-12-03T10:00:00Z")},
        {"/srv/x", at("2026-12-04T10:00:00Z")},
        {"/srv/y", std::nullopt},           // another host's file
        {"/z", std::nullopt},               // not a file
        {"/home/u/never", std::nullopt},    // no visited date
        {"/home/u/garbled", std::nullopt},  // an unreadable one
        {std::string("/home/u/nul\0x", 12), std::nullopt},
        {"/home/u/twice", at("2026-12-09T00:00:00Z")},  // the newest of two
        {"/home/u/a&b", at("2026-12-10T00:00:00Z")},
    };
    for (const auto& c : cases) {
        const auto found = visited.find(c.path);
        // A path that is absent from the map counts as no date, so found and missing paths share
        // one comparison.
        EXPECT_EQ(found == visited.end() ? std::nullopt : std::optional(found->second), c.date) << c.path;
    }
    // Twelve bookmarks go in, five are left out and the two for "twice" share an entry, which
    // leaves six. The count would also catch an entry stored under a path not listed above.
    EXPECT_EQ(visited.size(), 6u);
}

TEST(RecentlyUsed, TextThatIsNotWellFormedKeepsWhatCameBefore) {
    // The second bookmark follows the closing tag of the document and its own tag is never
    // finished, so only "/a" is kept.
    const auto visited =
        RecentlyUsed::parse(record(bookmark("file:///a", "2026-12-01T00:00:00Z")) + "<bookmark href=\"file:///b");
    EXPECT_EQ(visited.size(), 1u);
    EXPECT_TRUE(RecentlyUsed::parse("").empty());
    EXPECT_TRUE(RecentlyUsed::parse("\xFF\xFE<<<").empty());
}

TEST(RecentlyUsed, ReadsTheRecordAgainWhenItChanges) {
    TempFolder folder;
    const auto path = folder.file("recently-used.xbel");
    RecentlyUsed recent(path);
    // Nothing is remembered about a missing record, so the next question tries to open it again.
    EXPECT_EQ(recent.lastOpened("/a"), std::nullopt);  // no record yet

    folder.write("recently-used.xbel", record(bookmark("file:///a", "2026-12-01T00:00:00Z")));
    EXPECT_EQ(recent.lastOpened("/a"), at("2026-12-01T00:00:00Z"));

    // The longer text changes the size in the stamp, so the change is seen even if both writes
    // fall within one tick of the file system's clock.
    folder.write("recently-used.xbel",
                 record(bookmark("file:///a", "2026-12-02T00:00:00Z") + bookmark("file:///b", "2026-12-03T00:00:00Z")));
    EXPECT_EQ(recent.lastOpened("/a"), at("2026-12-02T00:00:00Z"));
    EXPECT_EQ(recent.lastOpened("/b"), at("2026-12-03T00:00:00Z"));

    // One byte over the limit. The dates of the last good reading must go as well.
    folder.write("recently-used.xbel", std::string(RecentlyUsed::sizeLimit + 1, ' '));
    EXPECT_EQ(recent.lastOpened("/a"), std::nullopt);  // too large: no dates

    std::filesystem::remove(path);
    // A folder can be opened for reading, so it is the check for a regular file that has to turn
    // it away.
    std::filesystem::create_directory(path);
    EXPECT_EQ(recent.lastOpened("/a"), std::nullopt);  // not a regular file
}

// Only an absolute XDG_DATA_HOME counts; "relative" does not begin with a slash, so the path is
// built from HOME.
TEST(RecentlyUsed, TheRecordLivesInTheDataFolder) {
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    EXPECT_EQ(RecentlyUsed::defaultRecordPath(), "/x/data/recently-used.xbel");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(RecentlyUsed::defaultRecordPath(), "/home/u/.local/share/recently-used.xbel");
}

}  // namespace
}  // namespace platform
