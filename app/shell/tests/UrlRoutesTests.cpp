// The application's addresses: the parts read from the raw text (exact scheme and route, the
// first "id" decoded), each route's effect on the model, the leftovers route over a reloaded
// Applications page, and "update-room" from the list.

#include <gtest/gtest.h>

#include "app/applications/ApplicationsFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanLocations.h"
#include "app/shell/UrlRoutes.h"
#include "app/testing/ScanTestHarness.h"

namespace app::testing {
namespace {

// The route ends at the first slash, question mark or hash, and a user name and port around it are
// dropped: user@leftovers:80?id=a gives leftovers with the id a. The route itself is neither
// decoded nor lower-cased, so what%2Dchanged stays as written.
TEST(AppAddress, IsReadFromTheRawText) {
    const std::optional<std::string> id = "org.example.Pardle";
    struct Case {
        const char* url;
        // With an identifier the scheme must equal it, capitals included. Without one, only an
        // address that has no scheme is accepted: //what-changed is read with nullopt and refused
        // with an identifier.
        std::optional<std::string> identifier;
        // Nullopt means the address is refused as a whole, which differs from an accepted address
        // without an id. The id has two empty forms as well: "?id=" gives an empty string, "?id"
        // gives none.
        std::optional<AppAddress> address;
    };
    const Case cases[] = {
        {"org.example.Pardle://what-changed", id, AppAddress{"what-changed", std::nullopt}},
        {"org.example.Pardle://what-changed?x=1#top", id, AppAddress{"what-changed", std::nullopt}},
        {"org.example.Pardle://What-Changed", id, AppAddress{"What-Changed", std::nullopt}},
        {"org.example.Pardle://what-changed/more/path", id, AppAddress{"what-changed", std::nullopt}},
        {"org.example.Pardle://user@leftovers:80?id=a", id, AppAddress{"leftovers", "a"}},
        {"org.example.Pardle://what%2Dchanged", id, AppAddress{"what%2Dchanged", std::nullopt}},
        {"ORG.example.Pardle://what-changed", id, std::nullopt},
        {"other://what-changed", id, std::nullopt},
        {"org.example.Pardle:what-changed", id, std::nullopt},
        {"org.example.Pardle://", id, std::nullopt},
        {"org.example.Pardle://?id=a", id, std::nullopt},
        {"//what-changed", id, std::nullopt},
        {"//what-changed", std::nullopt, AppAddress{"what-changed", std::nullopt}},
        {"org.example.Pardle://what-changed", std::nullopt, std::nullopt},
        // An identifier with capitals (an address library would lower-case the scheme).
        {"Org.Example.PARDLE://leftovers?id=x", std::optional<std::string>("Org.Example.PARDLE"),
         AppAddress{"leftovers", "x"}},
        // The first "id" counts; names and values are percent-decoded; a malformed escape gives none.
        {"org.example.Pardle://leftovers?id=first&id=second", id, AppAddress{"leftovers", "first"}},
        {"org.example.Pardle://leftovers?name=x&%69d=com%2Eexample%20App", id,
         AppAddress{"leftovers", "com.example App"}},
        {"org.example.Pardle://leftovers?id=a%G1", id, AppAddress{"leftovers", std::nullopt}},
        {"org.example.Pardle://leftovers?id=a%4", id, AppAddress{"leftovers", std::nullopt}},
        {"org.example.Pardle://leftovers?id", id, AppAddress{"leftovers", std::nullopt}},
        {"org.example.Pardle://leftovers?id=", id, AppAddress{"leftovers", ""}},
        {"org.example.Pardle://leftovers?ID=a", id, AppAddress{"leftovers", std::nullopt}},
        {"org.example.Pardle://leftovers#?id=a", id, AppAddress{"leftovers", std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseAppAddress(c.url, c.identifier), c.address) << c.url;
}

// A model whose loading and reviewing of applications are replaced by counters and a scripted
// result. The replaced functions capture this, so the harness must outlive the model; the tests
// declare it first for that reason.
struct RoutesHarness {
    ScanHarness scan;
    int loads = 0;
    std::vector<std::string> reviews;
    // The two identifiers differ only in case, so a search that ignores case matches both and the
    // order decides which one is selected.
    std::vector<uninstaller::RemovedApp> removed{{"com.Example.App", "App", std::nullopt, std::nullopt, {}},
                                                 {"com.example.app", "Other", std::nullopt, std::nullopt, {}}};

    std::unique_ptr<AppModel> model() {
        auto environment = scan.environment();
        // The executor is copied into the capture because the environment itself is moved into the
        // model below.
        environment.applications.loadApplications = [this, main = environment.mainExecutor](
                                                        ApplicationsFeature& applications, bool force,
                                                        std::function<void()> done) {
            // The route has to force the load, since a page that is already loaded might otherwise
            // keep its old list.
            EXPECT_TRUE(force);
            // Counted at the call and not when the load ends, so a test can see that a load has
            // begun before it pumps.
            ++loads;
            // The load ends later, on the main thread, with the page read again.
            main->post([&applications, this, done = std::move(done)] {
                // The new list goes in before done is called, so whatever runs on completion looks
                // the identifier up in the fresh list and not in the stale one.
                applications.mutateApplicationsPage([this](ApplicationsPage& page) { page.removed = removed; });
                done();
            });
        };
        // Records the identifier instead of starting a review, which shows both that one was asked
        // for and under which spelling.
        environment.applications.beginLeftoverReview = [this](ApplicationsFeature&, const std::string& id) {
            reviews.push_back(id);
        };
        return std::make_unique<AppModel>(scan.store(), scan.defaults(), std::nullopt, std::move(environment));
    }
};

// Each case starts on Large Files, a page that none of these routes leads to, so an ignored
// address shows as an unchanged section. What-Changed is read as an address but names no route,
// because the comparison is exact.
TEST(HandleOpenURL, EachRouteActsAndEverythingElseIsIgnored) {
    struct Case {
        const char* url;
        std::optional<SidebarItem> section;
    };
    const Case cases[] = {
        {"org.example.Pardle://what-changed?any=query", SidebarItem::whatChanged},
        {"org.example.Pardle://system-monitor", SidebarItem::systemMonitor},
        {"org.example.Pardle://What-Changed", SidebarItem::largeFiles},
        {"org.example.Pardle://nowhere", SidebarItem::largeFiles},
        {"other://what-changed", SidebarItem::largeFiles},
        {"org.example.Pardle:what-changed", SidebarItem::largeFiles},
    };
    for (const auto& c : cases) {
        RoutesHarness harness;
        auto model = harness.model();
        model->setSection(SidebarItem::largeFiles);
        handleOpenURL(*model, c.url);
        EXPECT_EQ(model->section(), c.section) << c.url;
        // Runs the work posted to the main thread before the count is checked, so that a load
        // started late would be caught too.
        harness.scan.pump();
        EXPECT_EQ(harness.loads, 0);
    }
}

// The panel agent's "Settings…": the settings window is asked for, the page stays.
TEST(HandleOpenURL, SettingsAsksForTheSettingsWindow) {
    RoutesHarness harness;
    auto model = harness.model();
    model->setSection(SidebarItem::largeFiles);
    int asked = 0;
    QObject::connect(model.get(), &AppModel::settingsRequested, [&] { ++asked; });
    handleOpenURL(*model, "org.example.Pardle://settings");
    // Checked without running the event loop: the signal has to be emitted during the call itself.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(model->section(), SidebarItem::largeFiles);
    // A route that works but is not the settings one must leave the count at 1.
    handleOpenURL(*model, "org.example.Pardle://what-changed");
    EXPECT_EQ(asked, 1);
}

TEST(HandleOpenURL, LeftoversReloadsThePageAndSelectsTheFirstCaseInsensitiveMatchUnderItsOwnID) {
    struct Case {
        const char* url;
        // The spelling from the list, not from the address. For id=com.example.app the second
        // entry is an exact match, yet com.Example.App is expected because it comes first.
        std::optional<std::string> selection;
    };
    const Case cases[] = {
        {"org.example.Pardle://leftovers?id=COM.EXAMPLE.APP", "com.Example.App"},
        {"org.example.Pardle://leftovers?id=com.example.app&id=x", "com.Example.App"},
        {"org.example.Pardle://leftovers?id=com%2Eexample%2Eapp", "com.Example.App"},
        {"org.example.Pardle://leftovers?id=com.example.gone", std::nullopt},
        {"org.example.Pardle://leftovers", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        RoutesHarness harness;
        auto model = harness.model();
        // The page is loaded already: the route loads it again all the same.
        model->applications().mutateApplicationsPage([](ApplicationsPage& page) {
            // A loaded phase with an entry that the reload replaces: a route that trusted the
            // loaded page would start no load and would search the wrong list.
            page.phase = ApplicationsPage::Phase::loaded;
            page.removed = {{"com.example.stale", "Stale", std::nullopt, std::nullopt, {}}};
        });
        handleOpenURL(*model, c.url);
        EXPECT_EQ(model->section(), SidebarItem::applications);
        EXPECT_EQ(model->applications().applicationsPage().tab, ApplicationsPage::Tab::removed);
        EXPECT_EQ(harness.loads, 1);
        // The tab is shown and the load has begun, but nothing may be selected until the new list
        // has arrived.
        EXPECT_EQ(model->applications().applicationsPage().removedSelection, std::nullopt);
        // Lets the posted load finish: the list is replaced, then the completion selects the
        // match.
        harness.scan.pump();
        EXPECT_EQ(model->applications().applicationsPage().removedSelection, c.selection);
        // A review starts exactly when there is a selection, and under the same identifier. An
        // unknown or absent id still opens the tab and reloads it, but begins no review.
        EXPECT_EQ(harness.reviews, c.selection ? std::vector<std::string>{*c.selection} : std::vector<std::string>{});
    }
}

TEST(HandleOpenURL, UpdateRoomShowsTheMapWithTheSafeToRemoveHighlightOn) {
    RoutesHarness harness;
    auto model = harness.model();
    model->setSection(SidebarItem::largeFiles);
    // Together with the Large Files page this starts the test away from the map in both respects,
    // so the route has to change the section and leave the list.
    model->mapTools().setShowsList(true);
    // The second round shows that the route sets the highlight and does not toggle it: a toggle
    // would have turned it off again, with a count of 0.
    for (int time = 0; time < 2; ++time) {
        handleOpenURL(*model, "org.example.Pardle://update-room");
        EXPECT_EQ(model->section(), SidebarItem::overview);
        EXPECT_FALSE(model->mapTools().showsList());
        EXPECT_EQ(model->mapTools().state().active.count(HighlightID::safeToRemove()), 1u);
    }
}

}  // namespace
}  // namespace app::testing
