/*
 * Covers how crash reporting is set up from the app's bundle and what a started client then
 * receives and stores. Settings come from real property lists, written to a temporary folder and
 * read back, so the type of a value matters as well as its text. Starting and reporting work on
 * the process-wide client, so those tests install a new recording client first, while the file
 * client is driven directly.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "crash-reports/CrashReporting.h"
#include "support/testing/TempFolder.h"

namespace crash_reports {
namespace {

using support::testing::TempFolder;

// The keys go into the XML as they are, so callers pass complete elements. A further call with the
// same folder writes the same Info.plist, and the result reflects only the keys of that call.
platform::BundleInfo bundleWith(const TempFolder& folder, const std::string& keys) {
    const auto path =
        folder.write("Info.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + keys + "</dict></plist>");
    return platform::BundleInfo::read(path);
}

// The value is a whole element, so that a test can pass a number instead of a string. An empty
// value leaves the key with nothing after it.
std::string endpointKey(const std::string& value) {
    return "<key>CrashReportEndpoint</key>" + value;
}

TEST(CrashReporting, EndpointRules) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://reports.example.org/api/1", true},
        {"https://reports.example.org", true},
        {"https://user@reports.example.org:8443/x?y#z", true},
        {"https://[::1]:443/", true},
        {"http://reports.example.org/api/1", false},
        {"HTTPS://reports.example.org", false},
        {"https:///no-host", false},
        {"https:no-slashes", false},
        {"https://", false},
        {"https://exa mple.org", false},
        {"https://example.org:port", false},
        {"://example.org", false},
        {"", false},
        {"reports.example.org", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(isReportEndpoint(text), expected) << text;

    TempFolder folder;
    EXPECT_EQ(crashReportEndpoint(bundleWith(folder, endpointKey("<string>https://r.example.org/1</string>"))),
              "https://r.example.org/1");
    // An endpoint that is not a string counts as none; the number is not turned into text.
    EXPECT_EQ(crashReportEndpoint(bundleWith(folder, endpointKey("<integer>443</integer>"))), std::nullopt);
    EXPECT_EQ(crashReportEndpoint(bundleWith(folder, "")), std::nullopt);
}

TEST(CrashReporting, ReleaseNameAndCacheFolder) {
    TempFolder folder;
    EXPECT_EQ(releaseName(bundleWith(folder,
                                     "<key>CFBundleIdentifier</key><string>org.example.App</string>"
                                     "<key>CFBundleShortVersionString</key><string>1.4</string>"
                                     "<key>CFBundleVersion</key><string>57</string>")),
              "org.example.App@1.4+57");
    EXPECT_EQ(releaseName(bundleWith(folder,
                                     "<key>CFBundleIdentifier</key><string>org.example.App</string>"
                                     "<key>CFBundleVersion</key><string>57</string>")),
              "org.example.App@0+57");
    // Each part falls back by itself: the missing identifier becomes org.pardle.Pardle, and the
    // build number, an integer here and not a string, becomes 0 although its value is 57.
    EXPECT_EQ(releaseName(bundleWith(folder,
                                     "<key>CFBundleShortVersionString</key><string>1.4</string>"
                                     "<key>CFBundleVersion</key><integer>57</integer>")),
              "org.pardle.Pardle@1.4+0");
    EXPECT_EQ(releaseName(platform::BundleInfo{}), "org.pardle.Pardle@0+0");
    EXPECT_EQ(crashCacheFolder("/home/r/.cache", platform::BundleInfo{}),
              "/home/r/.cache/org.pardle.Pardle/CrashReports");
}

struct StartCase {
    std::string endpoint;
    bool quietRun;
    bool hasFixtureRoot;
    bool starts;
    std::string what;
};

TEST(CrashReporting, StartConditions) {
    // The first row is the only one that starts. Each of the others differs from it in one
    // condition, so a wrong result points at that condition.
    const std::vector<StartCase> cases = {
        {"<string>https://r.example.org/1</string>", false, false, true, "valid"},
        {"<string>http://r.example.org/1</string>", false, false, false, "http"},
        {"<string>https:///1</string>", false, false, false, "no host"},
        {"<string>https://bad host/</string>", false, false, false, "unparsable"},
        {"<integer>1</integer>", false, false, false, "a number"},
        {"", false, false, false, "no endpoint"},
        {"<string>https://r.example.org/1</string>", true, false, false, "test run"},
        {"<string>https://r.example.org/1</string>", false, true, false, "fixture root"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        // A new client for each row, so that its start count and events begin at zero.
        auto client = std::make_shared<RecordingCrashClient>();
        installCrashClient(client);
        const auto bundle = bundleWith(folder, endpointKey(c.endpoint));
        int scrubbersMade = 0;
        // The context keeps a pointer to the bundle, which therefore has to outlive it.
        CrashStartContext context{&bundle, c.quietRun, c.hasFixtureRoot, folder.path(), [&] {
                                      ++scrubbersMade;
                                      return ReportScrubber("/opt/Pardle.app", {"robin"}, {"robins-box"});
                                  }};
        EXPECT_EQ(startCrashReporting(context), c.starts) << c.what;
        EXPECT_EQ(client->isRunning(), c.starts) << c.what;
        // The scrubber is made only once the start is certain, so a refused start never calls this
        // function.
        EXPECT_EQ(scrubbersMade, c.starts ? 1 : 0) << c.what;
        // Off: errors are not reported, and nothing fails.
        reportAppError("Scan failed", "whatever");
        EXPECT_EQ(client->events().size(), c.starts ? 1u : 0u) << c.what;
        // A second start changes nothing.
        EXPECT_FALSE(startCrashReporting(context)) << c.what;
        // Still 1 after the second call, which returned false without reaching the client.
        EXPECT_EQ(client->startCount(), c.starts ? 1 : 0) << c.what;
    }
}

TEST(CrashReporting, AppErrorsAreScrubbedEvents) {
    TempFolder folder;
    auto client = std::make_shared<RecordingCrashClient>();
    installCrashClient(client);
    const auto bundle = bundleWith(folder, endpointKey("<string>https://r.example.org/1</string>"));
    ASSERT_TRUE(startCrashReporting({&bundle, false, false, folder.path(),
                                     [] { return ReportScrubber("/opt/Pardle.app", {"robin"}, {"robins-box"}); }}));
    // The path token takes in everything up to the end of this text, including " on robins-box",
    // so the expected description ends at <path> and shows no <host>.
    reportAppError("Couldn't save the scan", "Couldn't write /home/robin/.local/share/x/Scans/last.scan on robins-box");
    const auto events = client->events();
    ASSERT_EQ(events.size(), 1u);
    const auto& event = events[0];
    EXPECT_EQ(event.level, EventLevel::error);
    EXPECT_EQ(event.tags.at("operation"), "Couldn't save the scan");
    EXPECT_EQ(event.contexts.at("app error"),
              (nlohmann::json{{"operation", "Couldn't save the scan"}, {"description", "Couldn't write <path>"}}));
    ASSERT_EQ(event.exceptions.size(), 1u);
    EXPECT_EQ(event.exceptions[0].value, "Couldn't write <path>");
    EXPECT_EQ(event.eventId.size(), 32u);
}

TEST(CrashReporting, FileClientKeepsScrubbedEventsAsJson) {
    TempFolder folder;
    FileCrashClient client(CrashHandlers{});  // this test process keeps its own crash handling
    CrashEvent event;
    event.eventId = "0123456789abcdef0123456789abcdef";
    event.transaction = "saw /home/robin/secret.txt";
    client.capture(event);  // not running: nothing kept
    // Not even the folder is created by a client that has not been started.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/CrashReports"));
    // Has no names at all: "robin" disappears below because it is part of a path, which is
    // replaced as a whole.
    const ReportScrubber scrubber("/opt/Pardle.app", {}, {});
    client.start([&](CrashReportOptions& options) {
        configureCrashReportOptions(options, "https://r.example.org/1", scrubber, "r", folder.path() + "/CrashReports");
    });
    ASSERT_TRUE(client.isRunning());
    client.capture(event);
    // The event id becomes the file name, which is why its form matters further down.
    std::ifstream in(folder.path() + "/CrashReports/" + event.eventId + ".json");
    ASSERT_TRUE(in.good());
    const auto stored = nlohmann::json::parse(in);
    EXPECT_EQ(stored.dump().find("robin"), std::string::npos);
    // An event id that is not a plain name is not used as a file name.
    event.eventId = "../escape";
    client.capture(event);
    // Used as it stands, the id would give CrashReports/../escape.json, which is this path.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/escape.json"));
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() + "/CrashReports"))
        kept += entry.path().extension() == ".json";
    // Still the first event only: the one with the unusable id is dropped and not stored under
    // another name.
    EXPECT_EQ(kept, 1);
}

TEST(CrashReporting, ScrubberOfTheMachineNames) {
    const auto scrubber = scrubberFor(
        platform::MachineNames{"Robin's Laptop", "robins-laptop", "Robin Sample", "robin"}, "/opt/Pardle.app");
    // The ".local" form is added for the network name, but not for the display name before it.
    EXPECT_EQ(scrubber.hostNames(),
              (std::vector<std::string>{"Robin's Laptop", "robins-laptop", "robins-laptop.local"}));
    EXPECT_EQ(scrubber.userNames(), (std::vector<std::string>{"Robin Sample", "robin"}));
    EXPECT_EQ(scrubber.appPath(), "/opt/Pardle.app");
    const auto few = scrubberFor(platform::MachineNames{std::nullopt, "pc", std::nullopt, "al"}, "");
    EXPECT_TRUE(few.userNames().empty());  // names under three characters stay unscrubbed
    // The suffix is added before short names are dropped: "pc" has two characters and goes,
    // "pc.local" has eight and stays. Names that are none are skipped.
    EXPECT_EQ(few.hostNames(), std::vector<std::string>{"pc.local"});
}

}  // namespace
}  // namespace crash_reports
