// The software updater's model with a fake controller: whether a build updates itself, the beta
// channels, the copies of the controller's flag and date, and the setters' notices.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <fstream>

#include "app/settings/AppUpdater.h"
#include "app/settings/SettingsPanes.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

platform::BundleInfo updaterBundle(const std::string& keys) {
    static support::testing::TempFolder folder("pardle-updater-bundle");
    static int serial = 0;
    const std::string path = folder.path() + "/Info-" + std::to_string(++serial) + ".plist";
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << keys
                        << "</dict></plist>\n";
    return platform::BundleInfo::read(path);
}

std::string plistEntry(const std::string& key, const std::string& value, const char* type = "string") {
    return "<key>" + key + "</key><" + type + ">" + value + "</" + type + ">";
}

class FakeController final : public UpdaterController {
public:
    bool canCheck = true;
    std::optional<support::Date> last;
    bool automatic = false;
    int checks = 0;
    std::function<void()> changed;

    bool canCheckForUpdates() const override { return canCheck; }
    std::optional<support::Date> lastCheck() const override { return last; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override { automatic = on; }
    void checkForUpdates() override { ++checks; }
    std::shared_ptr<void> observe(std::function<void()> callback) override {
        changed = std::move(callback);
        return std::make_shared<int>(0);
    }
};

struct UpdaterRig {
    support::testing::TempFolder folder{"pardle-updater"};
    platform::UserDefaults defaults = *platform::UserDefaults::suite("org.example.Pardle", folder.path());
};

TEST(AppUpdater, TheFeedDecidesWhetherTheBuildUpdatesItself) {
    // The base64 of a key's 32 bytes.
    const std::string usableKey = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
    const std::string key = plistEntry("UpdatePublicKey", usableKey);
    struct Case {
        std::string keys;
        bool tests, fixture, configured;
    };
    const Case cases[] = {
        {key + plistEntry("UpdateFeedURL", "https://updates.example.org/feed.xml"), false, false, true},
        {key + plistEntry("UpdateFeedURL", "https://updates.example.org/feed.xml"), true, false, false},
        {key + plistEntry("UpdateFeedURL", "https://updates.example.org/feed.xml"), false, true, false},
        {key + plistEntry("UpdateFeedURL", "http://updates.example.org/feed.xml"), false, false, false},
        {key + plistEntry("UpdateFeedURL", "HTTPS://updates.example.org/feed.xml"), false, false, false},
        {key + plistEntry("UpdateFeedURL", "ftp://updates.example.org/feed.xml"), false, false, false},
        {key + plistEntry("UpdateFeedURL", "https:///feed.xml"), false, false, false},
        {key + plistEntry("UpdateFeedURL", "updates.example.org/feed.xml"), false, false, false},
        {key + plistEntry("UpdateFeedURL", "1", "integer"), false, false, false},
        {key, false, false, false},
        {plistEntry("UpdatePublicKey", "") + plistEntry("UpdateFeedURL", "https://updates.example.org/f"), false, false,
         false},
        {plistEntry("UpdatePublicKey", "1", "integer") + plistEntry("UpdateFeedURL", "https://u.example.org/f"), false,
         false, false},
        // A key that can't be used is no key: text that isn't base64, or not 32 bytes.
        {plistEntry("UpdatePublicKey", "c2lnbmluZyBrZXk=") + plistEntry("UpdateFeedURL", "https://u.example.org/f"),
         false, false, false},
        {plistEntry("UpdatePublicKey", "not a key") + plistEntry("UpdateFeedURL", "https://u.example.org/f"), false,
         false, false},
        {plistEntry("UpdatePublicKey", usableKey.substr(4)) + plistEntry("UpdateFeedURL", "https://u.example.org/f"),
         false, false, false},
        {plistEntry("UpdatePublicKey", "\n  " + usableKey + "\n") +
             plistEntry("UpdateFeedURL", "https://u.example.org/f"),
         false, false, true},
        {plistEntry("UpdateFeedURL", "https://updates.example.org/feed.xml"), false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(updateFeedIsConfigured(updaterBundle(c.keys), c.tests, c.fixture), c.configured) << c.keys;
    EXPECT_EQ(updateSigningKey(updaterBundle(key)),
              std::string("\xd7\x5a\x98\x01\x82\xb1\x0a\xb7\xd5\x4b\xfe\xd3\xc9\x64\x07\x3a\x0e\xe1\x72\xf3\xda\xa6"
                          "\x23\x25\xaf\x02\x1a\x68\xf7\x07\x51\x1a",
                          32));

    EXPECT_TRUE(isBetaBuild(updaterBundle(plistEntry("UpdateChannel", "beta"))));
    for (const auto& keys : {plistEntry("UpdateChannel", "Beta"), plistEntry("UpdateChannel", "stable"),
                             plistEntry("UpdateChannel", "1", "integer"), std::string()})
        EXPECT_FALSE(isBetaBuild(updaterBundle(keys))) << keys;
}

TEST(AppUpdater, BetaChannelsFollowTheStoredChoiceElseTheBuild) {
    struct Case {
        bool betaBuild;
        std::optional<platform::PlistValue> stored;
        bool receives;
    };
    const Case cases[] = {
        {true, std::nullopt, true},                             // a beta build with nothing stored
        {true, platform::PlistValue{false}, false},             // a beta build whose user turned betas off
        {false, platform::PlistValue{true}, true},              // a release build with betas on
        {false, std::nullopt, false},                           // a release build
        {true, platform::PlistValue{std::string("no")}, true},  // not a Boolean: absent
        {false, platform::PlistValue{std::int64_t{1}}, false},
    };
    for (const auto& c : cases) {
        UpdaterRig rig;
        if (c.stored) {
            ASSERT_TRUE(rig.defaults.set("BetaUpdates", *c.stored));
        }
        const UpdateChannels channels(rig.defaults, c.betaBuild);
        EXPECT_EQ(channels.receivesBetas(), c.receives);
        EXPECT_EQ(channels.allowedChannels(), c.receives ? std::set<std::string>{"beta"} : std::set<std::string>{});
        AppUpdater updater(rig.defaults, c.betaBuild, false, {});
        EXPECT_EQ(updater.receivesBetas(), c.receives);
    }
}

TEST(AppUpdater, WithoutAControllerNothingCanBeCheckedAndTheChoiceStillStores) {
    UpdaterRig rig;
    int made = 0;
    AppUpdater updater(rig.defaults, false, false, [&](const UpdateChannels&) {
        ++made;
        return std::make_unique<FakeController>();
    });
    EXPECT_EQ(made, 0);  // the guard failed: no controller is ever made
    EXPECT_FALSE(updater.hasController());
    EXPECT_FALSE(updater.canCheckForUpdates());
    EXPECT_EQ(updater.lastCheck(), std::nullopt);
    EXPECT_EQ(AppUpdater::lastCheckText(updater.lastCheck()), "Never");
    QSignalSpy canCheck(&updater, &AppUpdater::canCheckForUpdatesChanged);
    updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());  // changes nothing, still reads false
    EXPECT_EQ(canCheck.count(), 1);                         // but its readers are told
    updater.checkForUpdates();                              // nothing to ask

    QSignalSpy betas(&updater, &AppUpdater::receivesBetasChanged);
    updater.setReceivesBetas(true);
    EXPECT_EQ(betas.count(), 1);
    EXPECT_EQ(rig.defaults.boolValue("BetaUpdates"), true);
    EXPECT_EQ(updater.channels().allowedChannels(), std::set<std::string>{"beta"});  // the next check
    // The value it already has: written again, nobody told.
    ASSERT_TRUE(rig.defaults.setBool("BetaUpdates", false));
    updater.setReceivesBetas(true);
    EXPECT_EQ(betas.count(), 1);
    EXPECT_EQ(rig.defaults.boolValue("BetaUpdates"), true);
}

TEST(AppUpdater, TheControllersFlagAndDateAreFollowed) {
    UpdaterRig rig;
    FakeController* fake = nullptr;
    AppUpdater updater(rig.defaults, true, true, [&](const UpdateChannels& channels) {
        EXPECT_EQ(channels.allowedChannels(), std::set<std::string>{"beta"});
        auto controller = std::make_unique<FakeController>();
        fake = controller.get();
        return controller;
    });
    ASSERT_NE(fake, nullptr);
    EXPECT_TRUE(updater.hasController());
    // The initial values, at once: an updater that never looked reads "Never".
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_EQ(AppUpdater::lastCheckText(updater.lastCheck()), "Never");

    QSignalSpy canCheck(&updater, &AppUpdater::canCheckForUpdatesChanged);
    QSignalSpy lastCheck(&updater, &AppUpdater::lastCheckChanged);
    fake->canCheck = false;
    fake->changed();
    EXPECT_FALSE(updater.canCheckForUpdates());
    EXPECT_EQ(canCheck.count(), 1);
    EXPECT_EQ(lastCheck.count(), 0);
    fake->changed();  // nothing new: nobody told
    EXPECT_EQ(canCheck.count(), 1);
    fake->last = support::Date::fromUnix(1.8e9);
    fake->changed();
    EXPECT_EQ(updater.lastCheck(), fake->last);
    EXPECT_EQ(lastCheck.count(), 1);
    EXPECT_NE(AppUpdater::lastCheckText(updater.lastCheck()), "Never");
    fake->changed();
    EXPECT_EQ(lastCheck.count(), 1);

    updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(fake->automatic);
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
    EXPECT_EQ(canCheck.count(), 2);
    updater.checkForUpdates();
    EXPECT_EQ(fake->checks, 1);
}

TEST(AppUpdater, TheSettingsSectionReadsTheUpdaterAsItIs) {
    UpdaterRig rig;
    // No updater, or one without a feed: where the updates come from, and nothing to switch.
    for (const AppUpdater* none : {static_cast<const AppUpdater*>(nullptr)}) {
        const auto section = UpdatesSection::make(none, "Pardle", "");
        EXPECT_FALSE(section.checks);
        EXPECT_EQ(section.text, "Pardle gets its updates from the package manager that installed it.");
        EXPECT_FALSE(section.footer);
    }
    AppUpdater without(rig.defaults, false, false, {});
    EXPECT_FALSE(UpdatesSection::make(&without, "Pardle", "").checks);

    FakeController* fake = nullptr;
    AppUpdater updater(rig.defaults, false, true, [&](const UpdateChannels&) {
        auto made = std::make_unique<FakeController>();
        fake = made.get();
        return made;
    });
    auto section = UpdatesSection::make(&updater, "Pardle", "updates.example.org");
    EXPECT_TRUE(section.checks);
    EXPECT_FALSE(section.automatic);
    EXPECT_FALSE(section.betas);
    EXPECT_EQ(section.lastChecked, "Never");
    EXPECT_TRUE(section.canCheck);
    EXPECT_EQ(section.footer,
              "Checking asks updates.example.org for the list of versions and sends nothing about your files. Pardle "
              "never installs an update itself: the package manager that installed it does.");
    // Every value follows the updater: nothing is written into the section once for all.
    updater.setAutomaticallyChecksForUpdates(true);
    updater.setReceivesBetas(true);
    fake->canCheck = false;
    fake->last = support::Date::fromUnix(1.8e9);
    fake->changed();
    section = UpdatesSection::make(&updater, "Pardle", "updates.example.org");
    EXPECT_TRUE(section.automatic);
    EXPECT_TRUE(section.betas);
    EXPECT_FALSE(section.canCheck);
    EXPECT_EQ(section.lastChecked, AppUpdater::lastCheckText(fake->last));
}

}  // namespace
}  // namespace app
