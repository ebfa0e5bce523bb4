/*
 * Runs BackgroundItems against shell scripts that take the place of launchctl and systemctl, so no
 * real job is touched. A test first writes the exit statuses the scripts should give, then calls
 * stop or start, and then compares the returned outcomes with the argument log the scripts left
 * behind. The log is appended to across calls, so one read at the end shows the commands of stop
 * and start in the order they ran. What stop returns is the input of start, which uses it to
 * decide what to bring back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/testing/TempFolder.h"
#include "uninstaller/BackgroundItems.h"

namespace uninstaller {
namespace {

using support::testing::TempFolder;
using Job = BackgroundItems::UserJob;
using Outcome = BackgroundItems::Outcome;

std::string readText(const std::string& path) {
    std::ifstream stream(path);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// A fake tool recording its argument vectors in "calls" and exiting with the status written in
// "status-<last argument, "/" written as "_">" (0 when there is none).
std::string fakeTool(const TempFolder& folder, const std::string& name) {
    // The script finds its folder from $0, so it needs no variable passed in. The empty for loop
    // leaves the final argument in "last": "gui/501/a.failed" becomes the key "gui_501_a.failed".
    // printf puts a space after each argument, which is why the expected log lines end in a space.
    return folder.writeTool(name,
                            "dir=$(dirname \"$0\")\n"
                            "printf '%s ' \"$@\" >> \"$dir/calls\"; echo >> \"$dir/calls\"\n"
                            "env | grep -E '^(XDG_RUNTIME_DIR|DBUS_SESSION_BUS_ADDRESS|HOME)=' | sort | tr '\\n' ' ' "
                            ">> \"$dir/environment\"\n"
                            "for last; do :; done\n"
                            "key=$(printf '%s' \"$last\" | tr '/' '_')\n"
                            "[ -f \"$dir/status-$key\" ] && exit $(cat \"$dir/status-$key\")\n"
                            "exit 0");
}

TEST(BackgroundItems, LabelsAndUnitNames) {
    // 255 characters is the longest label accepted. The refused ones include a leading dash, a
    // slash, whitespace, line breaks and letters outside ASCII.
    const struct {
        std::string label;
        bool valid;
    } cases[] = {
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {"", false},
        {"-x", false},
        {"a/b", false},
        {"a b", false},
        {"a\nb", false},
        {"a\r\n", false},
        {"\xC3\xA9t\xC3\xA9", false},
        {"com.example_1.agent-2", true},
        {"agent", true},
    };
    for (const auto& c : cases) EXPECT_EQ(BackgroundItems::isValidLabel(c.label), c.valid) << c.label;
    EXPECT_TRUE(BackgroundItems::isValidUnitName("example.service"));
    // A unit needs a name before its ".service" suffix, and a name with a leading dash could be
    // read as an option.
    EXPECT_FALSE(BackgroundItems::isValidUnitName(".service"));
    EXPECT_FALSE(BackgroundItems::isValidUnitName("example.timer"));
    EXPECT_FALSE(BackgroundItems::isValidUnitName("--now.service"));
}

TEST(BackgroundItems, StoppingLaunchAgentsByExitStatus) {
    TempFolder folder;
    const auto launchctl = fakeTool(folder, "launchctl");
    const BackgroundItems items({launchctl, folder.file("absent-systemctl"), 501});
    const struct {
        const char* label;
        int status;
        bool stopped;
        bool wasLoaded;
    } cases[] = {{"a.loaded", 0, true, true},
                 {"a.notloaded", 3, true, false},
                 {"a.notfound", 113, true, false},
                 {"a.failed", 5, false, false}};
    std::vector<Job> jobs;
    std::vector<Outcome> expected;
    for (const auto& c : cases) {
        // bootout gets "gui/501/<label>" as its last argument, so the status file must carry that
        // whole target with underscores, not just the label.
        folder.write(std::string("status-gui_501_") + c.label, std::to_string(c.status));
        jobs.push_back({c.label, "/p/" + std::string(c.label) + ".plist", Job::Kind::launchAgent});
        expected.push_back({jobs.back(), c.stopped, c.wasLoaded});
    }
    // Inserted after the expected outcomes were built: an invalid label gives neither an outcome
    // nor a call, and the jobs around it are still handled.
    jobs.insert(jobs.begin() + 1, Job{"bad label", "/p/bad.plist", Job::Kind::launchAgent});
    EXPECT_EQ(items.stop(jobs), expected);
    EXPECT_EQ(readText(folder.file("calls")),
              "bootout gui/501/a.loaded \nbootout gui/501/a.notloaded \nbootout gui/501/a.notfound \n"
              "bootout gui/501/a.failed \n");
    EXPECT_TRUE(items.stop({}).empty());
    EXPECT_EQ(items.start({}), 0);

    // A tool that cannot start stops nothing.
    const BackgroundItems missing({folder.file("absent"), folder.file("absent"), 501});
    // Unlike a job with a bad label, one whose tool cannot be run still gets an outcome, with both
    // flags false.
    EXPECT_EQ(missing.stop({{"a.b", "/p", Job::Kind::launchAgent}}),
              (std::vector<Outcome>{{{"a.b", "/p", Job::Kind::launchAgent}, false, false}}));
}

TEST(BackgroundItems, StartingAgainOnlyWhatWasLoadedAndStayed) {
    TempFolder folder;
    const auto launchctl = fakeTool(folder, "launchctl");
    const BackgroundItems items({launchctl, folder.file("absent"), 501});
    const auto kept = folder.write("kept.plist", "");
    const auto failing = folder.write("failing.plist", "");
    // bootstrap ends with the plist path instead of a label, so the status key is that full path
    // with its slashes replaced.
    std::string failingKey = failing;
    std::replace(failingKey.begin(), failingKey.end(), '/', '_');
    folder.write("status-" + failingKey, "1");
    // The first and last entries alone reach the tool. The others are held back by not having been
    // loaded, a file that no longer exists, a relative path and an invalid label.
    const std::vector<Outcome> outcomes{
        {{"a.kept", kept, Job::Kind::launchAgent}, true, true},
        {{"a.notloaded", kept, Job::Kind::launchAgent}, true, false},
        {{"a.gone", folder.file("gone.plist"), Job::Kind::launchAgent}, true, true},
        {{"a.relative", "kept.plist", Job::Kind::launchAgent}, true, true},
        {{"bad label", kept, Job::Kind::launchAgent}, true, true},
        {{"a.failing", failing, Job::Kind::launchAgent}, true, true},
    };
    // Two bootstrap calls are made but the count is 1, since a start that exits with 1 is not
    // counted.
    EXPECT_EQ(items.start(outcomes), 1);
    EXPECT_EQ(readText(folder.file("calls")), "bootstrap gui/501 " + kept + " \nbootstrap gui/501 " + failing + " \n");
}

TEST(BackgroundItems, UserServicesThroughTheServiceManager) {
    TempFolder folder;
    const auto systemctl = fakeTool(folder, "systemctl");
    const BackgroundItems items({folder.file("absent"), systemctl, 501});
    const auto unit = folder.write("example.service", "[Service]\n");
    // "idle.service" is not active: is-active answers 3.
    folder.write("status-idle.service", "3");
    ::setenv("XDG_RUNTIME_DIR", "/run/user/501", 1);
    const auto outcomes = items.stop({{"example.service", unit, Job::Kind::userService},
                                      {"idle.service", unit, Job::Kind::userService},
                                      {"-bad.service", unit, Job::Kind::userService}});
    EXPECT_EQ(outcomes, (std::vector<Outcome>{{{"example.service", unit, Job::Kind::userService}, true, true},
                                              {{"idle.service", unit, Job::Kind::userService}, true, false}}));
    EXPECT_EQ(items.start(outcomes), 1);
    // is-active is asked before stop, and an inactive unit gets no stop call. It still counts as
    // stopped but not as loaded, so start leaves it alone.
    EXPECT_EQ(readText(folder.file("calls")),
              "--user --quiet is-active -- example.service \n--user stop -- example.service \n"
              "--user --quiet is-active -- idle.service \n--user start -- example.service \n");
    const auto environment = readText(folder.file("environment"));
    EXPECT_NE(environment.find("XDG_RUNTIME_DIR=/run/user/501"), std::string::npos) << environment;
    // The tool sees the runtime folder set above but no HOME, so it does not simply inherit the
    // environment.
    EXPECT_EQ(environment.find("HOME="), std::string::npos) << environment;
}

}  // namespace
}  // namespace uninstaller
