/*
 * Checks how the agent works out its identity and folders, and how it reads its command line. The
 * place tests hand AgentPlaces::make an identifier, a bundle path and options, and compare the
 * application, history folder and fixture root derived from them; bundles are laid out as real
 * folders in a temporary one. The argument tests split a command line into mode, subject and
 * options, the last in the same list form that make and optionValue take. XDG_DATA_HOME belongs to
 * the whole process, so the test that sets it clears it at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "agent/core/AgentArguments.h"
#include "agent/core/AgentPlaces.h"
#include "support/testing/TempFolder.h"

namespace agent {
namespace {

using Mode = LaunchMode::Mode;

// Writes a property list holding the identifier alone. The stream is a temporary, closed at the
// end of its statement, so the file is complete when this returns. The identifier goes in
// unescaped and must hold no XML markup.
void writeInfo(const std::filesystem::path& bundle, const std::string& identifier) {
    std::filesystem::create_directories(bundle / "Contents");
    std::ofstream(bundle / "Contents/Info.plist")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" << identifier
        << "</string></dict></plist>";
}

TEST(AgentPlaces, IdentifiersOfTheApplication) {
    struct Case {
        std::optional<std::string> agent;
        std::string agentIdentifier;
        std::string app;
    };
    // The application's identifier is the agent's with a closing ".agent" taken off; without that
    // ending the two are the same. An absent or empty identifier gives the built-in pair, while
    // ".agent" alone is kept and leaves the application's empty.
    for (const auto& c : std::vector<Case>{{"org.example.App.agent", "org.example.App.agent", "org.example.App"},
                                           {"org.example.Other", "org.example.Other", "org.example.Other"},
                                           {std::nullopt, "org.pardle.Pardle.agent", "org.pardle.Pardle"},
                                           {"", "org.pardle.Pardle.agent", "org.pardle.Pardle"},
                                           {".agent", ".agent", ""}}) {
        auto places = AgentPlaces::make(c.agent, {}, {});
        EXPECT_EQ(places.agentIdentifier, c.agentIdentifier);
        EXPECT_EQ(places.appBundleID, c.app) << c.agentIdentifier;
    }
}

TEST(AgentPlaces, TheApplicationFourLevelsUpWithItsIdentifier) {
    support::testing::TempFolder temp;
    const std::filesystem::path app = std::filesystem::path(temp.path()) / "Pardle.app";
    // The four steps up from PardleAgent.app are LoginItems, Library, Contents and Pardle.app.
    const auto agentBundle = app / "Contents/Library/LoginItems/PardleAgent.app";
    writeInfo(app, "org.example.App");
    std::filesystem::create_directories(agentBundle);
    EXPECT_EQ(AgentPlaces::make("org.example.App.agent", agentBundle, {}).appURL, app);
    EXPECT_EQ(AgentPlaces::make("org.example.App.agent", agentBundle, {}).appExecutable(),
              app / "Contents/MacOS/Pardle");
    // Another identifier four levels up, or a folder that is not an application.
    EXPECT_EQ(AgentPlaces::make("org.example.Copy.agent", agentBundle, {}).appURL, std::nullopt);
    const std::filesystem::path plain = std::filesystem::path(temp.path()) / "Pardle";
    // The identifier matches here, so the missing .app ending is the one thing that rules the
    // folder out.
    writeInfo(plain, "org.example.App");
    std::filesystem::create_directories(plain / "Contents/Library/LoginItems/PardleAgent.app");
    EXPECT_EQ(
        AgentPlaces::make("org.example.App.agent", plain / "Contents/Library/LoginItems/PardleAgent.app", {}).appURL,
        std::nullopt);
    EXPECT_EQ(AgentPlaces::make("org.example.App.agent", {}, {}).appURL, std::nullopt);
    EXPECT_EQ(AgentPlaces::make("org.example.App.agent", {}, {}).appExecutable(), std::nullopt);
}

TEST(AgentPlaces, HistoryFolderAndFixtureRoot) {
    support::testing::TempFolder temp;
    ::setenv("XDG_DATA_HOME", (temp.path() + "/data").c_str(), 1);
    // make reads XDG_DATA_HOME, so the variable has to be set before this call. The folder is
    // named after the application, not the agent, and is only worked out, not created.
    auto places = AgentPlaces::make("org.example.App.agent", {}, {});
    EXPECT_EQ(places.historyFolder, std::filesystem::path(temp.path()) / "data/org.example.App/History");
    EXPECT_FALSE(std::filesystem::exists(places.historyFolder));
    EXPECT_EQ(places.fixtureRoot, std::nullopt);
    EXPECT_EQ(places.context, rules::PathContext::current());

    // The closing slash is dropped, both from the root and from the context built on it.
    auto fixture = AgentPlaces::make("org.example.App.agent", {}, {"-FixtureRoot", "/tmp/fixture/"});
    EXPECT_EQ(fixture.fixtureRoot, "/tmp/fixture");
    EXPECT_EQ(fixture.context, rules::PathContext("/tmp/fixture", "/tmp/fixture/Users/tester"));
    // A relative root, or a flag without its value, is no fixture root.
    EXPECT_EQ(AgentPlaces::make("a.agent", {}, {"-FixtureRoot", "relative"}).fixtureRoot, std::nullopt);
    EXPECT_EQ(AgentPlaces::make("a.agent", {}, {"-FixtureRoot"}).fixtureRoot, std::nullopt);
    ::unsetenv("XDG_DATA_HOME");
}

TEST(AgentArguments, TheModeComesFromTheFirstArgumentAlone) {
    struct Case {
        std::vector<std::string> arguments;
        Mode mode;
        std::optional<std::string> subject;
        std::vector<std::string> options;
    };
    // The first entry is the program, and the second alone picks the mode, by an exact match:
    // "--measure=1" or a later "--measure" stays among the options. After --leftovers the next
    // argument is the subject whatever it looks like, so the last case takes "-FixtureRoot" as the
    // subject and leaves only "/f".
    const std::vector<Case> cases{
        {{"agent"}, Mode::agent, std::nullopt, {}},
        {{"agent", "--measure"}, Mode::measure, std::nullopt, {}},
        {{"agent", "--measure", "-MeasureCapacity", "5"}, Mode::measure, std::nullopt, {"-MeasureCapacity", "5"}},
        {{"agent", "--measure=1"}, Mode::agent, std::nullopt, {"--measure=1"}},
        {{"agent", "-measure"}, Mode::agent, std::nullopt, {"-measure"}},
        {{"agent", "-FixtureRoot", "/f", "--measure"}, Mode::agent, std::nullopt, {"-FixtureRoot", "/f", "--measure"}},
        {{"agent", "--leftovers"}, Mode::leftovers, std::nullopt, {}},
        {{"agent", "--leftovers", "com.example.Gone"}, Mode::leftovers, "com.example.Gone", {}},
        // An identifier that looks like a switch is the identifier still.
        {{"agent", "--leftovers", "--measure", "-FixtureRoot", "/f"},
         Mode::leftovers,
         "--measure",
         {"-FixtureRoot", "/f"}},
        {{"agent", "--leftovers", "-FixtureRoot", "/f"}, Mode::leftovers, "-FixtureRoot", {"/f"}},
    };
    for (const auto& c : cases) {
        const auto launch = LaunchMode::of(c.arguments);
        EXPECT_EQ(launch.mode, c.mode) << c.arguments.back();
        EXPECT_EQ(launch.subject, c.subject) << c.arguments.back();
        EXPECT_EQ(launch.options, c.options) << c.arguments.back();
    }
}

TEST(AgentArguments, OptionsAndDecimals) {
    // The name is asked for without its dash, and the list must hold it with exactly one. When a
    // flag is repeated the last value wins, here 6.
    EXPECT_EQ(optionValue({"-MeasureCapacity", "5", "-MeasureAvailable", "7"}, "MeasureAvailable"), "7");
    EXPECT_EQ(optionValue({"-MeasureCapacity", "5", "-MeasureCapacity", "6"}, "MeasureCapacity"), "6");
    EXPECT_EQ(optionValue({"-MeasureCapacity"}, "MeasureCapacity"), std::nullopt);
    EXPECT_EQ(optionValue({"MeasureCapacity", "5"}, "MeasureCapacity"), std::nullopt);
    EXPECT_EQ(optionValue({"--MeasureCapacity", "5"}, "MeasureCapacity"), std::nullopt);

    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
    };
    // The whole text must be a decimal number that fits 64 bits, its sign optional; otherwise the
    // result is empty, not a leading part or a clamped value. The minimum has to be read together
    // with its sign, since its digits alone are one past the maximum.
    for (const auto& c : std::vector<Case>{{"0", 0},
                                           {"500000000000", 500'000'000'000},
                                           {"+12", 12},
                                           {"-12", -12},
                                           {"9223372036854775807", INT64_MAX},
                                           {"-9223372036854775808", INT64_MIN},
                                           {"9223372036854775808", std::nullopt},
                                           {"12a", std::nullopt},
                                           {"", std::nullopt},
                                           {"+", std::nullopt},
                                           {" 12", std::nullopt},
                                           {"1.5", std::nullopt},
                                           {"0x10", std::nullopt}}) {
        EXPECT_EQ(parseSignedDecimal(c.text), c.value) << c.text;
    }
}

}  // namespace
}  // namespace agent
