/*
 * Checks the conversion between real paths and the short form used by rules, where ~ is the home
 * folder and / is the context's root. A PathContext holds a root and a home; expand goes from
 * short to real and abbreviate goes back, optionally appending a text.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "rules/PathContext.h"

namespace rules {
namespace {

TEST(PathContext, InitNormalisesTrailingSlashes) {
    PathContext context("/fixture//", "/Users/bob//");
    EXPECT_EQ(context.root(), "/fixture");
    EXPECT_EQ(context.home(), "/Users/bob");
    // Trimming must stop at a lone slash, or the root would become an empty string.
    EXPECT_EQ(PathContext("/", "/").root(), "/");
    EXPECT_EQ(PathContext("//", "/").root(), "/");
}

TEST(PathContext, Expand) {
    const PathContext live("/", "/Users/bob");
    const PathContext rootHome("/", "/");
    const PathContext fixture("/fixture", "/fixture/Users/bob");
    struct Case {
        const PathContext* context;
        const char* path;
        const char* expanded;
    };
    // The tilde counts only alone or before a slash, so ~Library is left as it is. With / as home
    // the join must not give //Library. A fixture root is put in front of absolute paths, but not
    // a second time in front of the home folder.
    const std::vector<Case> cases{
        {&live, "~", "/Users/bob"},
        {&live, "~/", "/Users/bob"},
        {&live, "~/Library", "/Users/bob/Library"},
        {&live, "~/Library/", "/Users/bob/Library/"},
        {&rootHome, "~/Library", "/Library"},
        {&live, "~Library", "~Library"},
        {&live, "/Library/Caches", "/Library/Caches"},
        {&fixture, "/", "/fixture"},
        {&fixture, "/Library", "/fixture/Library"},
        {&fixture, "~/x", "/fixture/Users/bob/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.context->expand(c.path), c.expanded) << c.path;
}

TEST(PathContext, Abbreviate) {
    const PathContext live("/", "/Users/bob");
    const PathContext fixture("/fixture", "/fixture/Users/bob");
    struct Case {
        const PathContext* context;
        const char* path;
        const char* abbreviated;
    };
    // Home is tried before the root, since the fixture's home lies inside its root. A prefix must
    // end at a component, which keeps /Users/bobby and /fixturex whole.
    const std::vector<Case> cases{
        {&live, "/Users/bob/Library/Caches", "~/Library/Caches"},
        {&live, "/Users/bob/", "~"},
        {&live, "/Users/bob", "~"},
        {&live, "/Users/bobby", "/Users/bobby"},
        {&live, "/Library/Caches", "/Library/Caches"},
        {&live, "/", "/"},
        {&fixture, "/fixture", "/"},
        {&fixture, "/fixture/Library/", "/Library"},
        {&fixture, "/fixture/Users/bob/x", "~/x"},
        {&fixture, "/elsewhere/x", "/elsewhere/x"},
        {&fixture, "/fixturex", "/fixturex"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.context->abbreviate(c.path), c.abbreviated) << c.path;
        // A text that follows is added to each form, plain and not.
        EXPECT_EQ(c.context->abbreviate(c.path, " \u00B7 x"), std::string(c.abbreviated) + " \u00B7 x") << c.path;
    }
    // This home is one byte longer than the path's spelling of it, so its length cannot be used to
    // cut the path.
    const PathContext decomposed("/", "/Users/rene\xCC\x81");
    EXPECT_EQ(decomposed.abbreviate("/Users/ren\xC3\xA9/Music", "!"), "~/Music!");
    EXPECT_EQ(decomposed.abbreviate("/Other/ren\xC3\xA9", "!"), "/Other/ren\xC3\xA9!");
}

TEST(PathContext, CanonicallyEquivalentSpellingsCompareEqual) {
    // "é" composed and decomposed.
    const PathContext composed("/", "/Users/ren\xC3\xA9");
    const PathContext decomposed("/", "/Users/rene\xCC\x81");
    EXPECT_EQ(composed, decomposed);
    // Equal contexts need equal hashes, or unordered containers would keep both.
    EXPECT_EQ(std::hash<PathContext>{}(composed), std::hash<PathContext>{}(decomposed));
    EXPECT_EQ(composed.abbreviate("/Users/rene\xCC\x81/Music"), "~/Music");
    EXPECT_NE(PathContext("/", "/a"), PathContext("/", "/b"));
}

TEST(PathContext, ExpandUndoesAbbreviate) {
    const PathContext live("/", "/Users/bob");
    for (const char* path : {"/Users/bob", "/Users/bob/x/y", "/Library", "/"})
        EXPECT_EQ(live.expand(live.abbreviate(path)), path);
}

}  // namespace
}  // namespace rules
