/*
 * Runs the explanation cache against real files in a temporary folder. Calls on a store hand back
 * a result to wait for, and the tests call `get` on each before looking at the file, since the
 * write is done by then. The store answers from memory after one read of its file, and a save
 * writes out what memory holds. The tests therefore check both sides: lookups for memory, and
 * bytes, decoded entries or the inode for the file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "explainer/ExplanationStore.h"
#include "support/testing/TempFolder.h"

namespace explainer {
namespace {

using Kind = Explanation::Kind;
using Recreation = Explanation::Recreation;

// The fields not passed in are fixed, so two records are equal exactly when summary, date and
// owner are. The date counts seconds from the start of 2001 in UTC: 795172013 is
// 2026-03-14T09:06:53Z.
Explanation record(std::string summary, double written, std::optional<std::string> owner = std::nullopt) {
    return Explanation{
        std::move(summary), std::move(owner), Kind::cache, Recreation::likely, "", support::Date{written}, 7};
}

// Binary mode keeps the bytes as they are. A missing file reads as an empty text, which differs
// from the "{}" of a saved empty cache.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The inode tells a replaced file from an untouched one even when the bytes are equal. A failed
// `stat` gives 0.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(ExplanationStore, FirstStoreMakesTheFolderAndAByteExactFile) {
    support::testing::TempFolder temp;
    const std::string file = temp.file("support/deeper/Explanations.json");
    ExplanationStore store(file, 500);
    EXPECT_EQ(store.explanation("~/a").get(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file)) << "reading writes nothing";

    store.store(record("B.", 795172013, "Tool/Helper"), "~/b/").get();
    store.store(record("A.", 795172014), "/var/a").get();
    // Entries are in byte order of their paths, not in the order stored: "/" sorts before "~".
    // Slashes are escaped, an absent owner has no key, and no newline follows the last brace.
    EXPECT_EQ(
        contents(file),
        R"({"\/var\/a":{"bytes":7,"details":"","kind":"cache","recreation":"likely","summary":"A.","written":"2026-03-14T09:06:54Z"},)"
        R"("~\/b\/":{"bytes":7,"details":"","kind":"cache","owner":"Tool\/Helper","recreation":"likely","summary":"B.","written":"2026-03-14T09:06:53Z"}})");
    EXPECT_EQ(store.explanation("~/b/").get(), record("B.", 795172013, "Tool/Helper"));
    EXPECT_EQ(store.explanation("~/b").get(), std::nullopt) << "a trailing slash makes another entry";

    // Another store on the file reads what was written.
    ExplanationStore again(file, 500);
    EXPECT_EQ(again.explanation("/var/a").get(), record("A.", 795172014));
    EXPECT_EQ(again.explanation("~/b/").get(), record("B.", 795172013, "Tool/Helper"));
}

TEST(ExplanationStore, KeepsTheNewestWithinItsLimit) {
    support::testing::TempFolder temp;
    const std::string file = temp.file("Explanations.json");
    std::map<std::string, Explanation> full;
    // The dates rise with the number, so "/item/0" is the oldest and "/item/1" the next to go.
    for (int i = 0; i < 500; ++i) full["/item/" + std::to_string(i)] = record("S.", 700000000.0 + i);
    temp.write("Explanations.json", *ExplanationStore::encodeFile(full));

    ExplanationStore store(file, 500);
    store.store(record("New.", 800000000), "/item/new").get();
    EXPECT_EQ(store.explanation("/item/0").get(), std::nullopt) << "the oldest goes";
    EXPECT_EQ(store.explanation("/item/1").get(), record("S.", 700000001));
    auto onDisk = ExplanationStore::decodeFile(contents(file));
    EXPECT_EQ(onDisk.size(), 500u);
    EXPECT_EQ(onDisk.count("/item/0"), 0u);
    EXPECT_EQ(onDisk.count("/item/new"), 1u);

    // Replacing a path keeps the count and rewrites the file.
    const ino_t before = inodeOf(file);
    store.store(record("Newer.", 800000001), "/item/new").get();
    onDisk = ExplanationStore::decodeFile(contents(file));
    EXPECT_EQ(onDisk.size(), 500u);
    EXPECT_EQ(onDisk.at("/item/new").summary, "Newer.");
    // Writing into the existing file would keep its inode; a different one shows that a new file
    // has taken its place.
    EXPECT_NE(inodeOf(file), before);

    // A stored entry older than all others is the one dropped.
    store.store(record("Ancient.", 1), "/item/ancient").get();
    EXPECT_EQ(store.explanation("/item/ancient").get(), std::nullopt);
}

// The new entry is itself over the limit and goes at once, yet the save still takes place and
// leaves an empty object.
TEST(ExplanationStore, LimitZeroKeepsNothing) {
    support::testing::TempFolder temp;
    ExplanationStore store(temp.file("Explanations.json"), 0);
    store.store(record("S.", 1), "/a").get();
    EXPECT_EQ(contents(temp.file("Explanations.json")), "{}");
    EXPECT_EQ(store.explanation("/a").get(), std::nullopt);
}

TEST(ExplanationStore, RemoveWritesOnlyWhenSomethingWentAway) {
    support::testing::TempFolder temp;
    const std::string file = temp.file("Explanations.json");
    ExplanationStore store(file, 500);
    store.store(record("S.", 1), "/a").get();
    const ino_t before = inodeOf(file);
    const std::string bytes = contents(file);
    store.remove("/missing").get();
    // Equal bytes alone would not prove that nothing was written, as saving the same entries again
    // gives the same text.
    EXPECT_EQ(inodeOf(file), before);
    EXPECT_EQ(contents(file), bytes);
    store.remove("/a").get();
    EXPECT_EQ(contents(file), "{}");
}

// Damage inside one record costs that record alone, while a text that is not a complete JSON
// object costs the whole cache. In neither case does the store stop working: the following save
// succeeds.
TEST(ExplanationStore, UnreadableRecordsAreSkippedOneByOne) {
    const std::string good =
        R"("/good":{"bytes":1,"details":"","kind":"logs","recreation":"unclear","summary":"G.","written":"2026-03-14T09:06:53Z"})";
    // The truncated case loses its last nine characters, `:06:53Z"}`, and so ends inside the date
    // string, with neither brace closed.
    const struct {
        const char* name;
        std::string file;
        bool goodSurvives;
    } cases[] = {
        {"fractional seconds",
         "{" + good +
             R"(,"/frac":{"bytes":1,"details":"","kind":"logs","recreation":"unclear","summary":"F.","written":"2026-03-14T09:06:53.25Z"}})",
         true},
        {"unknown kind",
         "{" + good +
             R"(,"/kind":{"bytes":1,"details":"","kind":"Logs","recreation":"unclear","summary":"K.","written":"2026-03-14T09:06:53Z"}})",
         true},
        {"not an object", "{" + good + R"(,"/odd":[1,2]})", true},
        {"truncated", "{" + good.substr(0, good.size() - 9), false},
        {"not JSON", "garbage", false},
        {"an array", "[]", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        support::testing::TempFolder temp;
        const std::string file = temp.write("Explanations.json", c.file);
        ExplanationStore store(file, 500);
        EXPECT_EQ(store.explanation("/good").get().has_value(), c.goodSurvives) << c.name;
        EXPECT_EQ(store.explanation("/frac").get(), std::nullopt) << c.name;
        EXPECT_EQ(store.explanation("/kind").get(), std::nullopt) << c.name;
        store.store(record("N.", 2), "/new").get();
        const auto onDisk = ExplanationStore::decodeFile(contents(file));
        // Skipped records never reached memory, so the save drops them from the file as well. What
        // remains is the new entry, and the good one where it could be read.
        EXPECT_EQ(onDisk.size(), c.goodSurvives ? 2u : 1u) << c.name;
        EXPECT_EQ(onDisk.count("/new"), 1u) << c.name;
    }
}

// The fraction is dropped when the record is stored, not when it is written out: 795172013.75 is
// already 795172013 in memory. Otherwise an entry would change its value after a restart.
TEST(ExplanationStore, MemoryHoldsWholeSecondsAsTheFileDoes) {
    support::testing::TempFolder temp;
    const std::string file = temp.file("Explanations.json");
    ExplanationStore store(file, 500);
    store.store(record("S.", 795172013.75), "/a").get();
    const auto inMemory = store.explanation("/a").get();
    ExplanationStore reloaded(file, 500);
    EXPECT_EQ(inMemory, reloaded.explanation("/a").get());
    EXPECT_EQ(inMemory->written, support::Date{795172013});
}

// NaN compares false with any number, so such a date could not be ranked by age. The record is
// refused, and with a limit of 1 the entry dated 2 then takes the place of the one dated 1.
TEST(ExplanationStore, ARecordWithoutAUsableDateIsNotKept) {
    support::testing::TempFolder temp;
    const std::string file = temp.file("Explanations.json");
    ExplanationStore store(file, 1);
    store.store(record("A.", 1), "/a").get();
    store.store(record("NaN.", std::nan("")), "/nan").get();
    EXPECT_EQ(store.explanation("/nan").get(), std::nullopt);
    store.store(record("B.", 2), "/b").get();
    EXPECT_EQ(ExplanationStore::decodeFile(contents(file)).count("/b"), 1u) << "later saves still work";
}

TEST(ExplanationStore, AFailedWriteIsMadeUpByTheNextSave) {
    support::testing::TempFolder temp;
    // An ordinary file under the folder's name makes it impossible to create the folder, so the
    // first save fails.
    temp.write("blocker", "a file where the folder should be");
    const std::string file = temp.file("blocker/Explanations.json");
    ExplanationStore store(file, 500);
    store.store(record("A.", 1), "/a").get();
    EXPECT_EQ(store.explanation("/a").get(), record("A.", 1)) << "memory keeps the change";
    std::filesystem::remove(temp.file("blocker"));
    store.store(record("B.", 2), "/b").get();
    // The second save makes the folder and writes the whole of memory, not just its own entry,
    // which is how the first record gets to disk.
    EXPECT_EQ(ExplanationStore::decodeFile(contents(file)).size(), 2u);
    // No temporary file is left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.file("blocker"))) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(ExplanationStore, TheFileIsReadOnce) {
    support::testing::TempFolder temp;
    const std::string file = temp.file("Explanations.json");
    ExplanationStore store(file, 500);
    store.store(record("A.", 1), "/a").get();
    // The store has loaded its file by now, as the first `store` call needed the old entries. A
    // change from outside is neither noticed nor merged.
    temp.write("Explanations.json", "{}");
    EXPECT_EQ(store.explanation("/a").get(), record("A.", 1));
    store.store(record("B.", 2), "/b").get();
    EXPECT_EQ(ExplanationStore::decodeFile(contents(file)).size(), 2u) << "the outside change is overwritten";
}

}  // namespace
}  // namespace explainer
