// The model's alerts, snoozes, routes and waiting update, with the fake notification server.
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include <QLocale>
#include <fstream>
#include <thread>

#include "agent/core/AppOpener.h"
#include "agent/core/tests/ModelHarness.h"

namespace agent {
namespace {

using testing::gigabyte;
using testing::Harness;
using Kind = AgentAlerts::Kind;

// The alert texts hold numbers and dates, so these tests fix the default locale. Without that,
// "12.34 GB" could come out with a decimal comma on another machine. The setting holds for the
// whole process and is made again before each test.
class AgentAlertRules : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// The samples share one volume identifier, so checks that follow each other are about the same
// volume even when a test changes its capacity.
history::SpaceSample sample(std::int64_t capacity, std::int64_t available) {
    return history::SpaceSample{{}, "UUID-1", capacity, available};
}

// One model goes through all the steps, so each row depends on the state the rows before it left
// behind. A row cannot be moved or taken out without checking the ones after it.
TEST_F(AgentAlertRules, LowSpace) {
    Harness h;
    auto& model = h.make();
    struct Step {
        std::int64_t capacity;
        std::int64_t available;
        double after;  // seconds before the check
        bool alerts;
    };
    // The rows fit a threshold of a tenth of the capacity but at least 20 GB, with re-arming 5 GB
    // above it. For 500 GB that is 50 and 55 GB. For 120 GB a tenth would be 12 GB, so 20 and 25
    // GB apply. After an alert, a check stays silent until one has seen the higher level:
    // 54,999,999,999 bytes is one byte short of it, so the 49 GB after it is silent too.
    const std::vector<Step> steps{
        {500 * gigabyte, 49 * gigabyte, 0, true},       // below 50 GB: once
        {500 * gigabyte, 49 * gigabyte, 3600, false},   // still warned
        {500 * gigabyte, 54'999'999'999, 3600, false},  // below the re-arm level
        {500 * gigabyte, 49 * gigabyte, 3600, false},  {500 * gigabyte, 55 * gigabyte, 3600, false},  // re-arms
        {500 * gigabyte, 49 * gigabyte, 3600, true},                                                  // alerts again
        {120 * gigabyte, 19 * gigabyte, 3600, false},  // still warned from before
        {120 * gigabyte, 25 * gigabyte, 3600, false},  // re-arms at 20 + 5 GB
        {120 * gigabyte, 19'999'999'999, 3600, true},  // threshold 20 GB, not 12 GB
    };
    // This is the running total expected so far. Comparing totals catches a missing alert as well
    // as an extra one, at the step where it happens.
    std::size_t posted = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        h.clock.advance(step.after);
        model.checkLowSpace(sample(step.capacity, step.available));
        // The queued work has to run before the notifications are counted.
        h.runAll();
        if (step.alerts) ++posted;
        ASSERT_EQ(h.notifications->posted.size(), posted) << "step " << i;
        // The state is written after every check.
        EXPECT_TRUE(model.ownDefaults()->dataValue("lowSpaceState")) << "step " << i;
    }
    const auto& last = h.notifications->posted.back();
    EXPECT_EQ(last.summary, "Space is getting low");
    // The last step had 19,999,999,999 bytes. The text rounds this to 20 GB, although the check
    // itself works on exact bytes.
    EXPECT_EQ(last.body, "20 GB is available. Review shows what grew recently.");
}

TEST_F(AgentAlertRules, LowSpaceSnoozeAndSwitch) {
    Harness h;
    auto& model = h.make();
    model.checkLowSpace(sample(500 * gigabyte, 49 * gigabyte));
    h.runAll();
    ASSERT_EQ(h.notifications->posted.size(), 1u);
    model.snooze(Kind::lowSpace);
    // Snoozing clears the mark that a warning was given and sets an end one day ahead. With the
    // mark left set, the same low space would stay silent after the snooze too.
    EXPECT_EQ(model.lowSpaceState(), (history::AlertPolicy::LowSpaceState{false, h.clock.now().adding(86'400)}));
    h.clock.advance(3600);
    model.checkLowSpace(sample(500 * gigabyte, 49 * gigabyte));
    h.runAll();
    EXPECT_EQ(h.notifications->posted.size(), 1u);
    // Together with the hour above this makes exactly 86,400 seconds, so the snooze is already
    // over at its end time and not just after it.
    h.clock.advance(86'400 - 3600);
    model.checkLowSpace(sample(500 * gigabyte, 49 * gigabyte));
    h.runAll();
    EXPECT_EQ(h.notifications->posted.size(), 2u);

    // Off: the stored state is neither read nor written.
    ASSERT_TRUE(model.ownDefaults()->setData("lowSpaceState", "{broken"));
    // The switch belongs to the application's settings and the state to the agent's own. The model
    // learns of the change through the reload.
    auto app = platform::UserDefaults::suite("org.example.App", h.configFolder());
    ASSERT_TRUE(app->setBool("lowSpaceAlerts", false));
    model.reloadSettings(history::HistorySettings::loadShared("org.example.App", h.configFolder()));
    // One free byte would surely alert if the check were on. The broken text above is there to be
    // noticed: a check that wrote the state would replace it.
    model.checkLowSpace(sample(500 * gigabyte, 1));
    h.runAll();
    EXPECT_EQ(model.ownDefaults()->dataValue("lowSpaceState"), "{broken");
    // An unreadable state reads as not warned and not snoozed.
    EXPECT_EQ(model.lowSpaceState(), history::AlertPolicy::LowSpaceState{});
}

history::DailySummary growth(support::Date now, std::optional<double> sinceAge,
                             std::vector<history::DailySummary::Line> notable) {
    // The same lines serve as all lines and as the notable ones. Without an age the summary has no
    // starting date, as after a first measurement.
    history::DailySummary summary{now, std::nullopt, notable, notable};
    if (sinceAge) summary.since = now.adding(-*sinceAge);
    return summary;
}

TEST_F(AgentAlertRules, GrowthTexts) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Sizes are shown in decimal units, so 12,340,000,000 bytes reads as 12.34 GB. The three lines
    // are given from largest to smallest.
    const history::DailySummary::Line docker{"docker", "Docker", 12'340'000'000};
    const history::DailySummary::Line models{"local-models", "AI models", 11 * gigabyte};
    const history::DailySummary::Line caches{"caches", "Caches", 10 * gigabyte};
    struct Case {
        std::optional<double> since;
        std::vector<history::DailySummary::Line> notable;
        std::optional<std::pair<std::string, std::string>> texts;
    };
    // The wording of the date goes by age. 30 hours before Thursday midnight is Tuesday evening,
    // yet it reads as yesterday, while 40 hours gives the weekday. Eight days back a weekday would
    // be unclear, so the date is used: 24 December. One thing is named with its growth; several
    // are counted and the largest is named. With no starting date or nothing notable, there is no
    // alert.
    const std::vector<Case> cases{
        {30 * 3600,
         {docker},
         std::pair{"Docker grew 12.34 GB since yesterday", "Review shows what changed and what it is."}},
        {40 * 3600,
         {docker},
         std::pair{"Docker grew 12.34 GB since Tuesday", "Review shows what changed and what it is."}},
        {30 * 3600,
         {docker, models, caches},
         std::pair{"3 things grew by 10 GB or more", "The largest is Docker, up 12.34 GB since yesterday."}},
        {8 * 86'400,
         {docker, models},
         std::pair{"2 things grew by 10 GB or more", "The largest is Docker, up 12.34 GB since 24 Dec."}},
        {std::nullopt, {docker}, std::nullopt},
        {30 * 3600, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        Harness h;
        auto& model = h.make();
        // Thursday 1 January 2026, 00:00 UTC: 40 hours back is a Tuesday.
        bool done = false;
        // The callback has to be called even when nothing is posted, so that a caller waiting for
        // it can go on.
        model.alertGrowth(growth(h.clock.now(), c.since, c.notable), [&] { done = true; });
        h.runAll();
        EXPECT_TRUE(done);
        if (!c.texts) {
            EXPECT_TRUE(h.notifications->posted.empty());
            continue;
        }
        ASSERT_EQ(h.notifications->posted.size(), 1u);
        EXPECT_EQ(h.notifications->posted[0].summary, c.texts->first);
        EXPECT_EQ(h.notifications->posted[0].body, c.texts->second);
    }
    // Snoozed, or switched off.
    Harness h;
    auto& model = h.make();
    model.snooze(Kind::growth);
    model.alertGrowth(growth(h.clock.now(), 30 * 3600, {docker}));
    h.runAll();
    EXPECT_TRUE(h.notifications->posted.empty());
    // One full day ends the snooze, and the same growth alerts again.
    h.clock.advance(86'400);
    model.alertGrowth(growth(h.clock.now(), 30 * 3600, {docker}));
    h.runAll();
    EXPECT_EQ(h.notifications->posted.size(), 1u);
    // Settings made in place are enough here, with no file behind them. The count staying at one
    // shows that the switch holds the third alert back.
    model.reloadSettings(history::HistorySettings{.growthAlerts = false});
    model.alertGrowth(growth(h.clock.now(), 30 * 3600, {docker}));
    h.runAll();
    EXPECT_EQ(h.notifications->posted.size(), 1u);
}

TEST_F(AgentAlertRules, SnoozePerKind) {
    Harness h;
    auto& model = h.make();
    // The end of a snooze is stored as a property list date, counted in seconds from the reference
    // date. Growth and updates have a key each, so snoozing one leaves the other active.
    const auto until = platform::PlistValue{platform::PlistDate{h.clock.now().adding(86'400).sinceReferenceDate}};
    model.snooze(Kind::growth);
    EXPECT_EQ(model.ownDefaults()->object("growthSnoozedUntil"), until);
    model.snooze(Kind::updateRoom);
    EXPECT_EQ(model.ownDefaults()->object("updateSnoozedUntil"), until);
    // Leftovers have no snooze to store. Contents and modification time are both compared, because
    // writing the same bytes again would change the time alone.
    const auto before = std::filesystem::last_write_time(model.ownDefaults()->path());
    const auto file = [&] {
        std::ifstream in(model.ownDefaults()->path());
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto contents = file();
    model.snooze(Kind::leftovers);
    EXPECT_EQ(file(), contents);
    EXPECT_EQ(std::filesystem::last_write_time(model.ownDefaults()->path()), before);
    // A snooze date of another type reads as absent.
    ASSERT_TRUE(model.ownDefaults()->set("growthSnoozedUntil", platform::PlistValue{std::string("tomorrow")}));
    // The text in place of a date must neither hold the alert back nor cause a failure, so this
    // growth alerts although the snooze from above would still be running.
    model.alertGrowth(growth(h.clock.now(), 30 * 3600, {{"docker", "Docker", 12 * gigabyte}}));
    h.runAll();
    EXPECT_EQ(h.notifications->posted.size(), 1u);
}

TEST_F(AgentAlertRules, RoutesPerKind) {
    // The identifier goes into a query, so characters with a meaning there are percent-encoded.
    // Left alone, the "&" in "a&id=b#c" would start a second parameter and the "#" would cut off
    // the rest. Letters, digits, dots, "~", "_" and "-" stay as they are.
    EXPECT_EQ(leftoversRoute("com.example.App"), "leftovers?id=com.example.App");
    EXPECT_EQ(leftoversRoute("a&id=b#c"), "leftovers?id=a%26id%3Db%23c");
    EXPECT_EQ(leftoversRoute("50% off~_-"), "leftovers?id=50%25%20off~_-");
    EXPECT_EQ(leftoversRoute(std::nullopt), "leftovers?id=");
    // Dots become slashes. D-Bus allows letters, digits and underscores in the parts of an object
    // path, so a hyphen has to become an underscore.
    EXPECT_EQ(applicationObjectPath("org.pardle.Pardle"), "/org/pardle/Pardle");
    EXPECT_EQ(applicationObjectPath("org.example.my-app"), "/org/example/my_app");

    Harness h;
    h.places.appURL = "/Applications/Pardle.app";
    auto& model = h.make();
    model.review(Kind::lowSpace, std::nullopt);
    model.review(Kind::growth, std::nullopt);
    model.review(Kind::updateRoom, std::nullopt);
    model.review(Kind::leftovers, "a&id=b#c");
    model.review(Kind::leftovers, std::nullopt);
    model.openMainApplication(std::nullopt);
    // Low space and growth lead to the same page. A leftovers review without an identifier still
    // opens its page with an empty one, and opening the application with no route passes no
    // address at all.
    EXPECT_EQ(h.opened,
              (std::vector<std::optional<std::string>>{
                  "org.example.App://what-changed", "org.example.App://what-changed", "org.example.App://update-room",
                  "org.example.App://leftovers?id=a%26id%3Db%23c", "org.example.App://leftovers?id=", std::nullopt}));

    // Without the application's bundle, nothing.
    Harness none;
    none.make().review(Kind::lowSpace, std::nullopt);
    EXPECT_TRUE(none.opened.empty());
}

// ---- the waiting update ----

std::string updateListXML(const std::vector<std::tuple<std::string, std::string, std::string>>& updates) {
    // The values are put into the XML without escaping, so a test must not pass names with "&" or
    // "<" in them.
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>RecommendedUpdates</key><array>)";
    for (const auto& [key, name, version] : updates) {
        xml += "<dict><key>Product Key</key><string>" + key + "</string><key>Display Name</key><string>" + name +
               "</string><key>Display Version</key><string>" + version +
               "</string><key>MobileSoftwareUpdate</key><true/></dict>";
    }
    return xml + "</array></dict></plist>";
}

// A harness whose update list and update tool both lie under a fixture root. It counts how often
// the size of an update is asked for, and a test sets the output to choose the answer; an absent
// output stands for a failed query.
struct UpdateFixture {
    Harness h;
    std::string root;
    int listings = 0;
    std::optional<std::string> output = "Title: macOS X, Version: 15.1, Size: 7812500K";

    // The root lies in the harness's temporary folder, whose path is not known until the harness
    // exists. It therefore starts with a placeholder, and the places are replaced before a model
    // is made.
    UpdateFixture() : h({"-FixtureRoot", "/placeholder"}) {
        root = h.temp.path() + "/root";
        h.places = AgentPlaces::make("org.example.App.agent", {}, {"-FixtureRoot", root});
        std::filesystem::create_directories(root + "/Library/Preferences");
        // The function keeps a pointer to this fixture, so the fixture must stay where it is and
        // not be copied or moved.
        h.listUpdates = [this](const std::string& tool) -> std::optional<std::string> {
            ++listings;
            // The tool's path has to be the one under the root, never the one of the machine
            // running the test.
            EXPECT_EQ(tool, root + "/usr/sbin/softwareupdate");
            return output;
        };
    }
    void list(const std::vector<std::tuple<std::string, std::string, std::string>>& updates) {
        h.temp.write("root/Library/Preferences/com.apple.SoftwareUpdate.plist", updateListXML(updates));
    }
    // The free space is set and read before an update is looked at, because the alert compares the
    // download with it.
    AgentModel& make(std::int64_t available) {
        h.volume = history::SpaceSample{{}, "UUID-1", 500 * gigabyte, available};
        auto& model = h.make();
        model.refreshSpace();
        h.runAll();
        return model;
    }
    void refresh() {
        h.model->refreshWaitingUpdate();
        h.runAll();
    }
};

TEST_F(AgentAlertRules, UpdateRoom) {
    // 7,812,500 KiB = 8,000,000,000 bytes; twice that is needed.
    struct Case {
        std::int64_t available;
        bool alerts;
    };
    // Twice the download is 16,000,000,000 bytes. One byte less free alerts, and exactly that much
    // does not.
    for (const auto& c : std::vector<Case>{{15'999'999'999, true}, {16'000'000'000, false}}) {
        UpdateFixture f;
        f.list({{"MSU_UPDATE_1", "macOS X", "15.1"}});
        auto& model = f.make(c.available);
        f.refresh();
        ASSERT_TRUE(model.waitingUpdate());
        EXPECT_EQ(model.waitingUpdate()->downloadBytes, 8'000'000'000);
        EXPECT_EQ(model.waitingUpdate()->checkedAt, f.h.clock.now());
        ASSERT_EQ(f.h.notifications->posted.size(), c.alerts ? 1u : 0u) << c.available;
        if (c.alerts) {
            // The text names the update as it is called in the list. Both amounts read 16 GB
            // because 15,999,999,999 is rounded for display.
            EXPECT_EQ(f.h.notifications->posted[0].summary, "There may not be room for macOS X");
            EXPECT_EQ(f.h.notifications->posted[0].body,
                      "It needs about 16 GB free to install, and 16 GB is available. Review shows what you can clear.");
        }
        // Stored, and read back at the next start.
        EXPECT_TRUE(model.ownDefaults()->dataValue(model.defaultsKey("waitingUpdate")));
        // The copy is taken first, since loading replaces the value in the model with the stored
        // one.
        auto waiting = *model.waitingUpdate();
        model.loadWaitingUpdate();
        EXPECT_EQ(model.waitingUpdate(), waiting);
    }
}

TEST_F(AgentAlertRules, UpdateRoomOncePerKeyAndTheQueries) {
    UpdateFixture f;
    f.list({{"MSU_UPDATE_1", "macOS X", "15.1"}, {"MSU_UPDATE_2", "macOS Y", "14.0"}});
    auto& model = f.make(1 * gigabyte);
    f.refresh();
    f.refresh();  // the size is known: no second query, no second alert
    EXPECT_EQ(f.listings, 1);
    EXPECT_EQ(f.h.notifications->posted.size(), 1u);
    // The key of the update is remembered once it has alerted, and this is what keeps the second
    // refresh silent.
    EXPECT_EQ(model.ownDefaults()->stringValue(model.defaultsKey("updateAlertedFor")), "MSU_UPDATE_1");
    EXPECT_EQ(model.waitingUpdate()->productKey, "MSU_UPDATE_1");  // only the first listed

    // A new key while snoozed is held back until the snooze ends.
    model.snooze(Kind::updateRoom);
    f.list({{"MSU_UPDATE_3", "macOS Z", "15.1"}});
    f.refresh();
    // A snooze holds back the alert and not the query: the size of the new update is asked for all
    // the same.
    EXPECT_EQ(f.listings, 2);
    EXPECT_EQ(f.h.notifications->posted.size(), 1u);
    f.h.clock.advance(86'400);
    f.refresh();
    // The update was not marked as alerted during the snooze, so its alert comes now. The count of
    // queries in the next part shows that its size was not asked for again.
    EXPECT_EQ(f.h.notifications->posted.size(), 2u);

    // A failed query is not repeated for 86,400 s; no alert without a size.
    f.output = std::nullopt;
    f.list({{"MSU_UPDATE_4", "macOS W", "15.1"}});
    f.refresh();
    EXPECT_EQ(f.listings, 3);
    EXPECT_EQ(model.waitingUpdate()->downloadBytes, std::nullopt);
    // The time is set after a failed query too, and the wait of 86,400 seconds starts from it.
    EXPECT_EQ(model.waitingUpdate()->checkedAt, f.h.clock.now());
    // One second before the day is over nothing is asked, and one second later the query runs
    // again.
    f.h.clock.advance(86'399);
    f.refresh();
    EXPECT_EQ(f.listings, 3);
    f.h.clock.advance(1);
    // This time the tool answers, but with nothing a size can be read from. It counts as a query
    // and gives no size, just like the failure before it.
    f.output = "garbage";
    f.refresh();
    EXPECT_EQ(f.listings, 4);
    EXPECT_EQ(model.waitingUpdate()->downloadBytes, std::nullopt);
    EXPECT_EQ(f.h.notifications->posted.size(), 2u);
}

TEST_F(AgentAlertRules, AHugeDownloadAlertsWithoutOverflow) {
    UpdateFixture f;
    f.list({{"MSU_UPDATE_1", "macOS X", "15.1"}});
    f.output = "Title: macOS X, Version: 15.1, Size: 4398046511104M";  // 2^62 bytes
    // Twice 2^62 is 2^63, one more than a signed 64-bit number can hold. A sum that wrapped around
    // would be negative and make any free space look like enough. The free space here is as large
    // as it can be while still below the largest such number, and the alert must still come.
    auto& model = f.make(INT64_MAX - 1);
    f.refresh();
    EXPECT_EQ(model.waitingUpdate()->downloadBytes, std::int64_t{1} << 62);
    EXPECT_EQ(f.h.notifications->posted.size(), 1u);
}

TEST_F(AgentAlertRules, NoListOrSwitchedOff) {
    UpdateFixture f;
    f.list({{"MSU_UPDATE_1", "macOS X", "15.1"}});
    auto& model = f.make(1 * gigabyte);
    f.refresh();
    ASSERT_TRUE(model.waitingUpdate());
    // Off: none, while the stored copy stays.
    model.reloadSettings(history::HistorySettings{.updateCheck = false});
    // The refresh is what clears the waiting update from the model after the switch is turned off.
    f.refresh();
    EXPECT_EQ(model.waitingUpdate(), std::nullopt);
    EXPECT_TRUE(model.ownDefaults()->dataValue(model.defaultsKey("waitingUpdate")));
    // On, with a list that is not a property list or lacks the updates: none, and the copy goes.
    model.reloadSettings(history::HistorySettings{});
    // The first content cannot be read at all; the second is a valid property list without the key
    // for updates. Both have to count as no update waiting.
    for (const std::string& content :
         {std::string("not a plist"), std::string("<plist version=\"1.0\"><dict/></plist>")}) {
        f.h.temp.write("root/Library/Preferences/com.apple.SoftwareUpdate.plist", content);
        f.refresh();
        EXPECT_EQ(model.waitingUpdate(), std::nullopt);
        EXPECT_FALSE(model.ownDefaults()->dataValue(model.defaultsKey("waitingUpdate")));
    }
    // Without a fixture root there is no list at all.
    Harness plain;
    // No fixture root is set here, so both paths are absent and a refresh has neither a list to
    // read nor a tool to run.
    EXPECT_EQ(plain.make().updateListPath(), std::nullopt);
    EXPECT_EQ(plain.model->updateToolPath(), std::nullopt);
}

TEST_F(AgentAlertRules, ABinaryListAndTheRealToolOnTheClock) {
    UpdateFixture f;
    // The list as a binary property list.
    plist_t root = plist_new_dict();
    // Adding an item to a dictionary or an array hands it over to that container. Freeing the root
    // at the end therefore frees the whole tree.
    plist_t updates = plist_new_array();
    plist_t entry = plist_new_dict();
    plist_dict_set_item(entry, "Product Key", plist_new_string("MSU_UPDATE_1"));
    plist_dict_set_item(entry, "Display Name", plist_new_string("macOS X"));
    plist_dict_set_item(entry, "Display Version", plist_new_string("15.1"));
    plist_array_append_item(updates, entry);
    plist_dict_set_item(root, "RecommendedUpdates", updates);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // The length is passed along because binary data can hold zero bytes, where a plain C string
    // would end.
    f.h.temp.write("root/Library/Preferences/com.apple.SoftwareUpdate.plist", std::string(bytes, length));
    std::free(bytes);
    plist_free(root);
    // The real listing on the model's clock: a tool that blocks on a FIFO until the time-out.
    f.h.listUpdates = nullptr;
    std::filesystem::create_directories(f.root + "/usr/sbin");
    const auto fifo = f.h.temp.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nothing opens the FIFO for writing, so the shell stays blocked on it and never finishes by
    // itself. The file has to be executable to be started at all.
    f.h.temp.write("root/usr/sbin/softwareupdate", "#!/bin/sh\nread line < " + fifo + "\n", 0755);
    auto& model = f.make(1 * gigabyte);
    // The refresh below keeps this thread busy until the tool has ended, so another thread has to
    // move the clock. It waits until the listing is waiting on the clock and then moves it by the
    // 180 seconds of the time-out.
    std::thread mover([&] {
        ASSERT_TRUE(f.h.clock.awaitWaiters(1));
        f.h.clock.advance(180);
    });
    f.refresh();
    mover.join();
    ASSERT_TRUE(model.waitingUpdate());
    EXPECT_EQ(model.waitingUpdate()->productKey, "MSU_UPDATE_1");
    // The update itself is known from the list, whatever the tool does. With no size there is
    // nothing to compare the free space with, so no alert is posted, although just 1 GB is free.
    EXPECT_EQ(model.waitingUpdate()->downloadBytes, std::nullopt);
    EXPECT_TRUE(f.h.notifications->posted.empty());
}

}  // namespace
}  // namespace agent
