// The login item over XDG autostart: the entry it writes (which desktop-file-validate accepts), the
// status it reads back from entries switched on, switched off, damaged or missing, and the order of
// writing, starting, removing and asking the running copy to quit.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/LoginItem.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace platform;
using support::testing::TempFolder;

// A file that can't be opened gives an empty string, so a missing entry shows up as a failed
// comparison in the test.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Plays the program that the login item starts and ends, and notes each request in order. The
// callbacks keep a pointer to the recorder, so it must stay in place and outlive the item; the
// tests declare it first for that reason.
struct Recorder {
    bool running = false;
    bool launches = true;
    std::vector<std::string> calls;

    AutostartLoginItem::Options options(const std::filesystem::path& folder, std::string executable) {
        return {"org.example.Pardle.agent",
                folder,
                std::move(executable),
                "Pardle Agent",
                [this] { return running; },
                [this] {
                    calls.push_back("launch");
                    // A refused launch is still recorded but leaves running false, as with a
                    // program that never came up.
                    if (launches) running = true;
                    return launches;
                },
                [this] {
                    calls.push_back("quit");
                    running = false;
                }};
    }
};

TEST(AutostartLoginItem, OnWritesAValidEntryAndStartsTheProgramOffRemovesItAndEndsIt) {
    TempFolder home;
    const auto folder = std::filesystem::path(home.path()) / "config" / "autostart";
    // The space and the percent sign are there on purpose: the space needs the quotes around the
    // Exec value, and the percent sign must come out doubled, since a single one starts a field
    // code in desktop entries.
    const std::string executable =
        home.path() + "/Pardle 100%.app/Contents/Library/LoginItems/PardleAgent.app/Contents/MacOS/PardleAgent";
    Recorder recorder;
    AutostartLoginItem item(recorder.options(folder, executable));
    // Neither the config folder nor the autostart folder exists yet, so this also covers reading
    // the status without them, and registering has to create both.
    EXPECT_EQ(item.status(), LoginItemStatusCode::notRegistered);

    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(item.entryPath(), folder / "org.example.Pardle.agent.desktop");
    EXPECT_EQ(item.status(), LoginItemStatusCode::enabled);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"launch"});
    const auto text = contents(item.entryPath());
    EXPECT_NE(text.find("Exec=\"" + home.path() +
                        "/Pardle 100%%.app/Contents/Library/LoginItems/PardleAgent.app/Contents/MacOS/PardleAgent\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("NoDisplay=true\n"), std::string::npos);
    // Error output is joined to standard output so that complaints of the tool end up in the
    // failure message. The tool must be installed: without it the shell exits with a nonzero
    // status and the check below fails.
    const std::string validate = "desktop-file-validate '" + item.entryPath().string() + "' 2>&1";
    FILE* pipe = ::popen(validate.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
    EXPECT_EQ(::pclose(pipe), 0) << said;
    // Warnings can come with exit status 0, so silence is checked separately.
    EXPECT_EQ(said, "");

    // On again while it runs: the entry is rewritten, no second copy is started.
    ASSERT_TRUE(item.registerItem());
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"launch"});

    ASSERT_TRUE(item.unregisterItem());
    EXPECT_FALSE(std::filesystem::exists(item.entryPath()));
    EXPECT_EQ(item.status(), LoginItemStatusCode::notRegistered);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"launch", "quit"}));
    // Off again: nothing to remove, nothing to end.
    ASSERT_TRUE(item.unregisterItem());
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST(AutostartLoginItem, EntriesSwitchedOffDamagedOrUnreadableReadOffAndAreRewrittenWhenTurnedOn) {
    TempFolder home;
    const auto folder = std::filesystem::path(home.path()) / "autostart";
    std::filesystem::create_directories(folder);
    Recorder recorder;
    // The program counts as running from the start, so the registrations in the loop only have to
    // rewrite the entry.
    recorder.running = true;
    AutostartLoginItem item(recorder.options(folder, "/opt/PardleAgent"));
    const std::string good = AutostartLoginItem::entryText("/opt/PardleAgent", "Pardle Agent");
    struct Case {
        const char* name;
        std::string text;
        std::int64_t status;
    };
    // Each text replaces the whole entry file. The binary one is built with an explicit length
    // because it begins with a zero byte, at which a plain C string would end.
    const std::vector<Case> cases = {
        {"as written", good, LoginItemStatusCode::enabled},
        {"hidden", good + "Hidden=true\n", LoginItemStatusCode::notRegistered},
        {"autostart disabled", "[Desktop Entry]\nType=Application\nExec=/x\nX-GNOME-Autostart-enabled=false\n",
         LoginItemStatusCode::notRegistered},
        {"no group", "Type=Application\nExec=/x\n", LoginItemStatusCode::notRegistered},
        {"no Exec", "[Desktop Entry]\nType=Application\n", LoginItemStatusCode::notRegistered},
        {"binary", std::string("\0\xff\xfe[", 4), LoginItemStatusCode::notRegistered},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // status() reads it.
        std::ofstream(item.entryPath(), std::ios::trunc) << c.text;
        EXPECT_EQ(item.status(), c.status) << c.name;
        if (c.status == LoginItemStatusCode::notRegistered) {
            ASSERT_TRUE(item.registerItem()) << c.name;
            // The rewritten entry must match byte for byte, which shows that nothing of the
            // damaged text, such as the Hidden line, survives.
            EXPECT_EQ(contents(item.entryPath()), good) << c.name;
        }
    }
    // A folder where the entry should be cannot be read as one.
    std::filesystem::remove(item.entryPath());
    std::filesystem::create_directory(item.entryPath());
    EXPECT_EQ(item.status(), LoginItemStatusCode::notRegistered);
}

TEST(AutostartLoginItem, AProgramThatCannotStartFailsTheRegistrationButLeavesTheEntry) {
    TempFolder home;
    Recorder recorder;
    recorder.launches = false;
    AutostartLoginItem item(recorder.options(home.path(), "/nowhere/PardleAgent"));
    auto registered = item.registerItem();
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error().operation, "register");
    // The status follows the entry on disk, not the program: the entry was written before the
    // launch was tried and stays after it fails, so this still reads enabled.
    EXPECT_EQ(item.status(), LoginItemStatusCode::enabled);
}

TEST(AutostartLoginItem, QuotingOfTheProgramsPath) {
    EXPECT_EQ(AutostartLoginItem::quotedArgument("/a b/c"), "\"/a b/c\"");
    // Without the C++ escapes, the quote, the dollar sign and the backtick each come out with two
    // backslashes in front: one from quoting the argument, and one because desktop entry strings
    // treat the backslash itself as an escape. The percent sign is doubled.
    EXPECT_EQ(AutostartLoginItem::quotedArgument("/a\"$`\\%"), "\"/a\\\\\"\\\\$\\\\`\\\\\\%%\"");
}

TEST(FakeLoginItem, RecordsCallsAndFailsWhenTold) {
    FakeLoginItem item;
    item.setStatus(LoginItemStatusCode::requiresApproval);
    EXPECT_EQ(item.status(), LoginItemStatusCode::requiresApproval);
    item.setFailure(ServiceError{"register", 1, "refused"});
    // A failing registration must leave the status as it was set, yet it still appears in the list
    // of calls.
    EXPECT_FALSE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItemStatusCode::requiresApproval);
    item.setFailure(std::nullopt);
    EXPECT_TRUE(item.registerItem());
    EXPECT_EQ(item.status(), LoginItemStatusCode::enabled);
    // Three status reads and two registrations, the failed one included; setStatus() and
    // setFailure() are test controls and are not recorded.
    EXPECT_EQ(item.calls(), (std::vector<std::string>{"status", "register", "status", "register", "status"}));
}

}  // namespace
