/*
 * Covers the text helpers that split lines, trim blanks, decode UTF-8 and parse integers. Each
 * test walks a table of inputs that leans on the edges: empty text, ill-formed bytes, breaks of
 * more than one byte and numbers at the limits of their type. Many inputs hold invisible or broken
 * bytes, so each loop puts an escaped form of the input into the failure trace. The views in the
 * tables point into string literals, which outlive the test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Text.h"
#include "support/Unicode.h"

namespace {

using namespace std::string_view_literals;
using support::EmptyLines;
using support::LineBreaks;
using Lines = std::vector<std::string_view>;

// A break ends a line rather than separating two, so "a" with a final LF is one line, a lone LF is
// one empty line and the empty text has none.
TEST(Text, Lines) {
    struct Case {
        std::string_view text;
        support::LineOptions options;
        Lines expected;
    };
    // The default options, written {} in the table, break at LF alone and keep empty lines. These
    // three change the set of breaks, the treatment of empty lines, or both.
    const support::LineOptions unicode{LineBreaks::unicode, EmptyLines::keep};
    const support::LineOptions unicodeDropping{LineBreaks::unicode, EmptyLines::drop};
    const support::LineOptions dropping{LineBreaks::newline, EmptyLines::drop};
    const Case cases[] = {
        {"", {}, {}},
        {"\n", {}, {""}},
        {"a", {}, {"a"}},
        {"a\n", {}, {"a"}},
        {"a\n\nb\n", {}, {"a", "", "b"}},
        {"a\n\n\nb", dropping, {"a", "b"}},
        {"a\r\nb\r\n", {}, {"a\r", "b\r"}},  // a CR stays: only LF breaks
        {"a\rb\vc\fd", {}, {"a\rb\vc\fd"}},
        {"a\r\nb\rc\vd\fe", unicode, {"a", "b", "c", "d", "e"}},
        {"a\r\n\r\nb", unicode, {"a", "", "b"}},  // CR LF is one break
        {"a\n\rb", unicode, {"a", "", "b"}},      // LF CR is two
        {"a\xC2\x85"
         "b\xE2\x80\xA8"
         "c\xE2\x80\xA9"
         "d",
         unicode,
         {"a", "b", "c", "d"}},
        {"\n\na\r\n\nb\n\n", unicodeDropping, {"a", "b"}},
        {"a\xE2\x80"
         "b\n",
         unicode,
         {"a\xE2\x80"
          "b"}},  // an ill-formed sequence is no break
        {"\xE2\x80\xA8", unicode, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        // The result holds views, yet they are compared by content, not by address.
        EXPECT_EQ(support::lines(c.text, c.options), c.expected);
    }
}

// Trimming works inward from both ends and stops at the first character outside the chosen set. In
// the row with U+2028, a, U+2009 and LF, the ASCII set removes only the LF, the horizontal set
// removes nothing because the LF blocks the way to U+2009, and the full set leaves just a.
TEST(Text, Trimming) {
    struct Case {
        std::string_view text;
        std::string_view ascii;       // trimmed with the ASCII blanks
        std::string_view horizontal;  // trimmedSpaces, horizontal
        std::string_view all;         // trimmedSpaces, line breaks too
    };
    const Case cases[] = {
        {"", "", "", ""},
        {" \t\r\n", "", "\r\n", ""},
        {"  a b  ", "a b", "a b", "a b"},
        {"\ta\r\n", "a", "a\r\n", "a"},
        {"\xC2\xA0"
         "a\xE3\x80\x80",
         "\xC2\xA0"
         "a\xE3\x80\x80",
         "a", "a"},  // no-break and ideographic spaces
        {"\xE2\x80\xA8"
         "a\xE2\x80\x89\n",
         "\xE2\x80\xA8"
         "a\xE2\x80\x89",
         "\xE2\x80\xA8"
         "a\xE2\x80\x89\n",
         "a"},
        {"\v\fa\xC2\x85", "\v\fa\xC2\x85", "\v\fa\xC2\x85", "a"},
        {" a\xFF ", "a\xFF", "a\xFF", "a\xFF"},  // an ill-formed byte is kept, as is what it ends
        {" \xE2\x80", "\xE2\x80", "\xE2\x80", "\xE2\x80"},
        {"\xE2\x80\x8B"
         "a",
         "\xE2\x80\x8B"
         "a",
         "\xE2\x80\x8B"
         "a",
         "\xE2\x80\x8B"
         "a"},  // a zero-width space is no space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(support::trimmed(c.text), c.ascii);
        EXPECT_EQ(support::trimmedSpaces(c.text, support::Spaces::horizontal), c.horizontal);
        // Without a second argument line breaks are trimmed as well, U+0085 and U+2028 among them.
        EXPECT_EQ(support::trimmedSpaces(c.text), c.all);
    }
    // The caller can name the set itself; a character of the set inside the text stays, like the
    // dash in a-b.
    EXPECT_EQ(support::trimmed("--a-b--", "-"), "a-b");
    EXPECT_EQ(support::trimmed("\"x\"", "\""), "x");
}

// Decoding doesn't fail on bad input, it puts U+FFFD in its place. E2 80 before an a is a valid
// start cut short and gives one, whereas ED A0 80 gives three: A0 can't follow ED, so no byte
// there joins another.
TEST(Text, Scalars) {
    struct Case {
        std::string_view text;
        std::u32string expected;
    };
    const Case cases[] = {
        {"", U""},
        {"a\x7F", U"a\x7F"},
        {"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x93\x81", U"\u00E9\u65E5\U0001F4C1"},
        {"\xFF", U"\uFFFD"},
        {"\xE2\x80"
         "a",
         U"\uFFFDa"},                                       // a cut sequence: one U+FFFD for the maximal subpart
        {"\xF0\x9F\x93", U"\uFFFD"},                        // cut at the end
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // an overlong form: each byte its own
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\x80\x80", U"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        const auto read = support::scalars(c.text);
        EXPECT_EQ(std::u32string(read.begin(), read.end()), c.expected);
        // As many U+FFFD as the repaired text holds.
        const auto repaired = support::scalars(support::repairedUTF8(c.text));
        // Decoding directly and decoding after a repair must agree, or counts and positions taken
        // from the two would differ.
        EXPECT_EQ(std::u32string(repaired.begin(), repaired.end()), c.expected);
    }
}

// The whole text has to be a number: one optional sign, then ASCII digits, with no blanks, point
// or hex prefix. A value outside the target type gives nullopt instead of wrapping, so 4294967296,
// which is 2^32, fits the 64-bit column but not the 32-bit one.
TEST(Text, Integers) {
    constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
    // The minimum has a row of its own because its magnitude, 2^63, is one more than the largest
    // positive value: a parser that reads the digits as positive and negates at the end would
    // overflow.
    constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::string_view text;
        std::optional<std::int64_t> asInt64;
        // A minus sign before a number rules out the unsigned reading; a plus sign doesn't.
        std::optional<std::uint32_t> asUint32;
    };
    const Case cases[] = {
        {"0", 0, 0u},
        {"42", 42, 42u},
        {"+42", 42, 42u},
        {"-42", -42, std::nullopt},
        {"007", 7, 7u},
        {"4294967295", 4294967295, 4294967295u},
        {"4294967296", 4294967296, std::nullopt},
        {"9223372036854775807", int64Max, std::nullopt},
        {"-9223372036854775808", int64Min, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {"++1", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"\xD9\xA3", std::nullopt, std::nullopt},  // an Arabic-Indic digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(support::parseInteger<std::int64_t>(c.text), c.asInt64);
        EXPECT_EQ(support::parseInteger<std::uint32_t>(c.text), c.asUint32);
    }
}

}  // namespace
