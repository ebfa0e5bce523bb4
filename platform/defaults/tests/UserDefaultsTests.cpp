/*
 * Runs the settings store against real files in a temporary folder, and checks the property-list
 * reading and writing beneath it. The fixture's suite() opens the domain anew at each call, so a
 * test that sets through one object and asks another sees what reached the disk, not what the
 * first holds in memory. Several tests put bytes, a pipe or a link at the domain's path
 * themselves, then look at both the answers and the files left behind. The PropertyLists tests
 * need no files: they parse a literal or a writer's output in memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/defaults/UserDefaults.h"
#include "platform/plist/BinaryPlistWriter.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

// Takes the bytes unchanged, NULs included. A file that can't be opened gives an empty string,
// just as an empty file does.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// GoogleTest builds a new fixture for each test, so no settings carry over from one to the next.
class Defaults : public ::testing::Test {
protected:
    // Dereferences without a check, so the domain must be a valid name. The config folder is not
    // made here: it appears with the first write, unless a test creates it.
    UserDefaults suite(const std::string& domain = "org.example.app") {
        return *UserDefaults::suite(domain, temp.path() + "/config");
    }
    support::testing::TempFolder temp;
};

TEST_F(Defaults, EachApplicationHasItsFolderInTheConfigurationHome) {
    ::setenv("XDG_CONFIG_HOME", "/tmp/config-home", 1);
    EXPECT_EQ(UserDefaults::folder("org.example.app"), "/tmp/config-home/org.example.app");
    // A domain's name may differ from the application's identifier; its file still goes into the
    // application's folder.
    EXPECT_EQ(UserDefaults::suite("org.example.app.agent", UserDefaults::folder("org.example.app"))->path(),
              "/tmp/config-home/org.example.app/org.example.app.agent.plist");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/tmp/home", 1);
    // The relative XDG_CONFIG_HOME set above is passed over in favour of HOME.
    EXPECT_EQ(UserDefaults::folder("org.example.app"), "/tmp/home/.config/org.example.app");
    ::unsetenv("XDG_CONFIG_HOME");
    for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_FALSE(UserDefaults::suite(bad, "/tmp")) << bad;
}

TEST_F(Defaults, TypedValuesRoundTripThroughTheFile) {
    auto d = suite();
    ASSERT_TRUE(d.setBool("flag", true));
    ASSERT_TRUE(d.set("count", PlistValue{std::int64_t{-42}}));
    ASSERT_TRUE(d.set("ratio", PlistValue{0.5}));
    ASSERT_TRUE(d.set("name", PlistValue{std::string("Ünïcode")}));
    // The length is given because the text holds a NUL: 17 bytes of JSON, the NUL and the "x" make
    // 19. Built from the pointer alone, the string would end after 17.
    ASSERT_TRUE(d.setData("blob", std::string("{\"isWarned\":true}\0x", 19)));
    auto again = suite();
    EXPECT_EQ(again.boolValue("flag"), true);
    EXPECT_EQ(again.integerValue("count"), -42);
    // 0.5 has an exact binary form, so a plain comparison holds even after the trip through text.
    EXPECT_EQ(again.doubleValue("ratio"), 0.5);
    EXPECT_EQ(again.stringValue("name"), "Ünïcode");
    EXPECT_EQ(again.dataValue("blob"), std::string("{\"isWarned\":true}\0x", 19));
    // A value of another type reads as absent.
    EXPECT_EQ(again.boolValue("name"), std::nullopt);
    EXPECT_EQ(again.stringValue("flag"), std::nullopt);
    EXPECT_EQ(again.integerValue("missing"), std::nullopt);
    ASSERT_TRUE(again.remove("flag"));
    EXPECT_EQ(suite().boolValue("flag"), std::nullopt);
    // Removing one key rewrites the whole file, and the other keys must come through it.
    EXPECT_EQ(suite().integerValue("count"), -42);
}

TEST_F(Defaults, SettingKeepsWhatAnotherProgramWrote) {
    // Both objects read before either writes, so mine holds nothing of the other's key. That key
    // survives only because setting reads the file again first.
    auto mine = suite();
    auto theirs = suite();
    ASSERT_TRUE(theirs.setBool("theirs", true));
    ASSERT_TRUE(mine.setBool("mine", true));
    auto both = suite();
    EXPECT_EQ(both.boolValue("theirs"), true);
    EXPECT_EQ(both.boolValue("mine"), true);
}

TEST_F(Defaults, AValueTheFileHoldsIsNotWrittenAgain) {
    auto d = suite();
    ASSERT_TRUE(d.setBool("showsList", false));
    struct stat before {};
    ASSERT_EQ(::stat(d.path().c_str(), &before), 0);

    // The same value again leaves the file as it is (a rewrite replaces it by a new one).
    ASSERT_TRUE(d.setBool("showsList", false));
    struct stat after {};
    ASSERT_EQ(::stat(d.path().c_str(), &after), 0);
    // The inode number is compared, not the modification time, which two quick writes could share.
    EXPECT_EQ(after.st_ino, before.st_ino);

    // Another program's change is still read, and a new value is written.
    auto other = suite();
    ASSERT_TRUE(other.set("name", PlistValue{std::string("Ann")}));
    // Taken again because the other object's write has just replaced the file, so the earlier
    // number no longer applies.
    ASSERT_EQ(::stat(d.path().c_str(), &before), 0);
    ASSERT_TRUE(d.setBool("showsList", false));
    // There was no reload: the set that found nothing to change still took over the values it had
    // read.
    EXPECT_EQ(d.stringValue("name"), "Ann");
    ASSERT_EQ(::stat(d.path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    ASSERT_TRUE(d.setBool("showsList", true));
    ASSERT_EQ(::stat(d.path().c_str(), &after), 0);
    // A changed value goes through the replacing write, so this time the number must differ.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(suite().boolValue("showsList"), true);
}

TEST_F(Defaults, DamagedFilesReadAsEmptyAndStayUntilAChange) {
    std::filesystem::create_directories(temp.path() + "/config");
    const std::string path = temp.path() + "/config/org.example.app.plist";
    auto good = suite();
    ASSERT_TRUE(good.setBool("flag", false));
    // The store's own output, so that half of it is a lifelike broken-off file.
    const std::string xml = contents(path);
    // The empty file is the odd one out: it reads as no values but does not count as damaged, so
    // it is absent from the test of ".bad" files below.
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
        // A second read besides the one made on opening; the comparison that follows covers both.
        d.reload();
        EXPECT_EQ(contents(path), text) << name;  // reading never writes
        // Damage must not block a change: the set starts from an empty dictionary and replaces the
        // file.
        ASSERT_TRUE(d.setBool("other", true)) << name;
        EXPECT_EQ(suite().boolValue("other"), true) << name;
    }
}

TEST_F(Defaults, ADamagedFileIsKeptBesideWhenAValueIsSet) {
    std::filesystem::create_directories(temp.path() + "/config");
    const std::string path = temp.path() + "/config/org.example.app.plist";
    std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 200'000; ++i) deep += "<array>";
    const std::pair<const char*, std::string> cases[] = {
        {"not a property list", "flag = false\n"},
        {"nested 200,000 deep", deep},
        {"an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // Cleared so that a file kept by the case before can't pass for this one's.
        std::filesystem::remove(path + ".bad");
        std::ofstream(path, std::ios::trunc) << text;
        auto d = suite();
        EXPECT_EQ(d.boolValue("flag"), std::nullopt);
        ASSERT_TRUE(d.setBool("other", true));
        // The damaged file is moved aside whole, so its bytes must match exactly.
        EXPECT_EQ(contents(path + ".bad"), text);
        EXPECT_EQ(suite().boolValue("other"), true);
    }
    // A file that reads whole is not copied.
    std::filesystem::remove(path + ".bad");
    // The last case left a readable file in place, so this set rewrites it with nothing to keep.
    ASSERT_TRUE(suite().setBool("more", true));
    EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
}

TEST_F(Defaults, APipeOrALinkInPlaceOfTheFileIsNeverWaitedOnOrFollowed) {
    std::filesystem::create_directories(temp.path() + "/config");
    const std::string path = temp.path() + "/config/org.example.app.plist";
    // Opening a pipe for reading normally waits for a writer. This one has none, so a read that
    // waited would hang the test.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto d = suite();  // returns at once: nothing writes to the pipe
    EXPECT_EQ(d.boolValue("flag"), std::nullopt);
    ASSERT_TRUE(d.setBool("flag", true));
    struct stat kept {};
    // lstat looks at the entry itself, and the type check shows that the pipe was moved aside, not
    // replaced by a copy.
    ASSERT_EQ(::lstat((path + ".bad").c_str(), &kept), 0);
    EXPECT_TRUE(S_ISFIFO(kept.st_mode));
    EXPECT_EQ(suite().boolValue("flag"), true);

    const std::string elsewhere = temp.path() + "/elsewhere.plist";
    // The file moved away is a good one holding flag = true, so the absent answer below can only
    // come from refusing the link.
    std::filesystem::rename(path, elsewhere);
    ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
    EXPECT_EQ(suite().boolValue("flag"), std::nullopt);
}

TEST_F(Defaults, OnlyAFileWithinTheReadLimitIsRead) {
    // A settings file of the given size: one string value padded to it.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>name</key><string>";
    const std::string tail = "</string></dict></plist>\n";
    // Leaves out the fixed text, so that fileOf(size) is exactly size bytes long. At the limit the
    // whole file, not just its string, is 1,048,576 bytes and must be read; at 1,048,577 it must
    // not.
    auto valueSize = [&](std::size_t size) { return size - head.size() - tail.size(); };
    auto fileOf = [&](std::size_t size) { return head + std::string(valueSize(size), 'x') + tail; };
    struct Case {
        const char* name;
        std::size_t size;
        bool read;
    };
    const Case cases[] = {
        {"at the limit", UserDefaults::readLimit, true},
        {"a byte past it", UserDefaults::readLimit + 1, false},
        {"16 MiB", std::size_t{16} << 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = temp.path() + "/config/org.example.app.plist";
        std::filesystem::create_directories(temp.path() + "/config");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << fileOf(c.size);
        auto d = suite();
        EXPECT_EQ(d.stringValue("name").has_value(), c.read);
        if (c.read) {
            // The full length shows that the value was not cut off at the limit.
            EXPECT_EQ(d.stringValue("name")->size(), valueSize(c.size));
        }
        // A file too large to read is damaged as far as the store goes: kept beside at a change.
        ASSERT_TRUE(d.setBool("flag", true));
        EXPECT_EQ(std::filesystem::exists(path + ".bad"), !c.read);
        // Cleared for the next case, which overwrites the settings file itself.
        std::filesystem::remove(path + ".bad");
    }
}

TEST_F(Defaults, WritesAreAtomicAndPrivate) {
    auto d = suite();
    ASSERT_TRUE(d.setBool("flag", true));
    // A temporary file left behind would show as one more name, here or in the config folder
    // listed next.
    EXPECT_EQ(temp.entries(), (std::vector<std::string>{"config"}));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(temp.path() + "/config"))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"org.example.app.plist"}));
    struct stat st;
    ASSERT_EQ(::stat(d.path().c_str(), &st), 0);
    // The mask drops the file-type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A binary settings file of one dictionary: "ok" → "yes", and the UTF-16 key "a", U+0000, "b" → true.
const std::string settingsWithNulKey(
    "\x62\x70\x6C\x69\x73\x74\x30\x30\xD2\x01\x02\x03\x04\x52\x6F\x6B\x63\x00\x61\x00\x00\x00\x62\x53\x79\x65\x73\x09"
    "\x08\x0D\x10\x17\x1B\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x1C",
    65);

TEST_F(Defaults, AKeyHoldingNulIsLeftOutAndTheRestReads) {
    // Reading such a key through libplist's own getter stopped the program.
    auto parsed = parsePropertyList(settingsWithNulKey);
    ASSERT_TRUE(parsed);
    ASSERT_NE(parsed->dictionary(), nullptr);
    // Comparing the whole value shows that the entry is gone altogether, not kept under a
    // shortened key such as "a".
    EXPECT_EQ(*parsed, (PlistValue{PlistDictionary{{"ok", PlistValue{std::string("yes")}}}}));

    std::filesystem::create_directories(temp.path() + "/config");
    std::ofstream(temp.path() + "/config/org.example.app.plist", std::ios::binary) << settingsWithNulKey;
    auto d = suite();
    EXPECT_EQ(d.stringValue("ok"), "yes");
    ASSERT_TRUE(d.setBool("flag", true));
    // The set writes back what it read, so "ok" must also survive the change from a binary file to
    // an XML one.
    EXPECT_EQ(suite().stringValue("ok"), "yes");
    EXPECT_EQ(suite().boolValue("flag"), true);
}

TEST(PropertyLists, DatesBeyondTheFormAreWrittenAtItsEnds) {
    // The form keeps whole seconds in 32 bits; converting a date beyond them was undefined.
    const double lowest = -2147483648.0, highest = 2147483647.0;
    // Fractions go down, not towards zero: cutting -100.25 short would give -100. Going down from
    // lowest - 0.5 would give -2147483649, one below the range, so it is held at lowest. NaN has
    // no nearest end and becomes 0.
    const std::pair<double, double> cases[] = {
        {800000000.75, 800000000},  // the fraction is not kept by the XML form
        {-100.25, -101},            // before 2001: the whole second at or before it
        {lowest + 0.25, lowest},
        {lowest, lowest},        // the earliest date the form holds
        {lowest - 0.5, lowest},  // a binary list's date just before it
        {-1e300, lowest},
        {highest + 0.5, highest},
        {1e300, highest},
        {std::numeric_limits<double>::infinity(), highest},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& [date, expected] : cases) {
        SCOPED_TRACE(date);
        // Goes out as text and back in, so the writer and the reader must agree on the same
        // second.
        auto parsed = parsePropertyList(xmlPropertyList(PlistValue{PlistDate{date}}));
        ASSERT_TRUE(parsed);
        ASSERT_NE(parsed->date(), nullptr);
        EXPECT_EQ(parsed->date()->sinceReferenceDate, expected);
    }
}

TEST(PropertyLists, BinaryDatesKeepTheirMicroseconds) {
    // The binary form keeps a date as a double; the reader keeps it to the microsecond, with its
    // sign also before 2001.
    const std::pair<double, double> cases[] = {
        {800000000.5, 800000000.5}, {-100.25, -100.25}, {-1.75, -1.75}, {0.125, 0.125}, {-3600, -3600},
    };
    for (const auto& [date, expected] : cases) {
        SCOPED_TRACE(date);
        platform::BinaryPlistWriter writer;
        // finish takes what date returned, which makes the date itself the root of the list.
        auto parsed = parsePropertyList(writer.finish(writer.date(date)));
        ASSERT_TRUE(parsed);
        ASSERT_NE(parsed->date(), nullptr);
        // Near, not equal, since a double rebuilt from microseconds need not match in its last
        // bits.
        EXPECT_NEAR(parsed->date()->sinceReferenceDate, expected, 1e-6);
    }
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
    // Either outcome passes: the parser may refuse the list, but if it accepts it, the value must
    // not be offered as a string cut short at "a".
    if (withNul) {
        auto it = withNul->dictionary()->find("k");
        ASSERT_NE(it, withNul->dictionary()->end());
        EXPECT_EQ(it->second.string(), nullptr);
    }
    EXPECT_FALSE(parsePropertyList(""));
    // Starts as a binary list does, but the opening bytes alone must not be enough to be accepted.
    EXPECT_FALSE(parsePropertyList("bplist00garbage"));
}

}  // namespace
}  // namespace platform
