#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/defaults/UserDefaults.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Defaults : public ::testing::Test {
protected:
    UserDefaults suite(const std::string& domain = "org.example.app") {
        return *UserDefaults::suite(domain, temp.path() + "/config");
    }
    support::testing::TempFolder temp;
};

TEST_F(Defaults, FolderFollowsTheConfigurationHome) {
    ::setenv("XDG_CONFIG_HOME", "/tmp/config-home", 1);
    EXPECT_EQ(UserDefaults::folder(), "/tmp/config-home");
    EXPECT_EQ(UserDefaults::suite("org.example.app")->path(), "/tmp/config-home/org.example.app.plist");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/tmp/home", 1);
    EXPECT_EQ(UserDefaults::folder(), "/tmp/home/.config");
    ::unsetenv("XDG_CONFIG_HOME");
    for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_FALSE(UserDefaults::suite(bad)) << bad;
}

TEST_F(Defaults, TypedValuesRoundTripThroughTheFile) {
    auto d = suite();
    ASSERT_TRUE(d.setBool("flag", true));
    ASSERT_TRUE(d.set("count", PlistValue{std::int64_t{-42}}));
    ASSERT_TRUE(d.set("ratio", PlistValue{0.5}));
    ASSERT_TRUE(d.set("name", PlistValue{std::string("Ünïcode")}));
    ASSERT_TRUE(d.setData("blob", std::string("{\"isWarned\":true}\0x", 19)));
    auto again = suite();
    EXPECT_EQ(again.boolValue("flag"), true);
    EXPECT_EQ(again.integerValue("count"), -42);
    EXPECT_EQ(again.doubleValue("ratio"), 0.5);
    EXPECT_EQ(again.stringValue("name"), "Ünïcode");
    EXPECT_EQ(again.dataValue("blob"), std::string("{\"isWarned\":true}\0x", 19));
    // A value of another type reads as absent.
    EXPECT_EQ(again.boolValue("name"), std::nullopt);
    EXPECT_EQ(again.stringValue("flag"), std::nullopt);
    EXPECT_EQ(again.integerValue("missing"), std::nullopt);
    ASSERT_TRUE(again.remove("flag"));
    EXPECT_EQ(suite().boolValue("flag"), std::nullopt);
    EXPECT_EQ(suite().integerValue("count"), -42);
}

TEST_F(Defaults, SettingKeepsWhatAnotherProgramWrote) {
    auto mine = suite();
    auto theirs = suite();
    ASSERT_TRUE(theirs.setBool("theirs", true));
    ASSERT_TRUE(mine.setBool("mine", true));
    auto both = suite();
    EXPECT_EQ(both.boolValue("theirs"), true);
    EXPECT_EQ(both.boolValue("mine"), true);
}

TEST_F(Defaults, DamagedFilesReadAsEmptyAndStayUntilAChange) {
    std::filesystem::create_directories(temp.path() + "/config");
    const std::string path = temp.path() + "/config/org.example.app.plist";
    auto good = suite();
    ASSERT_TRUE(good.setBool("flag", false));
    const std::string xml = contents(path);
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", xml.substr(0, xml.size() / 2)},
        {"an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>"},
        {"not a property list", "flag = false\n"},
        {"empty", ""},
    };
    for (const auto& [name, text] : cases) {
        std::ofstream(path, std::ios::trunc) << text;
        auto d = suite();
        EXPECT_EQ(d.boolValue("flag"), std::nullopt) << name;
        d.reload();
        EXPECT_EQ(contents(path), text) << name;  // reading never writes
        ASSERT_TRUE(d.setBool("other", true)) << name;
        EXPECT_EQ(suite().boolValue("other"), true) << name;
    }
}

TEST_F(Defaults, WritesAreAtomicAndPrivate) {
    auto d = suite();
    ASSERT_TRUE(d.setBool("flag", true));
    EXPECT_EQ(temp.entries(), (std::vector<std::string>{"config"}));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(temp.path() + "/config"))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"org.example.app.plist"}));
    struct stat st;
    ASSERT_EQ(::stat(d.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PropertyLists, RoundTripAndStringsWithNul) {
    // A written property list parses back to the same value.
    const PlistValue value{PlistDictionary{{"a", PlistValue{std::int64_t{7}}}, {"b", PlistValue{std::string("x")}}}};
    auto parsed = parsePropertyList(xmlPropertyList(value));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, value);
    // A string holding U+0000 is no string to its readers.
    auto withNul = parsePropertyList(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key><string>a&#0;b</string></dict></plist>");
    if (withNul) {
        auto it = withNul->dictionary()->find("k");
        ASSERT_NE(it, withNul->dictionary()->end());
        EXPECT_EQ(it->second.string(), nullptr);
    }
    EXPECT_FALSE(parsePropertyList(""));
    EXPECT_FALSE(parsePropertyList("bplist00garbage"));
}

}  // namespace
}  // namespace platform
