/*
 * Checks how pending updates are read from a property list, how versions and sizes are compared
 * and parsed, how the tool's listing becomes titles with sizes, and how a waiting update is
 * matched to that listing and stored as JSON. The parsing tests are tables of input and expected
 * result that need no process. The tool tests write small shell scripts into a temporary folder
 * and run them through list, the last one on a clock that the test moves by hand.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <future>

#include "history/UpdateCheck.h"
#include "support/testing/TempFolder.h"

namespace history {
namespace {

using namespace UpdateCheck;

// The body has to be one complete element, which lets a case put an array at the top level as
// easily as a dictionary.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

std::string entry(const std::string& fields) {
    return "<dict>" + fields + "</dict>";
}

TEST(PendingUpdates, Shapes) {
    support::testing::TempFolder temp;
    struct Case {
        const char* name;
        std::string contents;
        std::vector<std::string> keys;
    };
    // In the last case ID1 has no Product Key and is known by its Identifier, MSU_UPDATE_2 counts
    // through its prefix and K3 through its display name. K4 meets none of these conditions, K5
    // has no display name, and K6 carries the flag as a string instead of a boolean. The expected
    // order is by version, highest first: 26.1, then 15.7, then K3, which has no version.
    const Case cases[] = {
        {"not a property list", "hello", {}},
        {"top level is an array", plist("<array/>"), {}},
        {"no RecommendedUpdates", plist("<dict/>"), {}},
        {"RecommendedUpdates not an array", plist("<dict><key>RecommendedUpdates</key><string>x</string></dict>"), {}},
        {"an element not a dictionary",
         plist("<dict><key>RecommendedUpdates</key><array><string>x</string></array></dict>"),
         {}},
        {"identifier, prefix, name; others dropped",
         plist(
             "<dict><key>RecommendedUpdates</key><array>" +
             entry(
                 "<key>MobileSoftwareUpdate</key><true/><key>Identifier</key><string>ID1</string>"
                 "<key>Display Name</key><string>Update One</string><key>Display Version</key><string>15.7</string>") +
             entry("<key>Product Key</key><string>MSU_UPDATE_2</string><key>Display Name</key><string>Two</string>"
                   "<key>Display Version</key><string>26.1</string>") +
             entry("<key>Product Key</key><string>K3</string><key>Display Name</key><string>macOS Three</string>") +
             entry("<key>Product Key</key><string>K4</string><key>Display Name</key><string>Safari</string>") +
             entry("<key>MobileSoftwareUpdate</key><true/><key>Product Key</key><string>K5</string>") +
             entry("<key>MobileSoftwareUpdate</key><string>yes</string><key>Product Key</key><string>K6</string>"
                   "<key>Display Name</key><string>Six</string>") +
             "</array></dict>"),
         {"MSU_UPDATE_2", "ID1", "K3"}},
    };
    for (const auto& c : cases) {
        auto path = temp.write("prefs.plist", c.contents);
        std::vector<std::string> keys;
        for (const auto& u : pendingUpdates(path)) keys.push_back(u.productKey);
        EXPECT_EQ(keys, c.keys) << c.name;
    }
    // A file that does not exist reads as no updates, not as an error.
    EXPECT_TRUE(pendingUpdates(temp.path() + "/missing.plist").empty());
}

TEST(PendingUpdates, VersionOrder) {
    // Runs of digits compare as numbers, so 26.10 is above 26.9 although it sorts lower as text,
    // and the same holds after a letter. An extra component makes a version higher, and the empty
    // version is the lowest.
    const std::pair<const char*, const char*> cases[] = {
        {"26.10", "26.9"}, {"26.0.1", "26"}, {"26.1", "15.7"}, {"a10", "a9"}, {"1", ""},
    };
    for (auto [higher, lower] : cases) {
        EXPECT_GT(compareVersions(higher, lower), 0) << higher << " " << lower;
        // Both directions are checked, because a sort needs a comparison that reverses its sign
        // when its arguments are swapped.
        EXPECT_LT(compareVersions(lower, higher), 0) << higher << " " << lower;
    }
    EXPECT_EQ(compareVersions("26.1", "26.01"), 0);
}

TEST(UpdateSizes, Table) {
    // Units are powers of 1,024 in either case of letter: 12K is 12 * 1,024 = 12,288 and 3MB is 3
    // * 1,048,576 = 3,145,728. The last row is the largest whole number of M that fits:
    // 8,796,093,022,207 is 2^43 - 1, and times 2^20 it gives 2^63 - 2^20.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"5KiB", 5'120},
        {"12K", 12'288},
        {"12kb", 12'288},
        {"3MB", 3'145'728},
        {"3mib", 3'145'728},
        {"100", 100},
        {"2GB", std::nullopt},
        {"5 KiB", std::nullopt},
        {"5B", std::nullopt},
        {"KiB", std::nullopt},
        {"", std::nullopt},
        {"\xD9\xA1\xD9\xA2", std::nullopt},  // Arabic-Indic digits are numbers but not decimal here
        {"\xC2\xBD", std::nullopt},          // a vulgar fraction is a number character
        {"99999999999999999999", std::nullopt},
        {"9000000000000000M", std::nullopt},  // the product leaves the range: no size
        {"8796093022207M", 9'223'372'036'853'727'232},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(parseSize(text), bytes) << text;
}

TEST(UpdateLines, ParsingTable) {
    struct Case {
        const char* line;
        std::optional<Listed> expected;
    };
    // A line needs both a title and a size that parses, so 2GB loses the whole line. When a key
    // occurs twice the later value wins, an empty field before a colon is skipped, and keys are
    // case-sensitive.
    const Case cases[] = {
        {"Title: macOS 26.1, Version: 26.1, Size: 5KiB, Recommended: YES", Listed{"macOS 26.1", "26.1", 5'120}},
        {"\tTitle: A,Size: 12K", Listed{"A", std::nullopt, 12'288}},
        {"Title: A, Size: 1K, Size: 2K", Listed{"A", std::nullopt, 2'048}},
        {":Title: A, Size: 1K", Listed{"A", std::nullopt, 1'024}},
        {"Title: A, Size: 2GB", std::nullopt},
        {"* Label: macOS Tahoe 26.1-25B78", std::nullopt},
        {"Version: 26.1, Size: 5KiB", std::nullopt},
        {"title: A, Size: 1K", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseLine(c.line), c.expected) << c.line;

    // Carriage return with line feed, vertical tab and U+2028 (the bytes E2 80 A8) each end a
    // line. The heading, the label line and the blank line at the end yield no entry.
    auto listed = parseList(
        "Software Update found the following:\r\n* Label: x\r\n\tTitle: One, Size: 1K\v"
        "Title: Two, Size: 2K\xE2\x80\xA8Title: Three, Size: 3K\n\n");
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].title, "Three");
}

TEST(WaitingUpdates, SizesAndJSON) {
    WaitingUpdate update{"K", "macOS Tahoe", "26.1", std::nullopt, std::nullopt};
    std::vector<Listed> listed{{"Other", "26.1", 1}, {"macOS Tahoe 26.1", std::nullopt, 2}};
    EXPECT_EQ(WaitingUpdate::listedSize(update, listed), 1);  // the version wins, first match
    update.version.reset();
    // Without a version the names decide: the listed title begins with the update's name.
    EXPECT_EQ(WaitingUpdate::listedSize(update, listed), 2);
    EXPECT_EQ(WaitingUpdate::listedSize(update, {}), std::nullopt);
    // The prefix match also works the other way round, where the update's name is the longer one.
    EXPECT_EQ(
        WaitingUpdate::listedSize(WaitingUpdate{"K", "macOS Tahoe 26.1 (full)", {}, {}, {}}, {{"macOS Tahoe", {}, 7}}),
        7);

    EXPECT_EQ(update.requiredBytes(), std::nullopt);
    update.downloadBytes = 3'000;
    EXPECT_EQ(update.requiredBytes(), 6'000);
    // This is 2^62, and twice that is 2^63, one more than the type can hold, so the result stays
    // at the maximum.
    update.downloadBytes = INT64_MAX / 2 + 1;
    EXPECT_EQ(update.requiredBytes(), INT64_MAX);

    WaitingUpdate bare{"K", "N", {}, {}, {}};
    // Absent optional fields are left out instead of being written as null.
    EXPECT_EQ(support::json::encode(bare).value(), "{\"name\":\"N\",\"productKey\":\"K\"}");
    WaitingUpdate full{"K", "N", "1", 5, support::Date{3.5}};
    EXPECT_EQ(support::json::decode<WaitingUpdate>(support::json::encode(full).value()).value(), full);
    // The product key is required, so decoding without it fails.
    EXPECT_FALSE(support::json::decode<WaitingUpdate>("{\"name\":\"N\"}"));
}

// Each test gets its own fixture object, and with it its own folder for the scripts it writes.
class UpdateTool : public ::testing::Test {
protected:
    support::testing::TempFolder temp;
};

TEST_F(UpdateTool, OutputExitStatusAndMissingTool) {
    // The script fails unless its first argument is --list. Its last byte, octal 377, can never
    // occur in UTF-8, so the expected text ends in U+FFFD.
    auto ok = temp.writeTool("ok", "[ \"$1\" = --list ] || exit 9\nprintf 'Title: A, Size: 1K\\n\\377'\nexit 0");
    EXPECT_EQ(list(ok), "Title: A, Size: 1K\n\xEF\xBF\xBD");
    // A failing exit status discards the output, even though the line itself would parse.
    EXPECT_EQ(list(temp.writeTool("fails", "echo Title: A, Size: 1K; exit 1")), std::nullopt);
    EXPECT_EQ(list(temp.path() + "/missing"), std::nullopt);
}

TEST_F(UpdateTool, PastTheDeadlineItIsStoppedKilledAndReaped) {
    // The tool ignores the request to end; it is killed after the grace and reaped. It tells its
    // process id through a pipe, so that time moves only once it runs.
    const std::string fifo = temp.path() + "/pid";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The trap is set before the process id is written, so once the test has read the id the tool
    // already ignores TERM.
    auto stubborn = temp.writeTool(
        "stubborn", "trap '' TERM\necho Title: A, Size: 1K\necho $$ > " + fifo + "\nwhile :; do sleep 1; done");
    support::ManualClock clock;
    ListOptions options;
    options.clock = &clock;
    options.grace = std::chrono::milliseconds(50);
    auto running = std::async(std::launch::async, [&] { return list(stubborn, options); });
    pid_t pid = 0;
    {
        // Opening a named pipe for reading blocks until the script opens it for writing.
        std::ifstream in(fifo);
        in >> pid;
    }
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(clock.awaitWaiters(1));
    // The deadline is 180 seconds: 179 leave the tool running, and one more ends it.
    clock.advance(179.0);
    // Signal 0 delivers nothing and only reports whether the process exists.
    EXPECT_EQ(::kill(pid, 0), 0);  // still running within the deadline
    clock.advance(1.0);
    EXPECT_EQ(running.get(), std::nullopt);
    // A killed process that nobody has waited for still exists for this check, so a failure here
    // also shows that it was reaped.
    EXPECT_NE(::kill(pid, 0), 0);  // gone and reaped: no such process
}

}  // namespace
}  // namespace history
