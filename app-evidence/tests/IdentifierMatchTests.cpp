/*
 * Checks how application identifiers are compared, cut into developer parts, matched against globs
 * and recovered from file names. Each test runs a table of inputs in a loop and streams the input
 * into the failure message, so a failing row names itself. The rows share no state, so a new rule
 * needs only a new row.
 */
#include <gtest/gtest.h>

#include "app-evidence/IdentifierMatch.h"

namespace app_evidence {
namespace {

namespace M = IdentifierMatch;

// The relation has a direction: the first identifier must equal the second or continue it after a
// dot. The dot keeps com.example.apple out of com.example.app, and an empty string on either side
// gives false.
TEST(IdentifierMatch, SameOrNested) {
    const struct {
        const char* identifier;
        const char* other;
        bool expected;
    } cases[] = {
        {"com.Example.App.Helper", "com.example.app", true},
        {"com.example.app", "COM.EXAMPLE.APP", true},
        {"com.example.apple", "com.example.app", false},
        {"com.example.app", "", false},
        {"", "", false},
        {"", "com.example.app", false},
        {"com.example", "com.example.app", false},
        {"com.example.app.", "com.example.app", true},
        {"com.\xC3\x89xample.app", "com.\xC3\xA9xample", true},  // Unicode letter case
    };
    for (const auto& c : cases)
        EXPECT_EQ(M::isSameOrNested(c.identifier, c.other), c.expected) << c.identifier << " / " << c.other;
}

// Empty parts are skipped and letters lowered, so com..example.app has the parts com, example, app
// and yields com.example. With only two parts there is no answer from either function.
TEST(IdentifierMatch, DeveloperPrefixAndComponent) {
    const struct {
        const char* identifier;
        std::optional<std::string> prefix;
        std::optional<std::string> component;
    } cases[] = {
        {"COM.Example.App", "com.example", "example"}, {"com..example.app", "com.example", "example"},
        {"com.example", std::nullopt, std::nullopt},   {"", std::nullopt, std::nullopt},
        {"...", std::nullopt, std::nullopt},           {"org.mozilla.firefox.helper", "org.mozilla", "mozilla"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::developerPrefix(c.identifier), c.prefix) << c.identifier;
        EXPECT_EQ(M::developerComponent(c.identifier), c.component) << c.identifier;
    }
}

TEST(IdentifierMatch, AppleIdentifiersAndGlobs) {
    EXPECT_TRUE(M::isApple("group.com.apple.notes"));
    EXPECT_TRUE(M::isApple("apple.foo"));
    EXPECT_TRUE(M::isApple("COM.APPLE.Safari"));
    EXPECT_FALSE(M::isApple("com.applesoft.tool"));
    EXPECT_FALSE(M::isApple("org.example.apple"));

    EXPECT_TRUE(M::isGlobPattern("~/Library/Caches/com.example.*"));
    EXPECT_TRUE(M::isGlobPattern("a?b"));
    EXPECT_TRUE(M::isGlobPattern("[ab]"));
    EXPECT_FALSE(M::isGlobPattern("~/Library/Caches/com.example.app"));

    // Case is ignored and a star also crosses slashes, but a leading dot needs a literal dot in
    // the pattern. The patterns . and .. do not match even the names they spell, while .* does
    // match a single dot.
    const struct {
        const char* name;
        const char* pattern;
        bool expected;
    } globs[] = {
        {".hidden", "*", false}, {"Foo.app", "foo*", true}, {".hidden", ".*", true}, {"a/b", "a*", true},
        {"x", "[xy]", true},     {"FOO", "f?o", true},      {".", ".*", true},       {".", ".", false},
        {"..", "..", false},     {"name", "", false},       {"", "", true},
    };
    for (const auto& g : globs)
        EXPECT_EQ(M::globMatches(g.name, g.pattern), g.expected) << g.name << " ~ " << g.pattern;
}

// Endings come off one after another: com.example.App.savedState.plist loses .plist, then
// .savedState. The ending is compared without case while the identifier keeps its own, and one bad
// part refuses the whole name.
TEST(IdentifierMatch, BundleIDInName) {
    const struct {
        const char* name;
        std::optional<std::string> expected;
    } cases[] = {
        {"com.example.App.plist", "com.example.App"},
        {"com.example.App.binarycookies", "com.example.App"},
        {"com.example.app.PLIST", "com.example.app"},
        {"com.example.App.savedState.plist", "com.example.App"},
        {"com.example.App.savedState", "com.example.App"},
        {"com.example.App.ShipIt", "com.example.App"},
        {"com.example.my-app_2", "com.example.my-app_2"},
        {"Example.plist", std::nullopt},
        {"c.example.app", std::nullopt},
        {"com1.example.app", std::nullopt},
        {"com.example..app", std::nullopt},
        {"com.example.my app", std::nullopt},
        {"com.ex\xC3\xA4mple.app", std::nullopt},
        {"com.example.app.", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(M::bundleIDInName(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace app_evidence
