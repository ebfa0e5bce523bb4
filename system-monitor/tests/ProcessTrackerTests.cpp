/*
 * Checks how a list of process readings becomes ranked usage rows. ProcessUsage::identify turns a
 * path and an ownership flag into a row id and kind, ProcessUsage::group merges readings with
 * equal ids, and ProcessTracker::update adds processor shares by comparing a listing with the one
 * before it. A tracker therefore needs two updates at different times before its rows carry a cpu
 * value. Clock, core count, user and naming function are passed in, so the expected numbers don't
 * depend on the machine.
 */
#include <gtest/gtest.h>

#include "system-monitor/ProcessUsage.h"

using namespace system_monitor;
using Kind = ProcessUsage::Kind;

namespace {

// Passed as the current user's id; readings that carry 0 belong to another user.
constexpr std::uint32_t me = 501;

// Takes the last path component and cuts four characters, so "/Applications/Safari.app" gives
// "Safari". The path is expected to end in ".app".
std::string displayName(const std::string& bundle) {
    std::string name = bundle.substr(bundle.rfind('/') + 1);
    return name.substr(0, name.size() - 4);
}

// Only differences between these times matter: at(100) and at(102) make a 2 s interval.
support::SteadyTime at(double seconds) {
    return support::SteadyTime{} + support::durationFromSeconds(seconds);
}

// The pointer refers into the given vector and must not outlive it; null means no row has the id.
const ProcessUsage* row(const std::vector<ProcessUsage>& rows, const std::string& id) {
    for (const auto& r : rows) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

}  // namespace

TEST(ProcessTracker, IdentifiesRows) {
    struct Case {
        std::string path;
        bool mine;
        ProcessUsage::Identity expected;
    };
    using I = ProcessUsage::Identity;
    // The cases fix which rule wins. The outermost bundle names the row, so Simulator inside
    // Xcode.app counts as Xcode. A bundle beats a family for Node.app, yet Dock and the
    // CoreSimulator service inside Xcode.app go to their families. The kind need not follow the
    // folder: qemu under /usr/bin is other, not system. A bare name has no folder to judge by, so
    // "tool" is other for the current user and system for anyone else.
    const std::vector<Case> cases = {
        {"/Applications/Safari.app/Contents/MacOS/Safari", true,
         I{"app:/Applications/Safari.app", Kind::app, std::nullopt, "/Applications/Safari.app"}},
        {"/System/Applications/Mail.app/Contents/MacOS/Mail", true,
         I{"app:/System/Applications/Mail.app", Kind::app, std::nullopt, "/System/Applications/Mail.app"}},
        {"/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder", true,
         I{"app:/System/Library/CoreServices/Finder.app", Kind::app, std::nullopt,
           "/System/Library/CoreServices/Finder.app"}},
        {"/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock", true,
         I{"family:dock", Kind::system, ProcessFamily::dock, std::nullopt}},
        {"/System/Library/CoreServices/Other.app/Contents/MacOS/Other", true,
         I{"app:/System/Library/CoreServices/Other.app", Kind::system, std::nullopt,
           "/System/Library/CoreServices/Other.app"}},
        {"/usr/libexec/trustd", true,
         I{"family:certificates", Kind::system, ProcessFamily::certificates, std::nullopt}},
        {"/usr/local/bin/node", true, I{"family:javaScript", Kind::other, ProcessFamily::javaScript, std::nullopt}},
        {"/Users/x/bin/tool", true, I{"exe:/Users/x/bin/tool", Kind::other, std::nullopt, std::nullopt}},
        {"/usr/libexec/otherd", true, I{"exe:/usr/libexec/otherd", Kind::system, std::nullopt, std::nullopt}},
        {"mds_stores", false, I{"family:spotlight", Kind::system, ProcessFamily::spotlight, std::nullopt}},
        {"tool", true, I{"exe:tool", Kind::other, std::nullopt, std::nullopt}},
        {"tool", false, I{"exe:tool", Kind::system, std::nullopt, std::nullopt}},
        {"/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app/Contents/MacOS/Simulator", true,
         I{"app:/Applications/Xcode.app", Kind::app, std::nullopt, "/Applications/Xcode.app"}},
        {"/Applications/Node.app/Contents/MacOS/node", true,
         I{"app:/Applications/Node.app", Kind::app, std::nullopt, "/Applications/Node.app"}},
        {"/Applications/Xcode.app/Contents/Developer/Library/CoreSimulator.framework/Versions/A/XPCServices/x", true,
         I{"family:simulator", Kind::other, ProcessFamily::simulator, std::nullopt}},
        {"/usr/bin/qemu-system-x86_64", true,
         I{"family:virtualMachine", Kind::other, ProcessFamily::virtualMachine, std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessUsage::identify(c.path, c.mine), c.expected) << c.path;

    // /usr/local is outside the system although /usr/bin is inside. A bare name counts as system
    // here, while identify gives other to a bare "tool" of the current user, so identify can't
    // rely on this answer alone.
    const std::vector<std::pair<std::string, bool>> system = {
        {"/usr/bin/x", true}, {"/usr/local/bin/x", false}, {"bare", true},
        {"/opt/x", false},    {"/private/var/db/x", true}, {"/Library/Developer/CommandLineTools/usr/bin/x", true}};
    for (const auto& [path, expected] : system) EXPECT_EQ(ProcessUsage::isSystemPath(path), expected) << path;
}

TEST(ProcessTracker, FirstListingHasNoSharesAndSortsByMemory) {
    ProcessTracker tracker;
    const std::vector<ProcessReading> readings = {
        {10, me, 5, 100, "/Applications/Safari.app/Contents/MacOS/Safari"},
        {11, me, 5, 300, "/Applications/Safari.app/Contents/Frameworks/WebKit"},
        {12, me, 5, 50, "Safari Helper"},
        {20, 0, 1, 1000, "/usr/libexec/trustd"},
        {30, me, 1, 400, "/Users/x/bin/tool"},
    };
    // Safari's row sums 100 + 300 = 400 and ties with the tool's 400; the app row comes first.
    // "Safari Helper" has no bundle path, so it can't join Safari and gets a row of its own.
    const auto rows = tracker.update(readings, at(100), 8, displayName, me);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, "family:certificates");
    EXPECT_EQ(rows[1].id, "app:/Applications/Safari.app");
    EXPECT_EQ(rows[2].id, "exe:/Users/x/bin/tool");
    EXPECT_EQ(rows[3].id, "exe:Safari Helper");
    // Without an earlier listing there is no interval to measure, so cpu is absent rather than 0.
    for (const auto& r : rows) EXPECT_FALSE(r.cpu) << r.id;
    const auto& safari = rows[1];
    EXPECT_EQ(safari.name, "Safari");
    EXPECT_EQ(safari.kind, Kind::app);
    EXPECT_EQ(safari.memory, 400u);
    EXPECT_EQ(safari.processCount, 2);
    EXPECT_EQ(safari.path, "/Applications/Safari.app/Contents/Frameworks/WebKit") << "its largest process";
    EXPECT_EQ(safari.processNames, (std::vector<std::string>{"WebKit", "Safari"}));
    EXPECT_EQ(rows[0].name, "trustd");
}

TEST(ProcessTracker, SharesOverTheInterval) {
    ProcessTracker tracker;
    const std::string a = "/Users/x/bin/a", b = "/Users/x/bin/b", c = "/Users/x/bin/c";
    // Readings made without this helper leave startTime at its default, so an equal process id in
    // both listings means the same process.
    const auto started = [](ProcessReading reading, std::uint64_t start) {
        reading.startTime = start;
        return reading;
    };
    (void)tracker.update({{1, me, 10, 1, a},
                          {2, me, 10, 1, b},
                          {3, me, 10, 1, c},
                          {4, me, 10, 1, c},
                          started({5, me, 7, 1, "/x/reused"}, 50),
                          {8, me, 3, 1, "/x/before"}},
                         at(100), 8, displayName, me);
    // 2 s later on 8 processors: capacity 16 processor-seconds.
    const auto rows = tracker.update({{1, me, 14, 1, a},                        // +4 s: 0.25
                                      {2, me, 30, 1, b},                        // +20 s: capped at 1
                                      {3, me, 22, 1, c},                        // +12 s: 0.75
                                      {4, me, 22, 1, c},                        // +12 s: 0.75, row sum capped at 1
                                      started({5, me, 4, 1, "/x/other"}, 900),  // a reused id: its own 4 s, 0.25
                                      {6, me, 8, 1, "/x/new"},                  // started since: 0.5
                                      {7, me, 0, 1, "/x/idle"},                 // no time: 0
                                      {8, me, 5, 1, "/x/renamed-or-another-program"}},  // the same process: +2 s
                                     at(102), 8, displayName, me);
    // A missing row gives nullopt, so a wrong id fails the comparison instead of dereferencing
    // null.
    const auto share = [&](const std::string& id) { return row(rows, id) ? row(rows, id)->cpu : std::nullopt; };
    EXPECT_EQ(share("exe:" + a), 0.25);
    EXPECT_EQ(share("exe:" + b), 1.0);
    EXPECT_EQ(share("exe:" + c), 1.0);
    EXPECT_EQ(share("exe:/x/other"), 0.25) << "measured from its own start, not from the process it replaced";
    EXPECT_EQ(share("exe:/x/new"), 0.5);
    EXPECT_EQ(share("exe:/x/idle"), 0.0);
    EXPECT_EQ(share("exe:/x/renamed-or-another-program"), 0.125) << "a new name keeps the process's past";
    // shares is keyed by process id and holds the values behind the rows: 4 / 16 = 0.25.
    EXPECT_EQ(tracker.shares.at(5), 0.25);
    // A process's time read as more than the interval holds (its reading came a moment after the
    // interval's end) is at most the whole machine, each process on its own as well as its row.
    EXPECT_EQ(tracker.shares.at(2), 1.0);
    for (const auto& [pid, value] : tracker.shares) EXPECT_LE(value, 1.0) << pid;
    // Both rows are capped at 1, so memory decides: c sums two processes to 2, b has 1.
    EXPECT_EQ(rows.front().id, "exe:" + c) << "equal cpu: more memory first";
    EXPECT_EQ(rows[1].id, "exe:" + b);

    // A processor time that went down gives 0.
    const auto later = tracker.update({{1, me, 1, 1, a}}, at(103), 8, displayName, me);
    EXPECT_EQ(later.front().cpu, 0.0);
}

TEST(ProcessTracker, CoreCountsBelowTwoCountAsOne) {
    // 1 s of processor time over 4 s on one core gives 0.25. Used unchanged, 0 cores would make
    // the capacity 0 and -3 would make it negative.
    for (const std::int64_t cores : {-3, 0, 1}) {
        ProcessTracker tracker;
        (void)tracker.update({{1, me, 0, 1, "/x"}}, at(0), cores, displayName, me);
        const auto rows = tracker.update({{1, me, 1, 1, "/x"}}, at(4), cores, displayName, me);
        EXPECT_EQ(rows.front().cpu, 0.25) << cores;
    }
    ProcessTracker still;
    (void)still.update({{1, me, 0, 1, "/x"}}, at(5), 4, displayName, me);
    EXPECT_FALSE(still.update({{1, me, 1, 1, "/x"}}, at(5), 4, displayName, me).front().cpu) << "no time elapsed";
}

TEST(ProcessTracker, GroupingDetails) {
    // Seven distinct names: five listed, equal scores by name.
    std::vector<ProcessReading> readings;
    // Names go in backwards with equal memory and no shares, so the listed order has to come from
    // comparing names. f and g drop off the list, but processCount still includes them.
    for (const char* name : {"g", "f", "e", "d", "c", "b", "a"}) {
        readings.push_back({static_cast<std::int32_t>(readings.size() + 1), me, 0, 0,
                            std::string("/Applications/X.app/Contents/MacOS/") + name});
    }
    readings.push_back({99, 0, 0, 0, "/System/Library/CoreServices/mdworker_shared"});
    auto rows = ProcessUsage::group(readings, std::nullopt, displayName, me);
    ASSERT_EQ(rows.size(), 2u);
    const auto* app = row(rows, "app:/Applications/X.app");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->processNames, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(app->processCount, 7);
    EXPECT_EQ(app->name, "X");
    const auto* spotlight = row(rows, "family:spotlight");
    ASSERT_TRUE(spotlight);
    EXPECT_EQ(spotlight->name, "mdworker_shared");

    // Memory ranks mds_stores 30, mdworker_a 20 and mds 10. The other four tie at 5, and the first
    // two by name, corespotlightd and mdbulkimport, fill the five places.
    std::vector<ProcessReading> family = {
        {1, 0, 0, 10, "mds"},          {2, 0, 0, 30, "mds_stores"}, {3, 0, 0, 20, "/usr/libexec/mdworker_a"},
        {4, 0, 0, 5, "mdwrite"},       {5, 0, 0, 5, "mdsync"},      {6, 0, 0, 5, "mdbulkimport"},
        {7, 0, 0, 5, "corespotlightd"}};
    // Assigning rows again invalidates app and spotlight, which point into the old contents.
    rows = ProcessUsage::group(family, std::nullopt, displayName, me);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].processNames,
              (std::vector<std::string>{"mds_stores", "mdworker_a", "mds", "corespotlightd", "mdbulkimport"}));
    EXPECT_EQ(rows[0].name, "mds") << "the first process's name";
    // mds_stores is the largest process but has a bare name, so mdworker_a, next with 20, supplies
    // the path.
    EXPECT_EQ(rows[0].path, "/usr/libexec/mdworker_a") << "only absolute paths";
    EXPECT_EQ(rows[0].processCount, 7);

    // Shares given but an id missing: it adds nothing, scores by memory, cpu stays present.
    std::unordered_map<std::int32_t, double> shares = {{1, 0.5}};
    rows = ProcessUsage::group({{1, me, 0, 10, "/x/a"}, {2, me, 0, 10, "/x/b"}}, shares, displayName, me);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].id, "exe:/x/b");
    EXPECT_EQ(rows[1].cpu, 0.0);

    // Equal cpu and memory: app before exe before family.
    rows = ProcessUsage::group(
        {{1, 0, 0, 1, "launchd"}, {2, me, 0, 1, "/x/tool"}, {3, me, 0, 1, "/A/B.app/Contents/MacOS/B"}}, std::nullopt,
        displayName, me);
    // The readings arrive in the opposite order, so input order can't produce this result.
    EXPECT_EQ(rows[0].id, "app:/A/B.app");
    EXPECT_EQ(rows[1].id, "exe:/x/tool");
    EXPECT_EQ(rows[2].id, "family:launchd");

    // Memory sums saturate.
    rows = ProcessUsage::group({{1, me, 0, ~0ull, "/x/t"}, {2, me, 0, 5, "/x/t"}}, std::nullopt, displayName, me);
    // A plain 64-bit sum would wrap round to 4 and make the heaviest row look almost empty.
    EXPECT_EQ(rows[0].memory, ~0ull);
}
