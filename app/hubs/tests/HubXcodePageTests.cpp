// The Xcode & Simulators page over a fixture home (DerivedData with its info files, device support
// folders, archives, caches, a simulator folder) analysed with the shipped catalog, and over
// simulator tool answers made in code: the simulator part in every query state, rows, groups,
// notices and the page's two actions; and whether the page is offered at all.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/OfferedPages.h"
#include "app/hubs/HubBuilder.h"
#include "app/testing/ModelFixture.h"
#include "rules/tests/TestSupport.h"

namespace app::xcode_page_tests {
namespace {

using namespace rules::testing;
using testing::realCatalog;
using Safety = rules::Rule::Safety;

// Only the first of these devices has a folder in the fixture's scanned tree. The booted and
// unavailable ones exist solely in the simulator tool's answer, so their rows take the tool's size
// and have no node.
constexpr const char* udidInScan = "AAAAAAAA-0000-0000-0000-000000000001";
constexpr const char* udidBooted = "AAAAAAAA-0000-0000-0000-000000000002";
constexpr const char* udidUnavailable = "AAAAAAAA-0000-0000-0000-000000000003";
constexpr const char* runtimeUUID = "BBBBBBBB-0000-0000-0000-000000000001";

// The parent folders are made first because an ofstream doesn't create them. The stream is a
// temporary, so the file is flushed and closed at the end of the statement, before anything can
// read it.
void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// The body goes in verbatim between the dict tags, so it has to be key and value elements that are
// already valid XML.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

/// A home with Xcode's data: the property lists on the disk, the tree made in code with known sizes.
struct XcodeHome {
    // Members initialise in the order they are declared, and home is built from the folder's path,
    // so folder has to stay first. The dd and archives paths are relative to home and end in a
    // slash: they serve both the files on disk and the entries of the tree.
    support::testing::TempFolder folder{"pardle-xcode"};
    std::string home = folder.path() + "/bob";
    std::string dd = "Library/Developer/Xcode/DerivedData/";
    std::string archives = "Library/Developer/Xcode/Archives/2024-05-01/";
    std::shared_ptr<const ScanDocument> document;

    // The disk holds only the property lists and the project folder, while the tree holds only the
    // sized entries. The two meet by path, so a folder renamed in one half has to be renamed in
    // the other, or its row loses its facts. Extra entries are added to the tree alone.
    explicit XcodeHome(std::vector<Entry> extra = {}) {
        // The project is really created, so MyApp's WorkspacePath leads to something that exists
        // and its row isn't marked as gone.
        std::filesystem::create_directories(home + "/Projects/MyApp/MyApp.xcodeproj");
        writeText(home + "/" + dd + "MyApp-abcdefghijklmnopqrstuvwxyzab/info.plist",
                  plist("<key>WorkspacePath</key><string>" + home +
                        "/Projects/MyApp/MyApp.xcodeproj</string>"
                        "<key>LastAccessedDate</key><date>2024-05-01T10:00:00Z</date>"));
        // This workspace path lies outside the temporary folder and must not exist on the machine
        // running the tests: that is what makes the row a gone project.
        writeText(home + "/" + dd + "Gone-bcdefghijklmnopqrstuvwxyzabc/info.plist",
                  plist("<key>WorkspacePath</key><string>/nonexistent-pardle/Gone.xcworkspace</string>"));
        // Name and creation date are the same for each archive written here, so differences
        // between their titles and details come from the properties alone.
        auto archive = [&](const std::string& name, const std::string& properties) {
            writeText(
                home + "/" + archives + name + "/Info.plist",
                plist("<key>Name</key><string>App</string><key>CreationDate</key><date>2024-05-01T12:00:00Z</date>"
                      "<key>ApplicationProperties</key><dict>" +
                      properties + "</dict>"));
        };
        // With both version and build the title becomes "App 2.1 (40)", and the bundle identifier
        // becomes the row's detail. The next archive has a build only, giving "App (40)".
        archive("A.xcarchive",
                "<key>CFBundleShortVersionString</key><string>2.1</string><key>CFBundleVersion</key><string>40</string>"
                "<key>CFBundleIdentifier</key><string>com.example.app</string>");
        archive("B.xcarchive", "<key>CFBundleVersion</key><string>40</string>");
        // Empty properties leave just the name, "App", and with no bundle identifier the row's
        // detail falls back to the archive's path.
        archive("C.xcarchive", "");
        // Sizes fall within each group, so the expected row order follows from them: 300'000,
        // 200'000 and 100'000 in DerivedData, for example. D.xcarchive is in the tree without an
        // Info.plist on disk, which gives the case of an archive with no readable facts.
        std::vector<Entry> entries = {
            file(dd + "MyApp-abcdefghijklmnopqrstuvwxyzab/Build/x", 300'000, 1000),
            file(dd + "Gone-bcdefghijklmnopqrstuvwxyzabc/Build/x", 200'000, 1000),
            file(dd + "ModuleCache.noindex/x", 100'000, 1000),
            file("Library/Developer/Xcode/iOS DeviceSupport/iPhone15,2 17.0 (21A329)/x", 400'000, 1000),
            file("Library/Developer/Xcode/iOS DeviceSupport/16.4 (20E247)/x", 100'000, 1000),
            file(archives + "A.xcarchive/x", 50'000, 1000),
            file(archives + "B.xcarchive/x", 40'000, 1000),
            file(archives + "C.xcarchive/x", 30'000, 1000),
            file(archives + "D.xcarchive/x", 20'000, 1000),
            file("Library/Caches/com.apple.dt.Xcode/x", 70'000, 1000),
            file(std::string("Library/Developer/CoreSimulator/Devices/") + udidInScan + "/data/x", 500'000, 1000),
            file("Library/Logs/CoreSimulator/x", 60'000, 1000),
        };
        // Both entries are picked by position: 0 is MyApp's build data and 10 the simulator
        // folder. An entry inserted ahead of either moves the freeable size to the wrong folder.
        entries[0].freeable = 300'000;  // freeable only in MyApp's build data and the simulator
        // Far below the 500'000 allocated, so the simulator's row shows a different number in each
        // size mode.
        entries[10].freeable = 1'000;
        // Extras go in after the positions above have been used, so they can't shift them.
        for (auto& e : extra) entries.push_back(std::move(e));
        node_model::DiskScan scan{buildTree(home, entries), {}};
        // The root path has to be set before the scan is moved into the document, which is const
        // from then on.
        scan.info.rootPath = home;
        rules::RuleMatcher matcher(realCatalog(), context(), rules::Denylist::builtIn(), support::Date{});
        document =
            std::make_shared<const ScanDocument>(ScanDocument::make(std::move(scan), matcher, 5, support::Date{}));
    }
    // The matcher and the builder both get this context, so "~" means the fixture's home when
    // rules are matched and when a path is shortened for display, as in "~/Projects/MyApp".
    rules::PathContext context() const { return rules::PathContext("/", home); }
    HubBuilder builder(SizeMode mode = SizeMode::allocated) const { return HubBuilder{document, context(), mode}; }
    // For udidInScan this is a folder of the tree, since the entry there is the file x inside
    // data. For the other devices it names nothing in the scan.
    std::string devicePath(const char* udid) const {
        return home + "/Library/Developer/CoreSimulator/Devices/" + udid + "/data";
    }

    // A device that is shut down and uses the iOS 17.5 runtime. The runtime identifier has to
    // equal the one in simulators(), because the "Used by 5 simulators" count depends on that
    // match.
    dev_data::SimulatorDevice device(const char* udid, std::string name, std::optional<std::uint64_t> dataSize) const {
        dev_data::SimulatorDevice d;
        d.udid = udid;
        d.name = std::move(name);
        d.runtimeIdentifier = "com.apple.CoreSimulator.SimRuntime.iOS-17-5";
        d.runtimeName = "iOS 17.5";
        d.state = "Shutdown";
        d.dataPath = devicePath(udid);
        d.dataSize = dataSize;
        d.lastUsed = support::Date{1000};
        return d;
    }
    dev_data::Simulators simulators() const {
        // Booted and unavailable are set on copies of the plain device, so each differs from it in
        // one state only, besides name and size.
        auto booted = device(udidBooted, "iPad", 777);
        booted.state = "Booted";
        auto unavailable = device(udidUnavailable, "Old Phone", 300);
        unavailable.isAvailable = false;
        dev_data::SimulatorRuntime runtime;
        // The two identifiers do different jobs: this one names the installed runtime and ends up
        // in the row's id, while runtimeIdentifier is what the devices refer to.
        runtime.identifier = runtimeUUID;
        runtime.runtimeIdentifier = "com.apple.CoreSimulator.SimRuntime.iOS-17-5";
        runtime.platform = "iOS";
        runtime.version = "17.5";
        runtime.build = "21F79";
        runtime.isDeletable = true;
        runtime.bytes = 5'000'000'000;
        // Build, runtime identifier, size and the deletable flag keep their defaults. The row is
        // therefore expected to have no build in its detail, no users, 0 bytes and no removal.
        dev_data::SimulatorRuntime bundled;
        bundled.identifier = "bundled-runtime";
        bundled.platform = "watchOS";
        bundled.version = "10.0";
        // The tool's 123 for the first device differs from the scanned 500'000, so a test can tell
        // which one was used. "b" is listed before "B" at the same size, so sorting by size alone
        // could leave them in this order and fail the title check.
        return dev_data::Simulators{{device(udidInScan, "iPhone 15", 123), booted, unavailable,
                                     device("AAAAAAAA-0000-0000-0000-00000000000b", "b", 50),
                                     device("AAAAAAAA-0000-0000-0000-00000000000c", "B", 50)},
                                    {runtime, bundled}};
    }
};

// Searches nested rows too, so a device inside its group can be found directly by id. The result
// is null when no row has the id, which the tests also use to check that a group is absent. The
// pointer must not outlive the rows.
const HubRow* find(const std::vector<HubRow>& rows, const std::string& id) {
    for (const HubRow* row : HubRow::flattenAll(rows))
        if (row->id == id) return row;
    return nullptr;
}

// Top-level rows only, in page order: the children of a group are not included.
std::vector<std::string> ids(const std::vector<HubRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}
// The row must have children, since the optional is dereferenced without a check.
std::vector<std::string> titles(const HubRow& group) {
    std::vector<std::string> out;
    for (const auto& r : *group.children) out.push_back(r.title);
    return out;
}

// Value, loading and failure are set independently, so combinations such as a stored answer with a
// refresh running can be made. With nullopt and the defaults, the result stands for a tool that
// was never asked.
HubLive withSimulators(std::optional<dev_data::Simulators> value, bool loading = false,
                       std::optional<dev_data::ToolQuery::Failure> failure = std::nullopt) {
    HubLive live;
    live.simulators.value = std::move(value);
    live.simulators.isLoading = loading;
    live.simulators.failure = std::move(failure);
    return live;
}

TEST(XcodePage, SimulatorPartInEveryQueryState) {
    XcodeHome fixture;
    const auto builder = fixture.builder();
    using Failure = dev_data::ToolQuery::Failure;
    // The order matters, because the ids are compared as a sequence: these groups come from the
    // scan and follow whatever the simulator part adds.
    const std::string scanGroups[] = {"group:derived-data", "group:device-support", "group:archives",
                                      "group:xcode-other"};
    // The head is taken by value and extended, so each case lists only the rows its query state
    // puts in front of the scan's groups.
    auto withScan = [&](std::vector<std::string> head) {
        for (const auto& g : scanGroups) head.push_back(g);
        return head;
    };
    struct Case {
        const char* name;
        HubLive live;
        std::vector<std::string> notices;
        std::optional<std::string> noticeText;
        std::vector<std::string> rows;
    };
    // The plain row of the scanned simulator folder, with its id built from the item's index in
    // the document. It is expected only where the query failed without a stored answer. While
    // loading, or after an empty answer, the folder gets no row of its own.
    const std::string fallback =
        "item:" + std::to_string(fixture.document->itemsForRule("developer.simulator.devices", SizeMode::allocated)[0]);
    const Case cases[] = {
        {"never asked", withSimulators(std::nullopt), {}, {}, withScan({})},
        {"loading",
         withSimulators(std::nullopt, true),
         {"simctl-loading"},
         "Asking Xcode about simulators\u2026",
         withScan({})},
        {"not installed",
         withSimulators(std::nullopt, false, Failure::notInstalled("xcrun")),
         {"simctl"},
         "Xcode isn't installed, so simulators and runtimes aren't listed.",
         withScan({fallback})},
        {"failed",
         withSimulators(std::nullopt, false, Failure::failed(1, "no")),
         {"simctl"},
         "Xcode's simulator tool didn't answer, so simulators and runtimes aren't listed. Try Refresh.",
         withScan({fallback})},
        {"timed out", withSimulators(std::nullopt, false, Failure::timedOut()), {"simctl"}, {}, withScan({fallback})},
        {"empty answer", withSimulators(dev_data::Simulators{}), {}, {}, withScan({})},
        // A refresh running while an answer is stored keeps the answer, without a notice.
        {"refreshing",
         withSimulators(fixture.simulators(), true, Failure::timedOut()),
         {},
         {},
         withScan({"group:simulators", "group:runtimes"})},
    };
    // Each case uses the same builder, so differences between the pages come from the live part
    // alone. The case name is added to the messages because one loop checks them all.
    for (const auto& c : cases) {
        const auto page = builder.xcodePage(c.live);
        std::vector<std::string> notices;
        for (const auto& n : page.notices) notices.push_back(n.id);
        EXPECT_EQ(notices, c.notices) << c.name;
        // A case without a text, such as the timeout, checks the notice's id only. at(0) throws on
        // an empty list instead of reading past its end, which matters because the EXPECT above
        // doesn't stop the test.
        if (c.noticeText) {
            EXPECT_EQ(page.notices.at(0).text, *c.noticeText) << c.name;
        }
        for (const auto& n : page.notices) EXPECT_EQ(n.symbol, "info.circle");
        EXPECT_EQ(ids(page.rows), c.rows) << c.name;
        EXPECT_TRUE(page.offersRemoval);
        EXPECT_EQ(page.useDate, HubPage::UseDate::used);
        EXPECT_EQ(page.revision, 0);
    }
    // The empty answer offers no unavailable-simulators action (only the removed project's).
    EXPECT_EQ(builder.xcodePage(withSimulators(dev_data::Simulators{})).actions.size(), 1u);
}

TEST(XcodePage, NotInstalledWithoutSimulatorItemsShowsTheNoticeAlone) {
    support::testing::TempFolder folder{"pardle-linux-home"};
    // The only file is a pip cache, so the simulator rule matches no item and there is no fallback
    // row to show beside the notice.
    node_model::DiskScan scan{buildTree(folder.path(), {file(".cache/pip/x", 1000, 1)}), {}};
    rules::RuleMatcher matcher(realCatalog(), rules::PathContext("/", folder.path()), rules::Denylist::builtIn(),
                               support::Date{});
    auto doc = std::make_shared<const ScanDocument>(ScanDocument::make(std::move(scan), matcher, 1, support::Date{}));
    const HubBuilder builder{doc, rules::PathContext("/", folder.path()), SizeMode::allocated};
    // The tool is named "xcode" here and "xcrun" in the table above, yet the same sentence is
    // expected: the notice doesn't repeat the name.
    const auto page =
        builder.xcodePage(withSimulators(std::nullopt, false, dev_data::ToolQuery::Failure::notInstalled("xcode")));
    ASSERT_EQ(page.notices.size(), 1u);
    EXPECT_EQ(page.notices[0].text, "Xcode isn't installed, so simulators and runtimes aren't listed.");
    EXPECT_TRUE(page.rows.empty());
    EXPECT_TRUE(page.actions.empty());
}

TEST(XcodePage, SimulatorAndRuntimeRows) {
    XcodeHome fixture;
    const auto page = fixture.builder().xcodePage(withSimulators(fixture.simulators()));
    const HubRow* group = find(page.rows, "group:simulators");
    ASSERT_TRUE(group);
    // Largest first; equal sizes by plain, case-sensitive title ("B" before "b").
    EXPECT_EQ(titles(*group), (std::vector<std::string>{"iPhone 15", "iPad", "Old Phone", "B", "b"}));
    EXPECT_EQ(group->detail, "5 items");

    const HubRow* inScan = find(page.rows, std::string("simulator:") + udidInScan);
    ASSERT_TRUE(inScan);
    EXPECT_EQ(inScan->bytes, 500'000u);  // the scanned folder, not the tool's 123
    EXPECT_TRUE(inScan->node);
    EXPECT_EQ(inScan->detail, "iOS 17.5");
    EXPECT_TRUE(inScan->dateIsUse);
    EXPECT_EQ(inScan->safety, Safety::caveat);
    EXPECT_EQ(inScan->note, "Everything on it is deleted: its apps, their data and its settings.");
    ASSERT_TRUE(inScan->removal);
    // std::get throws if the removal holds another kind, so this line also checks that a simulator
    // is deleted through Xcode's tool and not as a plain folder.
    const auto& action = *std::get<HubRemoval::Tool>(inScan->removal->value);
    EXPECT_EQ(action.argv, (std::vector<std::string>{"xcrun", "simctl", "delete", udidInScan}));
    // The action carries the size the row shows, not the tool's 123, so the two agree.
    EXPECT_EQ(action.bytes, 500'000u);
    EXPECT_TRUE(inScan->usesCommand);

    // A booted device: "Running", its note, no removal; its size still counts in the group.
    const HubRow* booted = find(page.rows, std::string("simulator:") + udidBooted);
    ASSERT_TRUE(booted);
    EXPECT_EQ(booted->detail, "iOS 17.5 \u00B7 Running");
    EXPECT_EQ(booted->note, "It's running. Shut it down in Simulator first.");
    EXPECT_FALSE(booted->removal);
    EXPECT_FALSE(booted->usesCommand);
    // A folder missing from the scan: the tool's size, no node.
    EXPECT_EQ(booted->bytes, 777u);
    EXPECT_FALSE(booted->node);
    // 501'177 in all: one scanned size plus four from the tool, with the booted device's 777
    // included although it can't be removed.
    EXPECT_EQ(group->bytes, 500'000u + 777 + 300 + 50 + 50);

    const HubRow* unavailable = find(page.rows, std::string("simulator:") + udidUnavailable);
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(unavailable->detail, "iOS 17.5 \u00B7 Runtime not installed");

    // Runtimes in the tool's order; a deletable one and one that comes with Xcode.
    const HubRow* runtimes = find(page.rows, "group:runtimes");
    ASSERT_TRUE(runtimes);
    EXPECT_EQ(titles(*runtimes), (std::vector<std::string>{"iOS 17.5", "watchOS 10.0"}));
    const HubRow& deletable = (*runtimes->children)[0];
    EXPECT_EQ(deletable.id, std::string("runtime:") + runtimeUUID);
    // All five devices carry this runtime's identifier, so the booted and the unavailable one
    // count as users too.
    EXPECT_EQ(deletable.detail, "21F79 \u00B7 Used by 5 simulators");
    EXPECT_EQ(deletable.safety, Safety::caveat);
    EXPECT_EQ(deletable.note, "Simulators that use it can't start until it's downloaded again in Xcode.");
    EXPECT_TRUE(deletable.removal);
    EXPECT_EQ(deletable.bytes, 5'000'000'000u);
    EXPECT_FALSE(deletable.node);
    const HubRow& bundled = (*runtimes->children)[1];
    EXPECT_EQ(bundled.detail, "Used by 0 simulators");
    EXPECT_FALSE(bundled.safety);
    EXPECT_EQ(bundled.note, "It comes with Xcode and is removed with it.");
    EXPECT_FALSE(bundled.removal);
    EXPECT_FALSE(bundled.usesCommand);
    EXPECT_EQ(bundled.bytes, 0u);

    // The unavailable-simulators action comes first, then the removed project's.
    ASSERT_EQ(page.actions.size(), 2u);
    EXPECT_EQ(page.actions[0].title, "Clean Up 1 Unavailable Simulator\u2026");
    EXPECT_EQ(page.actions[0].note, "Xcode deletes these simulators and everything on them. That can't be put back.");
    // One command covers every unavailable simulator, so the action has a single removal whose
    // path is the common Devices folder rather than one device's.
    const auto& all = *std::get<HubRemoval::Tool>(page.actions[0].removals.at(0).value);
    EXPECT_EQ(all.argv, (std::vector<std::string>{"xcrun", "simctl", "delete", "unavailable"}));
    EXPECT_EQ(all.title, "Unavailable simulators");
    EXPECT_EQ(all.path, fixture.home + "/Library/Developer/CoreSimulator/Devices");
    // Just Old Phone's 300, as it is the only device marked unavailable.
    EXPECT_EQ(all.bytes, 300u);
}

TEST(XcodePage, RuntimesOnly) {
    XcodeHome fixture;
    auto simulators = fixture.simulators();
    // Clears the devices of a local copy and keeps the runtimes, so the user count in the
    // runtime's detail drops from 5 to 0.
    simulators.devices.clear();
    const auto page = fixture.builder().xcodePage(withSimulators(simulators));
    EXPECT_FALSE(find(page.rows, "group:simulators"));
    ASSERT_TRUE(find(page.rows, "group:runtimes"));
    EXPECT_EQ(page.rows[0].id, "group:runtimes");
    EXPECT_EQ((*page.rows[0].children)[0].detail, "21F79 \u00B7 Used by 0 simulators");
    // The removed project's action is still on the page, so the titles are searched instead of
    // expecting an empty list.
    for (const auto& action : page.actions) EXPECT_EQ(action.title.find("Unavailable"), std::string::npos);
}

TEST(XcodePage, DerivedDataDeviceSupportAndArchives) {
    XcodeHome fixture;
    // A default HubLive holds no simulator answer, so these rows and actions come from the scan
    // and the property lists.
    const auto page = fixture.builder().xcodePage(HubLive{});
    const HubRow* derived = find(page.rows, "group:derived-data");
    ASSERT_TRUE(derived);
    // The letters after the last hyphen of a project folder's name are left out of the title,
    // while ModuleCache.noindex has no such ending and stays whole.
    EXPECT_EQ(titles(*derived), (std::vector<std::string>{"MyApp", "Gone", "ModuleCache.noindex"}));
    const auto& myApp = (*derived->children)[0];
    // The folder that contains the project, not the .xcodeproj itself, with the home part
    // shortened to "~".
    EXPECT_EQ(myApp.detail, "~/Projects/MyApp");
    EXPECT_TRUE(myApp.dateIsUse);
    EXPECT_FALSE(myApp.goneProject);
    EXPECT_EQ(myApp.bytes, 300'000u);
    EXPECT_TRUE(myApp.removal);
    const auto& gone = (*derived->children)[1];
    EXPECT_EQ(gone.detail, "The project is no longer on this computer");
    EXPECT_TRUE(gone.goneProject);
    const auto& shared = (*derived->children)[2];
    EXPECT_EQ(shared.detail, "Shared by all projects");
    EXPECT_FALSE(shared.dateIsUse);
    EXPECT_FALSE(shared.goneProject);

    // The gone project's action, with that folder's removal.
    ASSERT_EQ(page.actions.size(), 1u);
    EXPECT_EQ(page.actions[0].title, "Move DerivedData of 1 Removed Project to Trash\u2026");
    // Compared as a whole list: the action must hold exactly the removal of the gone row, so
    // neither MyApp nor the shared cache can slip in.
    EXPECT_EQ(page.actions[0].removals, std::vector<HubRemoval>{*gone.removal});
    EXPECT_FALSE(page.actions[0].note);

    const HubRow* support = find(page.rows, "group:device-support");
    ASSERT_TRUE(support);
    // A folder name may start with a device model: "iPhone15,2 17.0 (21A329)" is split into the
    // title "iOS 17.0 (21A329)" and the detail "iPhone15,2". "16.4 (20E247)" has no model, hence
    // no detail.
    EXPECT_EQ(titles(*support), (std::vector<std::string>{"iOS 17.0 (21A329)", "iOS 16.4 (20E247)"}));
    EXPECT_EQ((*support->children)[0].detail, "iPhone15,2");
    EXPECT_FALSE((*support->children)[1].detail);
    EXPECT_FALSE((*support->children)[0].dateIsUse);

    const HubRow* archives = find(page.rows, "group:archives");
    ASSERT_TRUE(archives);
    EXPECT_EQ(titles(*archives),
              (std::vector<std::string>{"App 2.1 (40)", "App (40)", "App", "Xcode archives"}));  // the rule's title
    const auto& first = (*archives->children)[0];
    EXPECT_EQ(first.detail, "com.example.app");
    EXPECT_EQ(first.note, "Keep the archives of builds you distributed: crash reports need them.");
    // The date is the CreationDate of the property list, not the time of 1000 given to the entries
    // in the tree.
    EXPECT_EQ(first.date, support::parseISO8601("2024-05-01T12:00:00Z"));
    EXPECT_EQ((*archives->children)[2].detail, "~/" + fixture.archives + "C.xcarchive");
    // Without readable facts: the plain item row, without the note.
    EXPECT_FALSE((*archives->children)[3].note);

    // Other Xcode Data: the caches and the simulator logs, never the rules shown above.
    const HubRow* other = find(page.rows, "group:xcode-other");
    ASSERT_TRUE(other);
    EXPECT_EQ(page.rows.back().id, "group:xcode-other");
    for (const auto& row : *other->children)
        for (const char* shown :
             {"developer.simulator.devices", "developer.simulator.runtimes", "developer.xcode.derived-data",
              "developer.xcode.device-support", "developer.xcode.archives"})
            EXPECT_NE(row.ruleID, shown);
    // One row each for the 70'000 cache and the 60'000 logs. The count also guards the loop above,
    // which would pass on an empty group.
    EXPECT_EQ(other->children->size(), 2u);
}

TEST(XcodePage, ASizeModeSwitch) {
    XcodeHome fixture;
    const auto live = withSimulators(fixture.simulators());
    const auto allocated = fixture.builder(SizeMode::allocated).xcodePage(live);
    const auto freeable = fixture.builder(SizeMode::freeable).xcodePage(live);
    // Scan-based rows and simulators found in the scan change; runtimes and tool-sized devices don't.
    EXPECT_EQ(find(allocated.rows, std::string("simulator:") + udidInScan)->bytes, 500'000u);
    // The row follows the scanned node's freeable size of 1'000, while the booted device below
    // keeps the tool's 777 because it has no node to read another size from.
    EXPECT_EQ(find(freeable.rows, std::string("simulator:") + udidInScan)->bytes, 1'000u);
    EXPECT_EQ(find(freeable.rows, std::string("simulator:") + udidBooted)->bytes, 777u);
    EXPECT_EQ(find(freeable.rows, std::string("runtime:") + runtimeUUID)->bytes, 5'000'000'000u);
    // Only MyApp's 300'000 counts here. The same group is 600'000 when allocated sizes are summed.
    EXPECT_EQ(find(freeable.rows, "group:derived-data")->bytes, 300'000u);
    // Other Xcode items of size 0 in the mode appear nowhere.
    EXPECT_FALSE(find(freeable.rows, "group:xcode-other"));
}

TEST(XcodePage, ADerivedDataFolderItemGivesPartsOfIt) {
    // A catalog whose DerivedData rule names the folder itself: each project folder is a part.
    support::testing::TempFolder folder{"pardle-dd"};
    const std::string home = folder.path();
    // The rule has to keep the shipped id, as that is how the builder recognises DerivedData
    // items. Only its path differs, naming the folder instead of what is inside it.
    auto rule = makeRule("developer.xcode.derived-data", {"~/DerivedData"});
    rule.group = "xcode";
    // B is larger and so comes first, which puts A at index 1 below. Neither folder has an info
    // file, so A's title comes from its folder name with the ending dropped.
    node_model::DiskScan scan{
        buildTree(home, {file("DerivedData/A-abcdefghijklmnopqrstuvwxyzab/x", 10, 1), file("DerivedData/B/x", 20, 1)}),
        {}};
    rules::RuleMatcher matcher(makeCatalog({rule}), rules::PathContext("/", home), rules::Denylist::builtIn(),
                               support::Date{});
    auto doc = std::make_shared<const ScanDocument>(ScanDocument::make(std::move(scan), matcher, 1, support::Date{}));
    const HubBuilder builder{doc, rules::PathContext("/", home), SizeMode::allocated};
    const auto groups = builder.derivedDataGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(titles(groups[0]), (std::vector<std::string>{"B", "A"}));
    // A part points to the item it belongs to and to its own node. Here the whole DerivedData
    // folder is item 0, and the node must be A's folder, so that removing the row doesn't take B
    // along.
    const auto& part = std::get<cleanup::CleanupPart>((*groups[0].children)[1].removal->value);
    EXPECT_EQ(part.itemIndex, 0);
    EXPECT_EQ(part.title, "A");
    EXPECT_EQ(part.node, *doc->scan.tree.nodeAtPath(home + "/DerivedData/A-abcdefghijklmnopqrstuvwxyzab"));
}

TEST(XcodePage, OfferedOnlyWhereTheScanFindsXcodeItems) {
    const auto& offered = pageDataConditions().at(SidebarItem::xcode);
    testing::ModelFixture fixture;
    auto model = fixture.model();
    XcodeHome xcode;
    // The same model gets two documents in turn, so the condition has to follow the one installed
    // last: true with Xcode's data, then false.
    testing::ModelFixture::install(*model, xcode.document);
    EXPECT_TRUE(offered(*model));
    testing::ModelFixture::install(*model, testing::homeDocument(2));  // shaped like this computer's home
    EXPECT_FALSE(offered(*model));
}

}  // namespace
}  // namespace app::xcode_page_tests
