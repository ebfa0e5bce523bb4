/*
 * Pins down how path strings are split, joined and tidied, and which characters count as hex
 * digits. Two tables carry the path cases: each row holds one input with the expected result of
 * every function its loop calls, so a single row shows how those functions agree with one another.
 * Paths are plain strings here, compared byte for byte, and the tests create none of the files
 * they name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Paths.h"

namespace {

// Repeated and trailing slashes vanish from each derived part, so //a//b// has the parent /a and
// the components /, a and b. A leading slash counts as a component of its own.
TEST(SupportPaths, ComponentsExtensionsAndStandardForm) {
    struct Case {
        std::string path;
        // An extension needs something before its dot and something after it: .hidden and
        // "scratch." have none, while a.tar.gz has only gz. In the standard form of an absolute
        // path, ".." takes back the component before it and stops at the root, so /a/b/../../..
        // becomes /.
        std::string last, parent, extension, withoutExtension, standardized;
        std::vector<std::string> components;
    };
    const Case cases[] = {
        // path                  last            parent      ext     without ext         standardized
        {"/", "/", "/", "", "/", "/", {"/"}},
        {"", "", "", "", "", "", {}},
        {"/tmp/scratch.tiff",
         "scratch.tiff",
         "/tmp",
         "tiff",
         "/tmp/scratch",
         "/tmp/scratch.tiff",
         {"/", "tmp", "scratch.tiff"}},
        {"/tmp/", "tmp", "/", "", "/tmp", "/tmp", {"/", "tmp"}},
        {"/tmp", "tmp", "/", "", "/tmp", "/tmp", {"/", "tmp"}},
        {"tmp", "tmp", "", "", "tmp", "tmp", {"tmp"}},
        {"tmp/scratch", "scratch", "tmp", "", "tmp/scratch", "tmp/scratch", {"tmp", "scratch"}},
        {"scratch///", "scratch", "", "", "scratch", "scratch", {"scratch"}},
        {"//a//b//", "b", "/a", "", "/a/b", "/a/b", {"/", "a", "b"}},
        {"//", "/", "/", "", "/", "/", {"/"}},
        {".hidden", ".hidden", "", "", ".hidden", ".hidden", {".hidden"}},
        {".scratch.tiff", ".scratch.tiff", "", "tiff", ".scratch", ".scratch.tiff", {".scratch.tiff"}},
        {"a.tar.gz", "a.tar.gz", "", "gz", "a.tar", "a.tar.gz", {"a.tar.gz"}},
        {"scratch.", "scratch.", "", "", "scratch.", "scratch.", {"scratch."}},
        {"/tmp/scratch..tiff",
         "scratch..tiff",
         "/tmp",
         "tiff",
         "/tmp/scratch.",
         "/tmp/scratch..tiff",
         {"/", "tmp", "scratch..tiff"}},
        {"scratch.bundle/", "scratch.bundle", "", "bundle", "scratch", "scratch.bundle", {"scratch.bundle"}},
        {"/a.b/c", "c", "/a.b", "", "/a.b/c", "/a.b/c", {"/", "a.b", "c"}},
        {"/Apps/Name.app/", "Name.app", "/Apps", "app", "/Apps/Name", "/Apps/Name.app", {"/", "Apps", "Name.app"}},
        // Bytes that are not UTF-8 are kept as they are.
        {"/tmp/\xFF.bin", "\xFF.bin", "/tmp", "bin", "/tmp/\xFF", "/tmp/\xFF.bin", {"/", "tmp", "\xFF.bin"}},
        // "." and ".." are ordinary components except for the standard form.
        {"/a/./b/../c/", "c", "/a/./b/..", "", "/a/./b/../c", "/a/c", {"/", "a", ".", "b", "..", "c"}},
        {"/../x", "x", "/..", "", "/../x", "/x", {"/", "..", "x"}},
        {"/a/b/../../..", "..", "/a/b/../..", "", "/a/b/../../..", "/", {"/", "a", "b", "..", "..", ".."}},
        {"a/../b", "b", "a/..", "", "a/../b", "a/../b", {"a", "..", "b"}},  // relative: ".." kept
        {"./a/.", ".", "./a", "", "./a/.", "a", {".", "a", "."}},
        {".", ".", "", "", ".", ".", {"."}},
        {"..", "..", "", "", "..", "..", {".."}},
    };
    for (const auto& c : cases) {
        // Six checks share this loop, so the trace tells which row a failure belongs to.
        SCOPED_TRACE("path \"" + c.path + "\"");
        EXPECT_EQ(support::lastPathComponent(c.path), c.last);
        EXPECT_EQ(support::deletingLastPathComponent(c.path), c.parent);
        EXPECT_EQ(support::pathExtension(c.path), c.extension);
        EXPECT_EQ(support::deletingPathExtension(c.path), c.withoutExtension);
        EXPECT_EQ(support::standardizedPath(c.path), c.standardized);
        EXPECT_EQ(support::pathComponents(c.path), c.components);
    }
}

TEST(SupportPaths, Appending) {
    struct Case {
        // One addition serves both functions: /tmp with scratch.tiff gives /tmp/scratch.tiff as a
        // component and /tmp.scratch.tiff as an extension. The path is tidied even when nothing is
        // added, so /a// with the refused extension /b/ still comes back as /a.
        std::string path, addition, withComponent, withExtension;
    };
    const Case cases[] = {
        // path              addition     + component               + extension
        {"/a/", "b", "/a/b", "/a.b"},
        {"", "b", "b", ""},  // nothing to put an extension on
        {"/", "b", "/b", "/"},
        {"/tmp", "scratch.tiff", "/tmp/scratch.tiff", "/tmp.scratch.tiff"},
        {"/tmp/scratch.old", "tiff", "/tmp/scratch.old/tiff", "/tmp/scratch.old.tiff"},
        {"/tmp/scratch.", "tiff", "/tmp/scratch./tiff", "/tmp/scratch..tiff"},
        {"scratch", "tiff", "scratch/tiff", "scratch.tiff"},
        {"/a", "", "/a", "/a"},
        {"/a//", "/b/", "/a/b", "/a"},  // an extension with "/" is refused
        {"a//", "b//c", "a/b/c", "a"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.path + "\" + \"" + c.addition + "\"");
        EXPECT_EQ(support::appendingPathComponent(c.path, c.addition), c.withComponent);
        EXPECT_EQ(support::appendingPathExtension(c.path, c.addition), c.withExtension);
    }
    // Splitting and joining give the path back in its tidy form.
    EXPECT_EQ(support::appendingPathComponent(support::deletingLastPathComponent("/var/log/x.log"),
                                              support::lastPathComponent("/var/log/x.log")),
              "/var/log/x.log");
}

TEST(Paths, HexDigitValue) {
    // Checked while compiling, which also requires the function to stay usable in constant
    // expressions.
    static_assert(support::hexDigitValue('0') == 0 && support::hexDigitValue('9') == 9);
    static_assert(support::hexDigitValue('a') == 10 && support::hexDigitValue('F') == 15);
    // The probes sit just outside the accepted ranges: / and : enclose the digits, @ and G the
    // capitals, ` and g the small letters. The byte \xff is negative where char is signed, so a
    // table indexed by the raw char would be read out of bounds.
    for (const char c : std::string("gG/:@`% \xff")) EXPECT_EQ(support::hexDigitValue(c), -1) << c;
}

}  // namespace
