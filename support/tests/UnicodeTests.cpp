#include <gtest/gtest.h>

#include <string>

#include "support/Unicode.h"

namespace {

const std::string R = "\xEF\xBF\xBD";        // U+FFFD
const std::string eAcute = "\xC3\xA9";       // é, precomposed
const std::string eCombining = "e\xCC\x81";  // e + U+0301

TEST(SupportUnicode, RepairsEachMaximalSubpartWithOneReplacement) {
    struct Case {
        std::string raw;
        std::string repaired;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf" + eAcute, "caf" + eAcute},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // a four-byte sequence is kept
        {"a\xFF"
         "b",
         "a" + R + "b"},
        {"\xC3", R},  // truncated at the end
        {"\xE2\x82"
         "x",
         R + "x"},                            // truncated in the middle: one replacement
        {"\xC0\xAF", R + R},                  // overlong: each byte on its own
        {"\xED\xA0\x80", R + R + R},          // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // beyond U+10FFFF
        {"\xF1\x80\x80", R},                  // truncated four-byte sequence
        // The standard's own example: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + R + R + R + "b" + R + "c" + R + R + "d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(support::repairedUTF8(c.raw), c.repaired) << c.raw;
        EXPECT_EQ(support::isValidUTF8(c.raw), c.raw == c.repaired) << c.raw;
    }
}

TEST(SupportUnicode, TextShownOnOneLineHasNoControlCharacters) {
    struct Case {
        std::string raw;
        std::string shown;
    };
    const Case cases[] = {
        {"orbstack", "orbstack"},
        {"caf" + eAcute + " \xE2\x80\x94 ok", "caf" + eAcute + " \xE2\x80\x94 ok"},  // accents, dashes and spaces stay
        {"a\tb\nc\rd", "a" + R + "b" + R + "c" + R + "d"},
        {"\x1B[31mred\x1B[0m", R + "[31mred" + R + "[0m"},  // a terminal's colour escape
        {std::string("nul\0x", 5), "nul" + R + "x"},
        {"del\x7F", "del" + R},
        {"c1\xC2\x85\xC2\x9B", "c1" + R + R},                           // NEL and CSI as scalars
        {"line\xE2\x80\xA8para\xE2\x80\xA9", "line" + R + "para" + R},  // U+2028, U+2029
        {"bad\xFF", "bad" + R},
    };
    for (const auto& c : cases) EXPECT_EQ(support::shownOnOneLine(c.raw), c.shown) << c.raw;
}

TEST(SupportUnicode, TextEscapedOnOneLineReadsBackAndCannotSteerTheTerminal) {
    struct Case {
        std::string raw;
        std::string escaped;
    };
    const Case cases[] = {
        {"/home/ada/caf" + eAcute + " \xE2\x80\x94 ok", "/home/ada/caf" + eAcute + " \xE2\x80\x94 ok"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"back\\slash", "back\\\\slash"},  // so that an escape in a name reads differently from a made one
        {"\x1B[31mred\x1B[0m", "\\x1b[31mred\\x1b[0m"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7F", "del\\x7f"},
        {"c1\xC2\x85\xC2\x9B", "c1\\u0085\\u009b"},                      // NEL and CSI as scalars
        {"line\xE2\x80\xA8para\xE2\x80\xA9", "line\\u2028para\\u2029"},  // U+2028, U+2029
        {"bad\xFF", "bad" + R},
    };
    for (const auto& c : cases) EXPECT_EQ(support::escapedOnOneLine(c.raw), c.escaped) << c.raw;
}

TEST(SupportUnicode, CanonicallyEquivalentTextIsEqual) {
    EXPECT_NE(eAcute, eCombining);
    EXPECT_EQ(support::nfc(eCombining), eAcute);
    EXPECT_EQ(support::nfc("/Users/caf" + eCombining), "/Users/caf" + eAcute);
    EXPECT_TRUE(support::equalUnicode(eAcute, eCombining));
    EXPECT_EQ(support::compareUnicode("caf" + eAcute, "caf" + eCombining), 0);
    EXPECT_FALSE(support::equalUnicode("e", eAcute));
    EXPECT_EQ(support::nfc("a\xFF"), "a" + R);  // ill-formed bytes are repaired first
}

TEST(SupportUnicode, OrdersByCodePointsOfTheNFCForm) {
    struct Case {
        std::string a, b;
        int order;
    };
    const Case cases[] = {
        {"a", "b", -1},          {"b", "a", 1},
        {"Z", "a", -1},  // code-point order, not a dictionary order
        {"ab", "a", 1},          {"", "", 0},
        {eCombining, "f", 1},  // é (U+00E9) sorts after f, though its decomposed form starts with e
        {eAcute, eCombining, 0}, {"\xEF\xBC\xA1", "\xF0\x9F\x98\x80", -1},  // U+FF21 < U+1F600
    };
    for (const auto& c : cases) EXPECT_EQ(support::compareUnicode(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(SupportUnicode, PathPrefixOnlyAtASlashBoundary) {
    struct Case {
        std::string path, prefix;
        bool under;
    };
    const Case cases[] = {
        {"/a/b", "/a/b", true},
        {"/a/b/c", "/a/b", true},
        {"/a/bc", "/a/b", false},
        {"/a/b/c", "/a/b/", true},
        {"/a/b", "/a/b/c", false},
        {"/a", "/", true},
        {"/", "/", true},
        {"/x/caf" + eAcute + "/f", "/x/caf" + eCombining, true},
        {"/x/caf" + eCombining + "s", "/x/caf" + eAcute, false},
        {"/A/b", "/a", false},  // case counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(support::pathHasPrefix(c.path, c.prefix), c.under) << c.path << " under " << c.prefix;
}

}  // namespace

TEST(SupportUnicode, LowerCasesUnderTheRootLocale) {
    const struct {
        const char* text;
        const char* lower;
    } cases[] = {
        {"COM.Example.App", "com.example.app"},
        {"", ""},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // ÉTÉ
        {"I\xCC\x87", "i\xCC\x87"},                  // no Turkish dotless rules in the root locale
        {"\xCE\xA3", "\xCF\x83"},                    // Σ alone
        {"a\xFF", "a\xEF\xBF\xBD"},                  // ill-formed bytes repaired
    };
    for (const auto& c : cases) EXPECT_EQ(support::lowercased(c.text), c.lower) << c.text;
}

TEST(SupportUnicode, CountsUserPerceivedCharacters) {
    const struct {
        const char* text;
        std::size_t count;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\r\nb", 3},
        {"e\xCC\x81", 1},                         // e + combining acute
        {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 1},  // a flag: two regional indicators
        {"\xC3\xA9t\xC3\xA9", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(support::graphemeCount(c.text), c.count) << c.text;
}

TEST(SupportUnicode, ComparesForDisplayAsFileBrowsersSort) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"App 2", "App 10", -1}, {"alpha", "Beta", -1},           {"beta", "Alpha", 1},           {"a", "A", -1},
        {"same", "same", 0},     {"\xC3\xA9t\xC3\xA9", "ete", 1}, {"\xC3\xA9t\xC3\xA9", "f", -1},
    };
    for (const auto& c : cases) {
        const int order = support::compareForDisplay(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " / " << c.b;
    }
}
