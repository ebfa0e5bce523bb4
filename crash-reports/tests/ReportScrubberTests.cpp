/*
 * Checks which parts of a text the scrubber replaces with a placeholder and which it must leave
 * alone. Two tables of inputs and expected outputs run through the scrubber that sampleScrubber
 * builds. Two further tests construct their own to try short names and names holding pattern
 * characters, and the last one feeds in optionals and nested JSON.
 */
#include <gtest/gtest.h>

#include "crash-reports/ReportScrubber.h"

namespace crash_reports {
namespace {

ReportScrubber sampleScrubber() {
    return ReportScrubber("/Applications/Pardle.app", {"Robin Sample", "robin"}, {"Robins-Mac"});
}

struct ScrubCase {
    const char* text;
    const char* expected;  // nullptr: unchanged
};

// A private path takes the rest of its line with it, as in "~/Library/Caches is full", because a
// file name may hold spaces. Only the app's own path is swapped in place, which keeps
// "/Contents/MacOS/Pardle crashed" readable.
TEST(ReportScrubberTest, ScrubsTheSampleTexts) {
    const ScrubCase cases[] = {
        {"Couldn't open /Users/robin/Documents/Plan B.pages: permission denied", "Couldn't open <path>"},
        {"loaded /System/Library/Frameworks/AppKit.framework/AppKit (fine)", nullptr},
        {"/System/Library/../../Users/robin/x", "<path>"},
        {"see Documents/notes.txt and /System/Library/X", "see <path>"},
        {"tail of build/output/app.log", "tail of <path>"},
        {"file:///Users/robin/a.txt", "<path>"},
        {"~/Library/Caches is full", "<path>"},
        {"/Applications/Pardle.app/Contents/MacOS/Pardle crashed", "<app>/Contents/MacOS/Pardle crashed"},
        {"ROBIN SAMPLE on robins-mac.local", "<user> on <host>.local"},
        {"robinson", nullptr},
        {"opened \u201CQuarterly Plan\u201D", "opened \u201C<name>\u201D"},
        {"saved report.pdf at 3.14", "saved <name> at 3.14"},
        {"Foo.Bar, notes.TXT, memo.txt(2)", nullptr},
    };
    const auto scrubber = sampleScrubber();
    for (const auto& c : cases) {
        // A nullptr expectation falls back to c.text, so a row can say "unchanged" without
        // repeating its input. The input is streamed as well so that a failure names its row.
        EXPECT_EQ(scrubber.scrub(std::string_view(c.text)), c.expected ? c.expected : c.text) << c.text;
    }
}

// A plain line feed ends a path's replacement, so the lines after "/tmp/x" survive. The "\r\n" row
// expects the second line to go too.
TEST(ReportScrubberTest, ScrubsTheEdges) {
    const ScrubCase cases[] = {
        {"wrote \"draft.txt\" and 'old.md'", "wrote \"<name>\" and '<name>'"},
        {"said \"hello\" and 'bye'", nullptr},
        {"/System/Library/./x", "<path>"},
        {"", ""},
        {"\n\n\n", "\n\n\n"},
        {"a /tmp/x\nb /usr/lib/libc.so.6 c\nd", "a <path>\nb /usr/lib/libc.so.6 c\nd"},
        {"one /Users/a/b\r\ntwo /System/Library/ok", "one <path>"},
        {"/usr/libexec/x and ~/y", "/usr/libexec/x and <path>"},
        // This system's libraries stay; a home folder beside them does not.
        {"in /lib/x86_64-linux-gnu/libc.so.6 and /lib64/ld-linux-x86-64.so.2", nullptr},
        {"/usr/lib64/libQt6Core.so.6 from /home/robin/build/app", "/usr/lib64/libQt6Core.so.6 from <path>"},
        {"/lib/../home/robin/x", "<path>"},
        {"\u00E9t\u00E9/doc ok", "<path>"},
    };
    const auto scrubber = sampleScrubber();
    for (const auto& c : cases) {
        EXPECT_EQ(scrubber.scrub(std::string_view(c.text)), c.expected ? c.expected : c.text) << c.text;
    }
}

TEST(ReportScrubberTest, DropsShortNamesAndKeepsOrder) {
    const ReportScrubber scrubber("/", {"al", "Robin", "robin", "R\u00E9"}, {"ab", "Mac1"});
    EXPECT_EQ(scrubber.userNames(), (std::vector<std::string>{"Robin", "robin"}));
    EXPECT_EQ(scrubber.hostNames(), (std::vector<std::string>{"Mac1"}));
    EXPECT_EQ(scrubber.scrub(std::string_view("al on ab, Robin on Mac1")), "al on ab, <user> on <host>");
    // An app path of "/" is never replaced.
    EXPECT_EQ(scrubber.scrub(std::string_view("a / b")), "a <path>");
}

TEST(ReportScrubberTest, NamesWithPatternCharactersMatchLiterally) {
    const ReportScrubber scrubber("", {"j.doe+1"}, {"host(1)"});
    EXPECT_EQ(scrubber.scrub(std::string_view("J.DOE+1 at host(1)")), "<user> at <host>");
    // An unescaped dot would match the "x", so this text must come through whole.
    EXPECT_EQ(scrubber.scrub(std::string_view("jxdoe+1")), "jxdoe+1");
}

TEST(ReportScrubberTest, OptionalAndNestedValues) {
    const auto scrubber = sampleScrubber();
    EXPECT_EQ(scrubber.scrub(std::optional<std::string>{}), std::nullopt);
    EXPECT_EQ(scrubber.scrub(std::optional<std::string>{"robin"}), std::optional<std::string>{"<user>"});
    // The double braces after "inner" make an object; a single pair would be read as an array of
    // two strings.
    const nlohmann::json value = {
        {"files", {"/Users/robin/a", "fine", 3}}, {"count", 42}, {"on", true}, {"inner", {{"who", "robin"}}}};
    const nlohmann::json expected = {
        {"files", {"<path>", "fine", 3}}, {"count", 42}, {"on", true}, {"inner", {{"who", "<user>"}}}};
    EXPECT_EQ(scrubber.scrubValue(value), expected);
    EXPECT_EQ(scrubber.scrubValue(nlohmann::json(1.5)), nlohmann::json(1.5));
}

}  // namespace
}  // namespace crash_reports
