/*
 * Pins the journal's line format byte for byte, since lines already written have to stay readable.
 * The golden test encodes a line, compares it with literal JSON, then decodes it and expects the
 * same JournalLine back; later tests cover dates, malformed input and paths that are not UTF-8.
 * The last tests cover run identifiers, where make() is stricter than isValid(), and the freed
 * bytes of a command. A deliberate change to a key or its order has to be made in the literals
 * here as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

#include "cleanup/values/JournalLine.h"

namespace cleanup {
namespace {

// 2025-06-01T08:30:05Z
const support::Date kDate = support::Date::fromUnix(1748766605.0);

TEST(CleanupJournalFormat, GoldenLinesHaveSortedKeysPlainSlashesAndZuluDates) {
    struct Case {
        const char* name;
        JournalLine line;
        const char* expected;
    };
    auto line = [](JournalLine::Event e) { return JournalLine::make(e, kDate); };

    Case started{"started", line(JournalLine::Event::started), nullptr};
    // The subject is absent, and the expected text has no "subject" key: absent optionals are left
    // out, not written as null.
    started.line.start = JournalLine::Start{CleanupKind::cleanup, "Pardle 1.0 build 7", 2, 4096, std::nullopt};
    started.expected =
        R"({"date":"2025-06-01T08:30:05Z","event":"started","start":{"itemCount":2,"kind":"cleanup","plannedBytes":4096,"source":"Pardle 1.0 build 7"}})";

    Case moving{"moving", line(JournalLine::Event::moving), nullptr};
    moving.line.moving =
        PendingMove{"/home/u/.cache/pip", "~/.cache/pip", "pip.cache", 8192, 8000, FileIdentity{66306, 42}, true};
    moving.expected =
        R"({"date":"2025-06-01T08:30:05Z","event":"moving","moving":{"byAdministrator":true,"bytes":8192,"identity":{"device":66306,"inode":42},"logicalBytes":8000,"logicalPath":"~/.cache/pip","path":"/home/u/.cache/pip","ruleID":"pip.cache"}})";

    // The second "moving" line of a move into a desktop Trash: its .trashinfo, written before the rename.
    Case movingWithInfo{"moving with its .trashinfo", line(JournalLine::Event::moving), nullptr};
    movingWithInfo.line.moving = PendingMove{"/h/n", "~/n", "r", 1, 2, FileIdentity{66306, 42}, std::nullopt};
    // The record carries the identity of the .trashinfo file itself, inode 7, beside that of the
    // item being moved, inode 42; the two must not be mixed up.
    movingWithInfo.line.moving->trashInfo =
        TrashInfoRecord{"/h/.local/share/Trash/info/n.trashinfo", "[Trash Info]\nPath=/h/n\n", FileIdentity{66306, 7}};
    movingWithInfo.expected =
        R"({"date":"2025-06-01T08:30:05Z","event":"moving","moving":{"bytes":1,"identity":{"device":66306,"inode":42},"logicalBytes":2,"logicalPath":"~/n","path":"/h/n","ruleID":"r","trashInfo":{"identity":{"device":66306,"inode":7},"path":"/h/.local/share/Trash/info/n.trashinfo","text":"[Trash Info]\nPath=/h/n\n"}}})";

    Case trashed{"trashed", line(JournalLine::Event::trashed), nullptr};
    trashed.line.trashed = TrashedItem{"/a/b", "~/b", "/t/files/b", "r", 1, 2, std::nullopt, std::nullopt};
    trashed.expected =
        R"({"date":"2025-06-01T08:30:05Z","event":"trashed","trashed":{"bytes":1,"logicalBytes":2,"logicalPath":"~/b","path":"/a/b","ruleID":"r","trashPath":"/t/files/b"}})";

    // An identity with its kind and birth time: both written beside device and inode.
    Case trashedWithStamps{"trashed with kind and birth time", line(JournalLine::Event::trashed), nullptr};
    // byAdministrator is false here, not absent, so its key is written. The case above leaves it
    // empty and has no such key; the round trip keeps the two apart.
    trashedWithStamps.line.trashed = TrashedItem{
        "/a/b", "~/b", "/t/files/b", "r", 1, 2, FileIdentity{66306, 42, FileKind::directory, 1748766605}, false};
    trashedWithStamps.expected =
        R"({"date":"2025-06-01T08:30:05Z","event":"trashed","trashed":{"byAdministrator":false,"bytes":1,"identity":{"birthTime":1748766605,"device":66306,"inode":42,"kind":"directory"},"logicalBytes":2,"logicalPath":"~/b","path":"/a/b","ruleID":"r","trashPath":"/t/files/b"}})";

    Case skipped{"skipped", line(JournalLine::Event::skipped), nullptr};
    // The enumerator has a trailing underscore because protected is a C++ keyword; the journal
    // text is plain "protected".
    skipped.line.skipped =
        SkippedItem{"/a", "/a", "r", 3, CleanupProblem::protected_, "The run stopped before moving it."};
    skipped.expected =
        R"({"date":"2025-06-01T08:30:05Z","event":"skipped","skipped":{"bytes":3,"detail":"The run stopped before moving it.","logicalPath":"/a","path":"/a","problem":"protected","ruleID":"r"}})";

    Case command{"command", line(JournalLine::Event::command), nullptr};
    CommandOutcome outcome;
    outcome.path = "/p";
    outcome.logicalPath = "~/p";
    outcome.ruleID = "tool";
    outcome.argv = {"/usr/bin/docker", "builder", "prune"};
    // Exit codes are signed, so -1 has to come back as -1.
    outcome.exitCode = -1;
    outcome.bytesBefore = 10;
    outcome.bytesAfter = 4;
    outcome.logicalBytesAfter = 3;
    outcome.partial = true;
    outcome.problem = CleanupProblem::commandFailed;
    // A line feed and quotes inside the text have to be escaped. A raw line feed would split the
    // record in two, as the journal holds one object per line.
    outcome.outputTail = "no\n\"way\"";
    outcome.measured = true;
    command.line.command = outcome;
    command.expected =
        R"({"command":{"argv":["/usr/bin/docker","builder","prune"],"bytesAfter":4,"bytesBefore":10,"exitCode":-1,"logicalBytesAfter":3,"logicalPath":"~/p","measured":true,"outputTail":"no\n\"way\"","partial":true,"path":"/p","problem":"commandFailed","ruleID":"tool"},"date":"2025-06-01T08:30:05Z","event":"command"})";

    Case finished{"finished", line(JournalLine::Event::finished), nullptr};
    finished.line.finish = JournalLine::Finish{true};
    finished.expected = R"({"date":"2025-06-01T08:30:05Z","event":"finished","finish":{"cancelled":true}})";

    Case putBack{"putBack", line(JournalLine::Event::putBack), nullptr};
    // The payload key does not always repeat the event's name: a "putBack" event carries
    // "restore", as "finished" carries "finish".
    putBack.line.restore = JournalLine::Restore{"/t/x", "/x", PutBackOutcome::replacedInTrash};
    putBack.expected =
        R"({"date":"2025-06-01T08:30:05Z","event":"putBack","restore":{"outcome":"replacedInTrash","path":"/x","trashPath":"/t/x"}})";

    Case emptied{"emptied", line(JournalLine::Event::emptiedTrash), nullptr};
    // 1 << 20 is 1048576. In the expected text "emptied" comes before "event" because keys sort by
    // byte and "m" is below "v"; the payload's place in the line therefore varies with its name.
    emptied.line.emptied = JournalLine::Emptied{5, 1 << 20, 1};
    emptied.expected =
        R"({"date":"2025-06-01T08:30:05Z","emptied":{"bytes":1048576,"failedCount":1,"itemCount":5},"event":"emptiedTrash"})";

    for (const Case& c :
         {started, moving, movingWithInfo, trashed, trashedWithStamps, skipped, command, finished, putBack, emptied}) {
        SCOPED_TRACE(c.name);
        auto encoded = encodeJournalLine(c.line);
        ASSERT_TRUE(encoded);
        // The exact text is compared before decoding, because a round trip alone would also pass
        // if writer and reader changed in the same way.
        EXPECT_EQ(*encoded, c.expected);
        auto decoded = decodeJournalLine(*encoded);
        ASSERT_TRUE(decoded) << decoded.error().message;
        // Full equality works because kDate falls on a whole second; a date with a fraction would
        // come back without it.
        EXPECT_EQ(*decoded, c.line);
    }
}

TEST(CleanupJournalFormat, FractionsOfASecondAreNotWritten) {
    // The fraction is cut off, not rounded: 08:30:05.75 is written as 08:30:05, where rounding
    // would give 08:30:06.
    auto encoded = encodeJournalLine(JournalLine::make(JournalLine::Event::finished, kDate.adding(0.75)));
    ASSERT_TRUE(encoded);
    EXPECT_NE(encoded->find("\"2025-06-01T08:30:05Z\""), std::string::npos);
    // NaN has no calendar date, so encoding returns a failure instead of a line with a made-up
    // date.
    EXPECT_FALSE(encodeJournalLine(JournalLine::make(JournalLine::Event::finished, support::Date{NAN})));
}

TEST(CleanupJournalFormat, DecodingAcceptsWhatTheFormatAllowsAndRejectsTheRest) {
    struct Case {
        const char* text;
        bool decodes;
    };
    // The accepted cases show how little is checked between event and payload: unknown keys are
    // ignored, a payload may be absent or null, and a "finished" line may even carry "trashed".
    // Code that reads a decoded line therefore has to test the optional before using it. A payload
    // that is present has to be complete and in range, or the whole line fails. The exit code
    // 4294967296 is 2^32, which cut to 32 bits would read as 0, the usual code for success. The
    // last text lacks its closing brace, like a line whose write was cut short.
    const Case cases[] = {
        {R"({"event":"finished","date":"2025-06-01T08:30:05Z","unknown":[1,2]})", true},
        {R"({"event":"trashed","date":"2025-06-01T08:30:05Z"})", true},
        {R"({"event":"skipped","date":"2025-06-01T08:30:05Z","skipped":null})", true},
        {R"({"event":"moving","date":"2025-06-01T08:30:05Z","moving":{"path":"/a","logicalPath":"/a","ruleID":"r","bytes":1,"logicalBytes":1}})",
         true},
        {R"({"event":"finished","date":"2025-06-01T08:30:05Z","trashed":{"path":"/a","logicalPath":"/a","trashPath":"/t","ruleID":"r","bytes":1,"logicalBytes":1}})",
         true},
        {R"({"event":"renamed","date":"2025-06-01T08:30:05Z"})", false},
        {R"({"date":"2025-06-01T08:30:05Z"})", false},
        {R"({"event":"finished"})", false},
        {R"({"event":"finished","date":770000000})", false},
        {R"({"event":"finished","date":"yesterday"})", false},
        {R"({"event":"started","date":"2025-06-01T08:30:05Z","start":{"kind":"sweep","source":"x","itemCount":0,"plannedBytes":0}})",
         false},
        {R"({"event":"skipped","date":"2025-06-01T08:30:05Z","skipped":{"path":"/a","logicalPath":"/a","ruleID":"r","bytes":1,"problem":"gone"}})",
         false},
        {R"({"event":"putBack","date":"2025-06-01T08:30:05Z","restore":{"trashPath":"/t","path":"/a","outcome":"maybe"}})",
         false},
        {R"({"event":"trashed","date":"2025-06-01T08:30:05Z","trashed":{"path":"/a","logicalPath":"/a","trashPath":"/t","ruleID":"r","bytes":-1,"logicalBytes":1}})",
         false},
        {R"({"event":"trashed","date":"2025-06-01T08:30:05Z","trashed":{"path":"/a","logicalPath":"/a","ruleID":"r","bytes":1,"logicalBytes":1}})",
         false},
        {R"({"event":"command","date":"2025-06-01T08:30:05Z","command":{"path":"/a","logicalPath":"/a","ruleID":"r","argv":["x"],"exitCode":4294967296,"bytesBefore":0,"bytesAfter":0,"partial":false,"outputTail":""}})",
         false},
        {R"({"event":"finished","date":"2025-06-01T08:30:05Z","finish":true})", false},
        {R"([{"event":"finished","date":"2025-06-01T08:30:05Z"}])", false},
        {R"({"event":"finished","date":"2025-06-01T08:30:05Z")", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeJournalLine(c.text).has_value(), c.decodes);
    }
}

TEST(CleanupJournalFormat, PathsThatAreNotUTF8AreRecordedByteForByte) {
    struct Case {
        const char* name;
        std::string path;
        bool exactBytesKept;  ///< a "...Base64" key is written
    };
    // The flag is true only where the bytes are not valid UTF-8; "\xC3\xA9" is a proper two-byte
    // character and needs no second key. The last path holds a real U+FFFD followed by a bad byte,
    // so its text field alone could not tell the genuine character from the replacement.
    const Case cases[] = {
        {"plain", "/home/u/report.pdf", false},
        {"valid UTF-8", "/home/u/caf\xC3\xA9.txt", false},
        {"Latin-1 byte", "/home/u/caf\xE9.txt", true},
        {"another Latin-1 byte", "/home/u/caf\xE8.txt", true},
        {"lone continuation byte", "/x/\x80", true},
        {"bytes that look like U+FFFD's repair", "/x/\xEF\xBF\xBD\xFF", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = JournalLine::make(JournalLine::Event::trashed, kDate);
        // The path, the logical path and the Trash path all carry the odd bytes, so the equality
        // below fails if any one of them loses its exact form.
        line.trashed = TrashedItem{c.path, c.path, c.path + " 2", "rule", 1, 1, std::nullopt, std::nullopt};
        auto restore = JournalLine::make(JournalLine::Event::putBack, kDate);
        restore.restore = JournalLine::Restore{c.path + " 2", c.path, PutBackOutcome::restored};
        // Both record types run through the same checks because each lists its own path fields.
        for (const auto& original : {line, restore}) {
            auto encoded = encodeJournalLine(original);
            ASSERT_TRUE(encoded);
            EXPECT_EQ(encoded->find("Base64") != std::string::npos, c.exactBytesKept) << *encoded;
            auto decoded = decodeJournalLine(*encoded);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(*decoded, original);
        }
    }
    // Two names that differ only in a byte that is not UTF-8 stay two names.
    auto recorded = [](const std::string& path) {
        auto line = JournalLine::make(JournalLine::Event::moving, kDate);
        line.moving = PendingMove{path, path, "rule", 0, 0, std::nullopt, std::nullopt};
        return decodeJournalLine(*encodeJournalLine(line))->moving->path;
    };
    // In the text field both names read as "/x/caf" plus U+FFFD. Only the Base64 bytes keep them
    // apart; without those, two files would be recorded under one path.
    EXPECT_NE(recorded("/x/caf\xE9"), recorded("/x/caf\xE8"));
    // A line written before exact bytes were kept reads as before; a broken one is refused.
    auto older = decodeJournalLine(
        R"({"date":"2025-06-01T08:30:05Z","event":"skipped","skipped":{"bytes":1,"logicalPath":"/a/caf\ufffd","path":"/a/caf\ufffd","problem":"missing","ruleID":"r"}})");
    ASSERT_TRUE(older);
    EXPECT_EQ(older->skipped->path, "/a/caf\xEF\xBF\xBD");
    // "L2=E" has its padding in the middle, which is not valid Base64. The line is refused even
    // though its "path" could be read, rather than falling back to text that may name another
    // file.
    EXPECT_FALSE(decodeJournalLine(
        R"({"date":"2025-06-01T08:30:05Z","event":"skipped","skipped":{"bytes":1,"logicalPath":"/a","path":"/a","pathBase64":"L2=E","problem":"missing","ruleID":"r"}})"));
}

TEST(CleanupJournalFormat, RunIDsCarryTheUTCDateAndAPaddedUpperCaseSuffix) {
    // 1 February 2026, 03:04:05 UTC, whatever the local zone.
    ::setenv("TZ", "Pacific/Kiritimati", 1);
    ::tzset();
    // The zone set above is 14 hours ahead of UTC, so an identifier built from local time would
    // read 20260201-170405 and fail the comparisons below.
    const auto date = support::Date::fromUnix(1769915045.0);
    EXPECT_EQ(RunID::make(date, 0), "20260201-030405-000000");
    EXPECT_EQ(RunID::make(date, 0xFFFFFF), "20260201-030405-FFFFFF");
    // 0xABC has three digits and is padded with zeros to six, which keeps each identifier at 8 + 1
    // + 6 + 1 + 6 = 22 characters.
    EXPECT_EQ(RunID::make(date, 0xABC), "20260201-030405-000ABC");
    ::unsetenv("TZ");
    ::tzset();

    const std::regex form("^20260201-030405-[0-9A-F]{6}$");
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        auto id = RunID::make(date);
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        EXPECT_TRUE(RunID::isValid(id));
        seen.insert(id);
    }
    // The suffix is drawn from 16777216 values, so a repeat among twenty is unlikely but possible.
    // Asking only for more than one distinct identifier catches a constant suffix without making
    // the test fail by chance.
    EXPECT_GT(seen.size(), 1u);
}

TEST(CleanupJournalFormat, RunIDValidityLooksOnlyAtLengthAndCharacters) {
    struct Case {
        std::string text;
        bool valid;
    };
    // Length is counted in characters, not bytes: the fullwidth F takes three bytes but is one
    // character, so that text has 22 characters in 24 bytes. The accented letter also makes 22
    // characters and fails only for not being a hexadecimal digit. "../../../../etc/passwd" is
    // exactly 22 long too, so the character check alone turns it away. Places are not checked, so
    // 22 hyphens pass; a valid identifier need not be one that make() produced.
    const Case cases[] = {
        {"20260201-030405-ABCDEF", true},
        {"20260201-030405-abcdef", true},
        {std::string(22, '-'), true},
        {"abcdefabcdefabcdefabcd", true},
        {"20260201-030405-ABCDE", false},
        {"20260201-030405-ABCDEF0", false},
        {"20260201-030405-ABCDE_", false},
        {"20260201-030405-ABCDEg", false},
        {"20260201-030405-ABCDE\xEF\xBC\xA6", true},  // fullwidth F
        {"20260201-030405-ABCDE\xC3\xA9", false},
        {"../../../../etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RunID::isValid(c.text), c.valid);
    }
}

TEST(CleanupJournalFormat, FreedBytesNeverGoesNegative) {
    struct Case {
        std::uint64_t before, after, freed;
    };
    // The counts are unsigned, so a plain 100 - 150 would wrap to 18446744073709551566 instead of
    // going below zero. A folder that grew during the command has to count as 0 freed, and so does
    // one that kept its size.
    for (const auto& c : {Case{150, 100, 50}, Case{100, 150, 0}, Case{100, 100, 0}}) {
        CommandOutcome outcome;
        outcome.bytesBefore = c.before;
        outcome.bytesAfter = c.after;
        EXPECT_EQ(outcome.freedBytes(), c.freed);
    }
}

}  // namespace
}  // namespace cleanup
