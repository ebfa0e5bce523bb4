/*
 * Checks how the JSON printed by xcrun simctl becomes devices and runtimes, how delete commands
 * are built from them, and how the query that runs the tool handles failures. The parser tests
 * pass documents as text. The query tests use FakeXcrun, a shell script that ToolQuery runs as
 * xcrun and that records its calls, so their order can be compared. The two lists are not equal in
 * weight: an unreadable device list fails the query before runtimes are asked for, while a bad
 * runtime list only leaves the runtimes empty. A delete action is optional, and its absence means
 * that the item is not offered for deletion.
 */
#include <gtest/gtest.h>

#include "dev-data/Simulators.h"
#include "support/testing/TempFolder.h"

namespace dev_data {
namespace {

using Failure = ToolQuery::Failure;
using support::testing::TempFolder;

// Both have the grouped form that the delete actions ask for. This one sorts before uuid2, which
// the order expected in the Devices test relies on.
const std::string uuid1 = "11111111-2222-3333-4444-555555555555";
const std::string uuid2 = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";

TEST(SimulatorParser, RuntimeNamesAndPlatforms) {
    struct Case {
        std::string identifier;
        std::string name;
    };
    // The text after the last dot is split at its dashes: the first piece is the platform, the
    // others are joined with dots as the version, and xrOS is shown as visionOS. Empty pieces are
    // dropped, so -iOS--18- gives iOS 18. If no piece is left, as with --, the text is returned
    // unchanged.
    const Case names[] = {
        {"com.apple.CoreSimulator.SimRuntime.iOS-17-5", "iOS 17.5"},
        {"com.apple.CoreSimulator.SimRuntime.xrOS-1-0", "visionOS 1.0"},
        {"com.apple.CoreSimulator.SimRuntime.watchOS-10-0", "watchOS 10.0"},
        {"iOS", "iOS"},
        {"a..b.--", "--"},
        {"x.-iOS--18-", "iOS 18"},
        {"", ""},
    };
    for (const auto& c : names) EXPECT_EQ(SimulatorParser::runtimeName(c.identifier), c.name) << c.identifier;

    // A known platform identifier wins over the runtime identifier, so the second case gives tvOS
    // although the runtime says iOS. An unknown or absent one falls back to the platform named in
    // the runtime identifier, without its version. With neither, the general word Simulator is
    // used.
    EXPECT_EQ(SimulatorParser::platform("com.apple.platform.xrsimulator", std::nullopt), "visionOS");
    EXPECT_EQ(SimulatorParser::platform("com.apple.platform.appletvsimulator", "x.iOS-1"), "tvOS");
    EXPECT_EQ(SimulatorParser::platform(std::nullopt, std::nullopt), "Simulator");
    EXPECT_EQ(SimulatorParser::platform("com.example.other", "com.apple.CoreSimulator.SimRuntime.iOS-18-0"), "iOS");
    EXPECT_EQ(SimulatorParser::platform(std::nullopt, "-"), "-");
}

TEST(SimulatorParser, Dates) {
    // A date needs a time in whole seconds and a zone. An offset is converted, so 12:20:30 at
    // +02:00 equals 10:20:30Z. A fraction, a day alone, a number and a null pointer each give no
    // date.
    nlohmann::json ok = "2024-05-01T10:20:30Z", offset = "2024-05-01T12:20:30+02:00",
                   fraction = "2024-05-01T10:20:30.5Z", dayOnly = "2024-05-01", number = 5;
    EXPECT_EQ(SimulatorParser::date(&ok), support::parseISO8601("2024-05-01T10:20:30Z"));
    EXPECT_EQ(SimulatorParser::date(&offset), support::parseISO8601("2024-05-01T10:20:30Z"));
    EXPECT_EQ(SimulatorParser::date(&fraction), std::nullopt);
    EXPECT_EQ(SimulatorParser::date(&dayOnly), std::nullopt);
    EXPECT_EQ(SimulatorParser::date(&number), std::nullopt);
    EXPECT_EQ(SimulatorParser::date(nullptr), std::nullopt);
}

TEST(SimulatorParser, Devices) {
    // Three of the five devices remain, because an entry without a name or without a udid is
    // dropped while its neighbours are kept. uuid2 is written before uuid1, so the expected order
    // by udid cannot come from the document. The runtime with an empty list adds nothing.
    const std::string document = R"({"devices":{
      "com.apple.CoreSimulator.SimRuntime.iOS-17-5":[
        {"udid":")" + uuid2 + R"(","name":"iPhone 15","state":"Booted","isAvailable":true,
         "lastUsedAt":null,"lastBootedAt":"2024-05-01T10:20:30Z","dataPath":"/d/B/data","dataPathSize":1234},
        {"udid":")" + uuid1 + R"(","name":"iPhone 15","lastBootedAt":"2024-05-01T10:20:30Z"},
        {"udid":"no-name"},
        {"name":"no udid"}],
      "com.apple.CoreSimulator.SimRuntime.iOS-16-4":[
        {"udid":"z","name":"Old","isAvailable":false,"availabilityError":"runtime gone","dataPathSize":"12"}],
      "com.apple.CoreSimulator.SimRuntime.tvOS-17-0":[]}})";
    auto devices = SimulatorParser::devices(document);
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 3u);
    const auto& old = (*devices)[0];
    EXPECT_EQ(old.name, "Old");
    EXPECT_EQ(old.runtimeName, "iOS 16.4");
    EXPECT_FALSE(old.isAvailable);
    EXPECT_EQ(old.availabilityError, "runtime gone");
    EXPECT_EQ(old.dataSize, std::nullopt) << "a text is not a byte count";
    // A missing state becomes an empty text; the device is kept.
    EXPECT_EQ(old.state, "");

    // Same runtime and name: by udid.
    const auto& first = (*devices)[1];
    const auto& booted = (*devices)[2];
    EXPECT_EQ(first.udid, uuid1);
    // The key isAvailable is missing from this entry, and a device counts as available unless the
    // document says otherwise.
    EXPECT_TRUE(first.isAvailable);
    // Both iPhones have the same lastBootedAt, so their different results come from lastUsedAt
    // alone: the key is missing here and null in the other.
    EXPECT_EQ(first.lastUsed, support::parseISO8601("2024-05-01T10:20:30Z")) << "without lastUsedAt: lastBootedAt";
    EXPECT_EQ(booted.udid, uuid2);
    EXPECT_TRUE(booted.isBooted());
    EXPECT_EQ(booted.lastUsed, std::nullopt) << "a null lastUsedAt is not replaced";
    EXPECT_EQ(booted.runtimeIdentifier, "com.apple.CoreSimulator.SimRuntime.iOS-17-5");
    // The folder is the parent of dataPath, so /d/B/data gives /d/B.
    EXPECT_EQ(booted.folder(), "/d/B");
    EXPECT_EQ(booted.dataSize, 1234u);
}

TEST(SimulatorParser, DocumentsOfTheWrongShape) {
    struct Case {
        std::string document;
        SimulatorParser::Error::Kind kind;
    };
    // A bare number counts as notJSON just like broken text, while an array or object of the wrong
    // shape is malformed. The malformed cases go down level by level: no devices key, devices that
    // are not an object, a runtime's value that is not a list, and a list entry that is not an
    // object. Unlike a device that merely lacks a name, such an entry fails the whole document.
    const Case cases[] = {
        {"not json", SimulatorParser::Error::Kind::notJSON},
        {"3", SimulatorParser::Error::Kind::notJSON},
        {"[]", SimulatorParser::Error::Kind::malformed},
        {"{}", SimulatorParser::Error::Kind::malformed},
        {R"({"devices":[]})", SimulatorParser::Error::Kind::malformed},
        {R"({"devices":{"r":{}}})", SimulatorParser::Error::Kind::malformed},
        {R"({"devices":{"r":[1]}})", SimulatorParser::Error::Kind::malformed},
    };
    for (const auto& c : cases) {
        auto devices = SimulatorParser::devices(c.document);
        ASSERT_FALSE(devices) << c.document;
        EXPECT_EQ(devices.error().kind, c.kind) << c.document;
    }
    // The runtimes must be an object whose values are objects too.
    EXPECT_FALSE(SimulatorParser::runtimes(R"({"a":1})"));
    EXPECT_FALSE(SimulatorParser::runtimes("[]"));
}

TEST(SimulatorParser, Runtimes) {
    // An entry without its own identifier takes its key, as K2 and K3 do, while K1 has a udid of
    // its own. K1 and K2 name no platform, so theirs comes from the runtime identifier.
    const std::string document = R"({
      "K1":{"identifier":")" + uuid1 +
                                 R"(","runtimeIdentifier":"com.apple.CoreSimulator.SimRuntime.iOS-9-3",
            "version":"9.3","deletable":true,"sizeBytes":7000000000,"build":"13E233","path":"/img","state":"Ready"},
      "K2":{"runtimeIdentifier":"com.apple.CoreSimulator.SimRuntime.iOS-10-0","version":"10.0","deletable":1},
      "K3":{"platformIdentifier":"com.apple.platform.iphonesimulator","version":5},
      "K4":{"platformIdentifier":"com.apple.platform.xrsimulator","version":"1.0","lastUsedAt":"2024-01-02T03:04:05Z"}})";
    auto runtimes = SimulatorParser::runtimes(document);
    ASSERT_TRUE(runtimes);
    ASSERT_EQ(runtimes->size(), 4u);
    // iOS: version "" first, then "10.0" before "9.3" (text order); then visionOS.
    EXPECT_EQ((*runtimes)[0].identifier, "K3");
    // The version in K3 is a number, not a text, and so counts as empty. That puts it first among
    // the iOS runtimes.
    EXPECT_EQ((*runtimes)[0].version, "");
    EXPECT_EQ((*runtimes)[1].identifier, "K2");
    EXPECT_FALSE((*runtimes)[1].isDeletable) << "only a JSON boolean counts";
    EXPECT_EQ((*runtimes)[2].identifier, uuid1);
    // More than 32 bits can hold, so a narrower type anywhere on the way would show here.
    EXPECT_EQ((*runtimes)[2].bytes, 7000000000u);
    EXPECT_EQ((*runtimes)[2].title(), "iOS 9.3");
    EXPECT_EQ((*runtimes)[3].platform, "visionOS");
    EXPECT_EQ((*runtimes)[3].lastUsed, support::parseISO8601("2024-01-02T03:04:05Z"));
}

TEST(Simulators, DeleteActions) {
    SimulatorDevice device;
    device.udid = uuid1;
    device.name = "iPhone 15";
    device.runtimeName = "iOS 17.5";
    device.dataPath = "/d/X/data";
    device.dataSize = 42;

    auto action = device.deleteAction(std::nullopt);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->argv, (std::vector<std::string>{"xcrun", "simctl", "delete", uuid1}));
    EXPECT_EQ(action->ruleID, "developer.simulator.devices");
    EXPECT_EQ(action->title, "iPhone 15 (iOS 17.5)");
    EXPECT_EQ(action->path, "/d/X");
    EXPECT_EQ(action->measurePath, "/d/X");
    EXPECT_EQ(action->bytes, 42u);
    EXPECT_EQ(action->safety, rules::Rule::Safety::caveat);
    // A size that is passed in replaces the device's own 42 bytes; without one, as above, the 42
    // is used.
    EXPECT_EQ(device.deleteAction(7)->bytes, 7u);

    // Each variant changes one field of a device that can be deleted, so a refusal can be traced
    // to that field: a booted device, no data path, a udid without dashes, and a udid that would
    // reach simctl as an option.
    auto booted = device;
    booted.state = "Booted";
    auto noPath = device;
    noPath.dataPath.reset();
    auto shortId = device;
    shortId.udid = "1111111122223333444455555555555";
    auto injected = device;
    injected.udid = "--all";
    for (const auto& refused : {booted, noPath, shortId, injected}) EXPECT_FALSE(refused.deleteAction(std::nullopt));

    SimulatorRuntime runtime;
    runtime.identifier = uuid2;
    runtime.platform = "iOS";
    runtime.version = "17.5";
    EXPECT_FALSE(runtime.deleteAction()) << "not deletable";
    runtime.isDeletable = true;
    auto plain = runtime.deleteAction();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->argv, (std::vector<std::string>{"xcrun", "simctl", "runtime", "delete", uuid2}));
    EXPECT_EQ(plain->ruleID, "developer.simulator.runtimes");
    EXPECT_EQ(plain->title, "iOS 17.5");
    // With neither a mount path nor an image path, the action names this general folder and leaves
    // measurePath empty. The unknown size is reported as 0.
    EXPECT_EQ(plain->path, "/Library/Developer/CoreSimulator/Volumes");
    EXPECT_EQ(plain->measurePath, std::nullopt);
    EXPECT_EQ(plain->bytes, 0u);
    runtime.build = "21F79";
    runtime.imagePath = "/img.dmg";
    runtime.bytes = 9;
    auto built = runtime.deleteAction();
    EXPECT_EQ(built->title, "iOS 17.5 (21F79)");
    EXPECT_EQ(built->path, "/img.dmg");
    EXPECT_EQ(built->measurePath, "/img.dmg");
    runtime.mountPath = "/mnt";
    // The mount path takes precedence over the image path that is still set.
    EXPECT_EQ(runtime.deleteAction()->path, "/mnt");

    Simulators all{{device}, {}};
    auto size = [](const SimulatorDevice&) -> std::optional<std::uint64_t> { return 100; };
    // The only device is available, so there is no action, although the callback would supply a
    // size.
    EXPECT_FALSE(Simulators::deleteUnavailableAction(all.devices, "/p", "Unavailable simulators", size));
    auto gone = device;
    gone.isAvailable = false;
    auto goneUnmeasured = gone;
    goneUnmeasured.dataSize = 5;
    // Gives a size only to devices whose dataSize is 42. In the call below gone counts with 100
    // from here, and goneUnmeasured falls back to its own 5. The available device is left out,
    // though it would get 100 as well, so the sum is 105.
    auto sizeOfFirst = [&](const SimulatorDevice& d) -> std::optional<std::uint64_t> {
        if (d.dataSize == 42u) return 100;
        return std::nullopt;
    };
    auto unavailable = Simulators::deleteUnavailableAction({gone, device, goneUnmeasured}, "/p",
                                                           "Unavailable simulators", sizeOfFirst);
    ASSERT_TRUE(unavailable);
    // The word unavailable leaves the selection to simctl, so no udid appears among the arguments.
    EXPECT_EQ(unavailable->argv, (std::vector<std::string>{"xcrun", "simctl", "delete", "unavailable"}));
    EXPECT_EQ(unavailable->bytes, 105u);
    EXPECT_EQ(unavailable->path, "/p");
    EXPECT_EQ(unavailable->measurePath, "/p");

    Simulators counted{{device, gone}, {runtime}};
    EXPECT_EQ(counted.unavailableDevices().size(), 1u);
    // The runtime has no runtimeIdentifier yet and matches no device, even though none is set on
    // the devices either.
    EXPECT_EQ(counted.deviceCount(runtime), 0);
    runtime.runtimeIdentifier = "r";
    counted.devices[0].runtimeIdentifier = "r";
    EXPECT_EQ(counted.deviceCount(runtime), 1);
}

struct FakeXcrun {
    TempFolder folder;
    ToolQuery query;
    // Only the runtime list can be made to end with another status; the device list ends with 0.
    // The status is applied after the document has been printed, so output and failure can occur
    // together.
    explicit FakeXcrun(const std::string& devices, const std::string& runtimes, int runtimeStatus = 0) {
        folder.write("devices.json", devices);
        folder.write("runtimes.json", runtimes);
        // The call is recorded before it is answered, so an unexpected one is recorded too. Only
        // the two exact command lines get an answer; a changed argument ends in status 64. File
        // paths stand in single quotes in the script and must not contain one themselves.
        folder.writeTool("xcrun", "echo \"$*\" >> '" + folder.file("calls") +
                                      "'\n"
                                      "if [ \"$*\" = 'simctl list devices --json' ]; then cat '" +
                                      folder.file("devices.json") +
                                      "'; exit 0; fi\n"
                                      "if [ \"$*\" = 'simctl runtime list --json' ]; then cat '" +
                                      folder.file("runtimes.json") + "'; exit " + std::to_string(runtimeStatus) +
                                      "; fi\n"
                                      "exit 64");
        query.tools.folders = {folder.path()};
    }
    // One line for each call, in the order made. If the tool never ran, the file does not exist
    // and the result is an empty text.
    std::string calls() {
        std::ifstream in(folder.file("calls"));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST(SimulatorQuery, ListsDevicesThenRuntimes) {
    FakeXcrun xcrun(R"({"devices":{}})",
                    R"({"K":{"version":"17.5","platformIdentifier":"com.apple.platform.iphonesimulator"}})");
    auto result = simulators(xcrun.query);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->devices.empty());
    ASSERT_EQ(result->runtimes.size(), 1u);
    EXPECT_EQ(result->runtimes[0].title(), "iOS 17.5");
    EXPECT_EQ(xcrun.calls(), "simctl list devices --json\nsimctl runtime list --json\n");
}

TEST(SimulatorQuery, AFailedOrUnreadableRuntimeListLeavesTheDevices) {
    const std::string devices = R"({"devices":{"x.iOS-1":[{"udid":"u","name":"n"}]}})";
    // The first pair fails through its exit status, the second through its text. Neither failure
    // reaches the caller: the result looks as if no runtimes were installed.
    for (auto [runtimes, status] : {std::pair{std::string("{}"), 1}, std::pair{std::string("garbage"), 0}}) {
        FakeXcrun xcrun(devices, runtimes, status);
        auto result = simulators(xcrun.query);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->devices.size(), 1u);
        EXPECT_TRUE(result->runtimes.empty());
    }
}

TEST(SimulatorQuery, UnreadableDevicesFailWithTheStartOfTheOutput) {
    // 5000 characters, two bytes each: the failure keeps 4096 characters, not bytes.
    std::string garbage;
    for (int i = 0; i < 5000; ++i) garbage += "\xC3\xA9";
    for (const auto& document : {std::string("[1,2]"), std::string(R"({"devices":{"r":{"a":1}}})"), garbage}) {
        FakeXcrun xcrun(document, "{}");
        auto result = simulators(xcrun.query);
        ASSERT_FALSE(result);
        // 4096 characters of two bytes are 8192 bytes, so only garbage, with its 10,000 bytes, is
        // cut, and the cut falls between two characters. The short documents are expected back
        // whole.
        std::string start = document.size() > 8192 ? document.substr(0, 8192) : document;
        // The status is 0 because the tool itself ended normally; it was its output that could not
        // be used.
        EXPECT_EQ(result.error(), Failure::failed(0, start));
        EXPECT_EQ(xcrun.calls(), "simctl list devices --json\n") << "runtimes are not asked for";
    }
}

TEST(SimulatorQuery, AMissingToolIsNotInstalled) {
    TempFolder empty;
    ToolQuery query;
    // The only folder to search is empty, so the result does not depend on whether the machine has
    // xcrun.
    query.tools.folders = {empty.path()};
    auto result = simulators(query);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), Failure::notInstalled("xcrun"));
}

}  // namespace
}  // namespace dev_data
