/*
 * Checks how Diskutil::run starts a tool, collects its standard output and reports failure. Small
 * shell scripts stand in for diskutil, so the tests need neither macOS nor a real disk. Results
 * fall into three groups: the exact output, a Failure when the tool ran but ended badly, and a
 * LaunchError from the launcher itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "space-accounting/Diskutil.h"

namespace {

using namespace space_accounting;
using space_accounting_tests::TempFolder;

// Writes an executable script and returns its path. The file name is fixed, so within one folder a
// script has to be run before the next is written.
std::string tool(const TempFolder& folder, const std::string& body) {
    return folder.write("diskutil", "#!/bin/sh\n" + body + "\n", 0755);
}

TEST(DiskutilRunner, ReturnsTheExactBytesOfALargeAnswer) {
    TempFolder folder;
    std::string answer;
    // More than 300000 bytes exceeds what a pipe usually buffers, and the two-byte é would reveal
    // any change to the encoding.
    for (int i = 0; answer.size() < 300000; ++i) answer += "<string>disk" + std::to_string(i) + "s1 é</string>\n";
    const auto canned = folder.write("answer", answer);
    // The script exits with 9 unless its arguments are exactly the expected ones, so a wrong
    // command line shows up as a failure.
    const auto path = tool(folder, "[ \"$*\" = 'apfs list -plist' ] || exit 9\ncat '" + canned + "'");
    auto output = Diskutil::run({"apfs", "list", "-plist"}, path);
    ASSERT_TRUE(output) << Diskutil::describe(output.error());
    EXPECT_EQ(*output, answer);
}

TEST(DiskutilRunner, AnEmptyAnswerIsNoFailure) {
    TempFolder folder;
    auto output = Diskutil::run({"apfs", "list", "-plist"}, tool(folder, "exit 0"));
    ASSERT_TRUE(output);
    EXPECT_EQ(*output, "");
}

TEST(DiskutilRunner, APathWithSpacesStaysOneArgument) {
    TempFolder folder;
    // Prints the argument count and the third argument. If the path were split at its spaces, the
    // count would be 5 instead of 3.
    const auto path = tool(folder, "printf '%s\\n' \"$#\" \"$3\"\necho 'complaint' >&2");
    auto output = Diskutil::run({"info", "-plist", "/Volumes/My Disk/a b"}, path);
    ASSERT_TRUE(output);
    EXPECT_EQ(*output, "3\n/Volumes/My Disk/a b\n");  // standard error is not collected
}

// The message names plain diskutil with its arguments, not the script's path. In the signal rows
// $$ is the shell's own process ID, so the script ends itself.
TEST(DiskutilRunner, ToolsThatFailNameTheCommandAndHowItEnded) {
    TempFolder folder;
    const struct {
        const char* body;
        std::vector<std::string> arguments;
        const char* status;
        const char* text;
    } cases[] = {
        {"echo 'Could not find disk' >&2; exit 1",
         {"info", "-plist", "/no/such"},
         "exited(1)",
         "diskutil info -plist /no/such failed (exited(1))"},
        {"exit 255", {"apfs", "list", "-plist"}, "exited(255)", "diskutil apfs list -plist failed (exited(255))"},
        {"kill -15 $$",
         {"apfs", "listSnapshots", "-plist", "disk3s5"},
         "signaled(15)",
         "diskutil apfs listSnapshots -plist disk3s5 failed (signaled(15))"},
        {"kill -9 $$", {"info", "-plist", "/"}, "signaled(9)", "diskutil info -plist / failed (signaled(9))"},
    };
    for (const auto& c : cases) {
        auto output = Diskutil::run(c.arguments, tool(folder, c.body));
        ASSERT_FALSE(output) << c.body;
        const auto* failure = std::get_if<Diskutil::Failure>(&output.error());
        ASSERT_NE(failure, nullptr) << c.body;
        EXPECT_EQ(failure->arguments, c.arguments);
        EXPECT_EQ(failure->status, c.status);
        EXPECT_EQ(failure->description(), c.text);
        EXPECT_EQ(Diskutil::describe(output.error()), c.text);
    }
}

TEST(DiskutilRunner, LauncherFailuresPassThroughUnchanged) {
    TempFolder folder;
    // Nothing was written under this name, so the launch itself fails and no exit status exists.
    auto missing = Diskutil::run({"info", "-plist", "/"}, folder.file("no-such-tool"));
    ASSERT_FALSE(missing);
    const auto* launch = std::get_if<platform::LaunchError>(&missing.error());
    ASSERT_NE(launch, nullptr);
    EXPECT_EQ(launch->kind, platform::LaunchErrorKind::notFound);

    // One byte past the limit: the launcher's own failure, not a tool failure.
    auto tooMuch = Diskutil::run({"apfs", "list", "-plist"}, tool(folder, "head -c 16777217 /dev/zero"));
    ASSERT_FALSE(tooMuch);
    launch = std::get_if<platform::LaunchError>(&tooMuch.error());
    ASSERT_NE(launch, nullptr);
    EXPECT_EQ(launch->kind, platform::LaunchErrorKind::outputLimitExceeded);

    // Exactly at the limit is still an answer.
    auto atLimit = Diskutil::run({"apfs", "list", "-plist"}, tool(folder, "head -c 16777216 /dev/zero"));
    ASSERT_TRUE(atLimit);
    // Ties the byte count given to head to the constant, so changing the limit alone makes this
    // test fail.
    EXPECT_EQ(atLimit->size(), Diskutil::outputLimit);
}

}  // namespace
