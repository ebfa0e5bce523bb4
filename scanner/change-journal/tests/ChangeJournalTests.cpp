/*
 * Checks how a replay of the event history turns scripted batches into one Changes value: either
 * the changed directories with their latest event identifier, or a reason for a full rescan. Most
 * tests go through changes() with a fixture history and a manual clock; the two about late and
 * racing triggers hold a JournalReplay themselves to choose the order or the threads. The fixture
 * also counts the streams created and stopped, which shows whether a replay cleaned up after
 * itself. Nothing here waits for real time to pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/events/FixtureEventHistory.h"
#include "scanner/change-journal/ChangeJournal.h"
#include "scanner/change-journal/JournalReplay.h"

namespace {

using namespace scanner::ChangeJournal;
using platform::FixtureEventHistory;
using platform::HistoryEvent;
namespace Flag = platform::EventFlag;
using node_model::JournalMarker;

// Keys the fixture's identifier table, so device + 1 stands for a device that has no identifier.
constexpr std::int32_t device = 66307;
const std::string uuid = "6F2A1C0E-4B3D-4E5F-8A9B-0C1D2E3F4A5B";

// The fixture ends the history by itself after the last batch; a test that needs an open history
// clears endsHistory.
FixtureEventHistory::Script script(std::vector<std::vector<HistoryEvent>> batches) {
    FixtureEventHistory::Script s;
    s.currentEventID = 900;
    s.deviceIdentifiers = {{device, uuid}};
    s.batches = std::move(batches);
    return s;
}

// The manual clock is never advanced here, so the ten seconds cannot pass: the result has to come
// from the script, and a replay that never finished would hang the test instead of timing out. The
// default marker stands at event 100, which is why the scripts use identifiers around and above
// it.
Changes replay(FixtureEventHistory& history, JournalMarker marker = {100, uuid}, std::string root = "/Users/ada") {
    support::ManualClock clock;
    return changes(marker, root, device, support::durationFromSeconds(10), Environment{&history, &clock});
}

// Wraps the alternative in the variant, so that EXPECT_EQ compares two values of type Changes.
Changes changed(std::set<std::string> directories, std::uint64_t latest) {
    return Changed{std::move(directories), latest};
}
Changes rescan(RescanReason reason) {
    return FullRescanNeeded{reason};
}

TEST(ChangeJournal, TheMarkerMustNameTheSameEventStore) {
    const struct {
        const char* label;
        bool markerHasIdentifier;  // the marker at event 100 names `uuid`, or no device identifier
        std::map<std::int32_t, std::string> identifiers;
    } cases[] = {
        {"marker without a device identifier", false, {{device, uuid}}},
        {"device without an identifier now", true, {}},
        {"a different event store", true, {{device, "0D4E6A2B-0000-4000-8000-000000000000"}}},
        {"the same text in other letter case", true, {{device, "6f2a1c0e-4b3d-4e5f-8a9b-0c1d2e3f4a5b"}}},
    };
    for (const auto& c : cases) {
        // The event at 200 would be reported as a changed folder if the history were read, so
        // journalReset can come from the identifier check alone. That check compares the exact
        // text: even a change of letter case counts as another store.
        auto s = script({{HistoryEvent{"/Users/ada/a", 0, 200}}});
        s.deviceIdentifiers = c.identifiers;
        FixtureEventHistory history(s);
        const JournalMarker marker{100, c.markerHasIdentifier ? std::optional(uuid) : std::nullopt};
        EXPECT_EQ(replay(history, marker), rescan(RescanReason::journalReset)) << c.label;
        EXPECT_EQ(history.streamsCreated(), 0) << c.label;  // no stream at all
    }
}

// The latest identifier is the highest one seen, not the last: 310, 305, 307, 301 gives 310.
// Without a replayed event it stays 0, and the history-done event's own 880 is not counted. One
// trailing slash is removed, so "/Users/ada/x//" becomes "/Users/ada/x/", while "/" stays whole.
TEST(ChangeJournal, ReplaysTheHistoryToItsEnd) {
    const struct {
        const char* label;
        std::vector<std::vector<HistoryEvent>> batches;
        Changes expected;
    } cases[] = {
        {"no activity since the marker", {}, changed({}, 0)},
        {"an empty batch does nothing", {{}, {HistoryEvent{"/Users/ada/a", 0, 300}}}, changed({"/Users/ada/a"}, 300)},
        {"one folder with and without a trailing slash, and the root folder",
         {{HistoryEvent{"/Users/ada/Documents/", 0, 310}, HistoryEvent{"/Users/ada/Documents", 0, 305}},
          {HistoryEvent{"/", 0, 307}, HistoryEvent{"/Users/ada/x//", 0, 301}}},
         changed({"/Users/ada/Documents", "/", "/Users/ada/x/"}, 310)},
        {"events up to the marker are not replayed",
         {{HistoryEvent{"/Users/ada/old", 0, 100}, HistoryEvent{"/Users/ada/new", 0, 101}}},
         changed({"/Users/ada/new"}, 101)},
        {"item-level flags make an ordinary event; paths are not filtered by the root",
         {{HistoryEvent{"/private/var/log", 0x00000100 | 0x00020000, 250}}},
         changed({"/private/var/log"}, 250)},
        {"history-done with the user-dropped flag is still the end",
         {{HistoryEvent{"/Users/ada/a", 0, 200}, HistoryEvent{"", Flag::historyDone | Flag::userDropped, 880}}},
         changed({"/Users/ada/a"}, 200)},
        {"the first finishing event decides; later ones change nothing",
         {{HistoryEvent{"", Flag::historyDone, 880}, HistoryEvent{"/Users/ada", Flag::rootChanged, 890}}},
         changed({}, 0)},
    };
    for (const auto& c : cases) {
        FixtureEventHistory history(script(c.batches));
        EXPECT_EQ(replay(history), c.expected) << c.label;
        EXPECT_EQ(history.roots(), std::vector<std::string>{"/Users/ada"}) << c.label;
        // The stream is asked for events since the marker's own identifier, 100. The script can
        // still hand over event 100, which the replay itself has to leave out.
        EXPECT_EQ(history.sinceWhens(), std::vector<std::uint64_t>{100}) << c.label;
        EXPECT_EQ(history.streamsStopped(), 1) << c.label;  // torn down before the result came back
    }
}

TEST(ChangeJournal, FlagsOfAnIncompleteHistoryNeedAFullRescan) {
    // The last two rows fix the precedence when several flags meet on one event: rootChanged wins
    // over eventIDsWrapped, which wins over the dropped-event flags.
    const struct {
        std::uint32_t flags;
        RescanReason reason;
    } cases[] = {
        {Flag::mustScanSubDirs, RescanReason::eventsDropped},
        {Flag::userDropped, RescanReason::eventsDropped},
        {Flag::kernelDropped, RescanReason::eventsDropped},
        {Flag::eventIdsWrapped, RescanReason::eventIDsWrapped},
        {Flag::rootChanged, RescanReason::rootChanged},
        {Flag::rootChanged | Flag::eventIdsWrapped | Flag::kernelDropped, RescanReason::rootChanged},
        {Flag::eventIdsWrapped | Flag::mustScanSubDirs, RescanReason::eventIDsWrapped},
    };
    for (const auto& c : cases) {
        // The flag comes before history-done in the same batch.
        FixtureEventHistory history(
            script({{HistoryEvent{"/Users/ada/a", 0, 200}, HistoryEvent{"/Users/ada/b", c.flags, 201},
                     HistoryEvent{"", Flag::historyDone, 880}}}));
        // The folder gathered from event 200 is lost on purpose: an incomplete history yields just
        // the reason, never a partial list.
        EXPECT_EQ(replay(history), rescan(c.reason)) << c.flags;
    }
}

TEST(ChangeJournal, AStreamThatCannotBeMadeOrStartedIsUnavailable) {
    auto s = script({});
    s.failsToCreate = true;
    FixtureEventHistory notCreated(s);
    EXPECT_EQ(replay(notCreated), rescan(RescanReason::unavailable));

    s.failsToCreate = false;
    s.failsToStart = true;
    FixtureEventHistory notStarted(s);
    EXPECT_EQ(replay(notStarted), rescan(RescanReason::unavailable));
    EXPECT_EQ(notStarted.streamsCreated(), 1);
    // A stream that was created but failed to start must still be stopped.
    EXPECT_EQ(notStarted.streamsStopped(), 1);
}

TEST(ChangeJournal, AHistoryThatDoesNotEndTimesOut) {
    auto s = script({{HistoryEvent{"/Users/ada/a", 0, 200}}});
    s.endsHistory = false;
    FixtureEventHistory history(s);
    support::ManualClock clock;
    std::optional<Changes> result;
    // changes() blocks until the manual clock passes the time-out, so it needs a thread of its own
    // while the test moves the clock.
    std::thread caller([&] {
        result = changes({100, uuid}, "/Users/ada", device, support::durationFromSeconds(0.5),
                         Environment{&history, &clock});
    });
    // The clock may move only once the caller is waiting on it. Advanced earlier, the half second
    // would start from the later time and the two steps, 0.4 and 0.1, would not reach its end.
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advance(0.4);  // not yet
    EXPECT_FALSE(result);
    clock.advance(0.1);
    // Joining shows that changes() returned, and makes its write to result visible to the check
    // below.
    caller.join();
    EXPECT_EQ(result, rescan(RescanReason::timedOut));
    EXPECT_EQ(history.streamsStopped(), 1);  // nothing of the replay outlives the wait
}

TEST(ChangeJournal, AHistoryDoneAfterTheTimeOutChangesNothing) {
    auto s = script({{HistoryEvent{"/Users/ada/a", 0, 200}}});
    s.endsHistory = false;
    FixtureEventHistory history(s);
    JournalReplay replay("/Users/ada", history);
    auto result = replay.start(100);
    // Stands in for the time-out without a clock; the two calls after it are late triggers, which
    // must neither replace the value nor stop the stream again.
    replay.finish(FullRescanNeeded{RescanReason::timedOut});
    replay.handleEvents({HistoryEvent{"/Users/ada/b", 0, 300}, HistoryEvent{"", Flag::historyDone, 880}});
    replay.finish(Changed{});
    // finish leaves stopping the stream to the queue, so the stop count is settled only after the
    // queue has run.
    replay.drainQueue();
    ASSERT_TRUE(result.isReady());
    EXPECT_EQ(result.get(), rescan(RescanReason::timedOut));
    EXPECT_EQ(history.streamsStopped(), 1);
}

TEST(ChangeJournal, ResultsRaceToOneDelivery) {
    // History-done and the time-out finish from two threads at once; exactly one value wins.
    for (int round = 0; round < 50; ++round) {
        auto s = script({});
        s.endsHistory = false;
        FixtureEventHistory history(s);
        JournalReplay replay("/Users/ada", history);
        auto result = replay.start(100);
        int continuations = 0;
        // Attached before either thread starts, so that it sees the delivery whichever thread
        // makes it.
        auto counted = result.then([&](const Changes&) { ++continuations; });
        std::thread a([&] { replay.finish(FullRescanNeeded{RescanReason::timedOut}); });
        std::thread b([&] { replay.handleEvents({HistoryEvent{"", Flag::historyDone, 880}}); });
        a.join();
        b.join();
        replay.drainQueue();
        EXPECT_EQ(continuations, 1);
        // Either winner is right. History-done without earlier events gives an empty Changed with
        // latest identifier 0.
        EXPECT_TRUE(result.get() == rescan(RescanReason::timedOut) || result.get() == changed({}, 0));
        EXPECT_EQ(history.streamsStopped(), 1);
    }
}

TEST(ChangeJournal, MarkersAndReasons) {
    FixtureEventHistory history(script({}));
    EXPECT_EQ(currentMarker(device, history), (JournalMarker{900, uuid}));
    // A device without an identifier still gets a marker with the current event; changes() later
    // answers such a marker with journalReset.
    EXPECT_EQ(currentMarker(device + 1, history), (JournalMarker{900, std::nullopt}));

    EXPECT_EQ(rescanReasonFromString("timedOut"), RescanReason::timedOut);
    EXPECT_EQ(rescanReasonFromString("TimedOut"), std::nullopt);
    std::vector<std::string> names;
    for (auto reason : allRescanReasons) {
        names.emplace_back(toString(reason));
        EXPECT_EQ(rescanReasonFromString(names.back()), reason);
    }
    // Pins the spelling and the order of the names; the loop above proves that each one converts
    // back.
    EXPECT_EQ(names, (std::vector<std::string>{"journalReset", "eventsDropped", "eventIDsWrapped", "rootChanged",
                                               "timedOut", "unavailable"}));
    EXPECT_EQ(std::hash<Changes>{}(changed({"/a"}, 1)), std::hash<Changes>{}(changed({"/a"}, 1)));
    EXPECT_NE(changed({"/a"}, 1), changed({"/a"}, 2));
}

TEST(ChangeJournal, ASingleReplayStartsOnce) {
    // The threadsafe style runs the death test in a freshly executed process instead of a bare
    // fork, which matters for code that uses threads. The replay is built inside the statement, so
    // its queue exists only in that process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FixtureEventHistory history(script({}));
    EXPECT_DEATH(
        {
            JournalReplay replay("/Users/ada", history);
            (void)replay.start(1);
            (void)replay.start(1);
        },
        "started once");
}

}  // namespace
