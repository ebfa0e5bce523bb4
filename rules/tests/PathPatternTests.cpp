/*
 * Checks rule patterns from their text to their ranking, mostly with tables of cases run in a
 * loop. Braces expand into plain strings, a single name is tested against a wildcard pattern, and
 * a whole path, with "~" already replaced through PathContext, is compiled into components. The
 * specificity that compiling computes then has to rank competing patterns.
 */
#include <gtest/gtest.h>

#include "rules/PathPattern.h"

namespace rules {
namespace {

using Strings = std::vector<std::string>;

TEST(PathPattern, BraceExpansion) {
    struct Case {
        const char* text;
        Strings expanded;
    };
    // An unclosed or reversed brace leaves the text as it is, while "{}" has one empty
    // alternative. With two groups the left one varies slowest. In the last row the first "{"
    // pairs with the first "}", which gives "a}", "{b}" and "c}".
    const std::vector<Case> cases{
        {"plain", {"plain"}},
        {"~/Library/{Caches,Logs}/Example", {"~/Library/Caches/Example", "~/Library/Logs/Example"}},
        {"x{a,}y", {"xay", "xy"}},
        {"x{y", {"x{y"}},
        {"x}y{", {"x}y{"}},
        {"{}", {""}},
        {"{a,b}{c,d}", {"ac", "ad", "bc", "bd"}},
        {"{a,{b,c}}", {"a}", "b", "c}"}},  // braces do not nest; "{b}" is expanded again
    };
    for (const auto& c : cases) EXPECT_EQ(braceExpansion(c.text), c.expanded) << c.text;
}

TEST(PathPattern, NameMatching) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A leading "*" doesn't match a leading dot. The texts around a star can't share characters:
    // "ab*bc" needs four bytes, and "abc" would have to use its b twice.
    const std::vector<Case> cases{
        {"*.log", "app.log", true},  {"*.log", ".log", false},
        {".*", ".DS_Store", true},   {"*", "visible", true},
        {"*", ".hidden", false},     {"*", "", true},
        {"Caches", "caches", false}, {"Caches", "Caches", true},
        {"ab*bc", "abc", false},     {"ab*bc", "abbc", true},
        {"a*b*c", "abc", true},      {"a*b*c", "aXbYc", true},
        {"a*b*c", "acb", false},     {"a*b*c", "abXc", true},
        {"a**b", "aXb", true},       {"*x*", "x", true},
        {"*x*", "ab", false},        {"a*a*a", "aa", false},
        {"a*a*a", "aaa", true},      {"caf\xC3\xA9", "cafe\xCC\x81", false},  // bytes, not normalised
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamePattern(c.pattern).matches(c.name), c.matches) << c.pattern << " vs " << c.name;
    EXPECT_FALSE(NamePattern().matches("x"));
    // Stars separate the segments, so n stars give n + 1 segments, empty ones included.
    EXPECT_EQ(NamePattern("*").segments, (Strings{"", ""}));
    EXPECT_EQ(NamePattern("a**b").segments, (Strings{"a", "", "b"}));
}

TEST(PathPattern, Compiling) {
    const PathContext bob("/", "/Users/bob");
    CompiledPattern pattern(3, bob.expand("~/Library/**/x*y"), true);
    EXPECT_EQ(pattern.rule, 3);
    EXPECT_TRUE(pattern.isExclude);
    ASSERT_EQ(pattern.components.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<Globstar>(pattern.components[3]));
    EXPECT_EQ(pattern.globstarIndex, 3);
    // Users, bob and Library are the 3 names without a wildcard. Their 15 characters and the x and
    // y of "x*y" make 17, and the flag records the globstar.
    EXPECT_EQ(pattern.specificity, (CompiledPattern::Specificity{3, 17, true}));
    EXPECT_TRUE(CompiledPattern(0, "/", false).components.empty());
    EXPECT_TRUE(CompiledPattern(0, "", false).components.empty());
    EXPECT_EQ(CompiledPattern(0, "//a///b/", false).components.size(), 2u);
    EXPECT_EQ(CompiledPattern(0, "/a/../b", false).components.size(), 3u);  // ".." is a name
    EXPECT_FALSE(CompiledPattern(0, "/a/b", false).globstarIndex);
}

TEST(PathPattern, Specificity) {
    const PathContext bob("/", "/Users/bob");
    auto of = [&](const char* text) { return CompiledPattern(0, bob.expand(text), false).specificity; };
    struct Case {
        const char* pattern;
        CompiledPattern::Specificity specificity;
    };
    const std::vector<Case> cases{
        {"~/Library/Caches/*", {4, 21, false}},
        {"~/Library/Caches/com.*", {4, 25, false}},
        {"~/**/Caches/com.example", {4, 25, true}},
        {"~/Library/Caches/com.example", {5, 32, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(of(c.pattern), c.specificity) << c.pattern;
    auto star = of("~/Library/Caches/*");
    auto prefix = of("~/Library/Caches/com.*");
    auto floating = of("~/**/Caches/com.example");
    // All three have 4 whole names. The star pattern has 21 literal characters against 25, and
    // floating ties with prefix on both numbers but ranks lower because of its globstar.
    EXPECT_LT(star, floating);
    EXPECT_LT(floating, prefix);
    EXPECT_GT(prefix, star);
    EXPECT_LE(star, star);
    EXPECT_GE(prefix, floating);
    EXPECT_LT(of("~/a/b"), of("~/a/bb"));
}

}  // namespace
}  // namespace rules
