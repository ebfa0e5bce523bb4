/*
 * Tests the journal of moved items: what an append leaves on disk, which folders and files it
 * refuses, and how entries are reduced to those that still matter. An append makes the folder if
 * needed and adds one JSON line; read decodes the lines in order and skips those it can't.
 * Outstanding and openIntents then go through a list of entries, pairing them by user and Trash
 * path. The tests that touch the disk each work in temporary folders of their own.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "helper/core/MovedItems.h"
#include "helper/core/tests/RootFixture.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace helper::testing;
using helper::MovedItems;
using Entry = MovedItems::Entry;
using Event = MovedItems::Event;
using support::testing::TempFolder;

// The name goes into both paths, so two entries with the same name and user are about the same
// item in the Trash, whatever their events. The date is fixed because the first test expects it in
// its JSON text.
Entry entry(Event event, std::uint32_t uid, const std::string& trashPath) {
    Entry e;
    e.event = event;
    e.uid = uid;
    e.path = "/var/cache/" + trashPath;
    e.trashPath = "/home/u/.local/share/Trash/files/" + trashPath;
    e.date = support::Date::fromUnix(1797304175);
    return e;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MovedItems, FirstAppendMakesAPrivateFolderAndFile) {
    TempFolder folder;
    MovedItems record(folder.file("record"));
    Entry full = entry(Event::moved, 501, "a");
    full.identity = cleanup::FileIdentity(7, 99, cleanup::FileKind::file, 1797300000);
    full.parent = cleanup::FileIdentity(7, 12);
    full.ruleID = "test.cache";
    // Zero is a real value here, distinct from an absent owner: it must appear in the line as
    // "owner":0.
    full.owner = 0;
    ASSERT_TRUE(record.append(full));
    EXPECT_EQ(modeOf(record.folder()), 0700u);
    EXPECT_EQ(modeOf(record.file()), 0600u);
    EXPECT_EQ(
        contents(record.file()),
        "{\"date\":\"2026-12-15T03:09:35Z\",\"event\":\"moved\",\"identity\":{\"birthTime\":1797300000,"
        "\"device\":7,\"inode\":99,\"kind\":\"file\"},\"owner\":0,\"parent\":{\"device\":7,\"inode\":12},"
        "\"path\":\"/var/cache/a\",\"ruleID\":\"test.cache\",\"trashPath\":\"/home/u/.local/share/Trash/files/a\","
        "\"uid\":501}\n");
    // Absent optionals are left out and read back absent.
    Entry bare = entry(Event::erased, 501, "b");
    ASSERT_TRUE(record.append(bare));
    EXPECT_EQ(record.read(), (std::vector<Entry>{full, bare}));
}

TEST(MovedItems, FoldersThatAreNotRootsAloneRefuseEveryAppend) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    // Modes are set with chmod after mkdir because the umask trims what mkdir asks for: under 022,
    // 0775 would become 0755 and the folder would not be writable by its group. The link points at
    // a folder with private mode 0700, so it is refused for being a link.
    const std::vector<Case> cases{
        {"writable by group",
         [](const std::string& p) {
             ::mkdir(p.c_str(), 0700);
             ::chmod(p.c_str(), 0775);
         }},
        {"another owner",
         [](const std::string& p) {
             ::mkdir(p.c_str(), 0700);
             (void)::chown(p.c_str(), testUser, 0);
         }},
        {"a link",
         [](const std::string& p) {
             ::mkdir((p + "-real").c_str(), 0700);
             (void)::symlink((p + "-real").c_str(), p.c_str());
         }},
        {"a file", [](const std::string& p) { writeFile(p); }},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string path = folder.file("record");
        c.make(path);
        MovedItems record(path);
        auto appended = record.append(entry(Event::moved, 501, "a"));
        ASSERT_FALSE(appended) << c.name;
        // The four kinds of folder give the same error: EPERM, number 1, under the name lstat. The
        // empty middle field doesn't show in the description.
        EXPECT_EQ(appended.error(), (MovedItems::RecordError{{"lstat", "", EPERM}})) << c.name;
        EXPECT_EQ(appended.error().description(), "systemCall(\"lstat\", errno: 1)");
    }
}

TEST(MovedItems, JournalThatIsALinkIsNeitherWrittenNorRead) {
    TempFolder folder;
    MovedItems record(folder.file("record"));
    ASSERT_TRUE(record.prepareFolder());
    const std::string elsewhere = folder.file("elsewhere.jsonl");
    // The link's target exists, so following the link would succeed; the ELOOP expected below
    // comes from refusing to follow it.
    writeFile(elsewhere, "");
    ASSERT_EQ(::symlink(elsewhere.c_str(), record.file().c_str()), 0);
    auto appended = record.append(entry(Event::moved, 501, "a"));
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error(), (MovedItems::RecordError{{"open", "", ELOOP}}));
    EXPECT_TRUE(record.read().empty());
    EXPECT_EQ(contents(elsewhere), "");
}

TEST(MovedItems, TornLastLineNeverSwallowsTheNextEntry) {
    TempFolder folder;
    MovedItems record(folder.file("record"));
    ASSERT_TRUE(record.append(entry(Event::moved, 501, "a")));
    {
        // A crash cut the next line short.
        std::ofstream out(record.file(), std::ios::app | std::ios::binary);
        // There is no newline at the end, so the next append has to start a line of its own.
        // Otherwise "b" would be joined to this fragment and neither could be decoded.
        out << "{\"date\":\"2026-12-15T05:49:35Z\",\"event\":\"mov";
    }
    ASSERT_TRUE(record.append(entry(Event::moved, 501, "b")));
    const auto read = record.read();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].trashPath, entry(Event::moved, 501, "b").trashPath);
    EXPECT_EQ(record.outstanding(501).size(), 2u);
}

TEST(MovedItems, OutstandingAndOpenIntents) {
    auto a = entry(Event::moved, 501, "a");
    auto b = entry(Event::moved, 501, "b");
    // moved A, moved B, restored A: only B is outstanding, and only for its own user.
    const std::vector<Entry> first{a, b, entry(Event::restored, 501, "a")};
    auto outstanding = MovedItems::outstanding(first, 501);
    ASSERT_EQ(outstanding.size(), 1u);
    EXPECT_EQ(outstanding.begin()->second, b);
    EXPECT_TRUE(MovedItems::outstanding(first, 502).empty());
    // moved, erased, moved again under the same name: the second is outstanding.
    auto again = entry(Event::moved, 501, "a");
    again.ruleID = "second";
    // All three entries carry the same date, so their order in the list decides: the erasure ends
    // the first move, and the later one counts again.
    outstanding = MovedItems::outstanding({a, entry(Event::erased, 501, "a"), again}, 501);
    ASSERT_EQ(outstanding.size(), 1u);
    EXPECT_EQ(outstanding.begin()->second.ruleID, "second");

    // Intents stay open until a line of the same user and Trash path follows.
    const auto intents = MovedItems::openIntents(
        {entry(Event::moving, 501, "a"), entry(Event::moving, 502, "a"), entry(Event::moved, 501, "a"),
         entry(Event::erasing, 501, "b"), entry(Event::puttingBack, 501, "c"), entry(Event::abandoned, 501, "c")});
    // User 501's "moved" closes its own intent for "a" but not user 502's, and "abandoned" closes
    // the one for "c". That leaves 502's "a" and 501's "b", in list order.
    ASSERT_EQ(intents.size(), 2u);
    EXPECT_EQ(intents[0], entry(Event::moving, 502, "a"));
    EXPECT_EQ(intents[1], entry(Event::erasing, 501, "b"));
}

TEST(MovedItems, UndecodableLinesAreSkipped) {
    TempFolder folder;
    MovedItems record(folder.file("record"));
    ASSERT_TRUE(record.prepareFolder());
    const auto good = support::json::toJson(entry(Event::moved, 501, "a")).dump();
    // Five lines: text that isn't JSON, an object without its other fields, the good entry, an
    // empty line and an unknown event. A bad line costs only itself, so the good one after two of
    // them is still read.
    writeFile(record.file(), "not json\n{\"event\":\"moved\"}\n" + good + "\n\n{\"event\":\"teleported\",\"uid\":1}\n");
    EXPECT_EQ(record.read(), (std::vector<Entry>{entry(Event::moved, 501, "a")}));
}

}  // namespace
