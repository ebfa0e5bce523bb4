/*
 * Puts together an AppModel whose store, defaults and support folder lie in a temporary folder.
 * Fields are read when a model or its environment is made, so a test changes them before that
 * call. FakeHelperRig builds the optional helper separately and keeps the fakes behind it, so a
 * test can still steer them once the model has taken the helper. The harness must outlive its
 * models, because the announcer they hold points back into it.
 */
#pragma once
// A model for the cleanup services' tests: manual executors and clock (runUntil waits for the
// helper's answers and the authority's dialogs), a recorded announcer, and
// optionally a privileged helper over the service manager's and the authority's fakes and the
// helper client's in-process fake helper.

#include <QSignalSpy>
#include <memory>

#include "app/shell/AppModel.h"
#include "app/testing/TestEnvironment.h"
#include "app/testing/TestKit.h"
#include "helper-client/tests/FakeHelper.h"
#include "platform/services/AdminAuthority.h"
#include "platform/services/ServiceManager.h"
#include "support/testing/TempFolder.h"

namespace app::testing {

struct FakeHelperRig {
    std::shared_ptr<platform::FakeServiceManager> manager = std::make_shared<platform::FakeServiceManager>();
    std::shared_ptr<platform::FakeAdminAuthority> authority = std::make_shared<platform::FakeAdminAuthority>();
    helper_client_testing::FakeHelper helper;

    explicit FakeHelperRig(helper_client_testing::FakeHelper::Responder responder =
                               [](const auto&) { return helper_client_testing::Response::none(); })
        : helper(std::move(responder)) {
        // Set before a test can ask for the helper, so the daemon built over this manager starts
        // from an enabled service; a test of another state sets it afterwards.
        manager->setStatus(platform::ServiceStatusCode::enabled);
    }

    PrivilegedHelper privilegedHelper() const {
        helper_client::HelperConnection::Options options;
        // The connection goes to the fake helper's own socket, so the rig must live as long as the
        // helper it handed out.
        options.socketPath = helper.socketPath();
        auto connection =
            helper_client::HelperConnection::make("org.example.Pardle", std::string("AB12CD34EF"), options);
        auto authorization = std::make_shared<helper_client::AdministratorAuthorization>(authority);
        return PrivilegedHelper{helper_client::HelperDaemon("org.example.Pardle", manager, std::string("AB12CD34EF")),
                                helper_client::HelperClient(connection, authorization)};
    }
};

struct CleanupHarness : ManualExecutors {
    support::testing::TempFolder folder{"pardle-model"};
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>(support::Date{0});
    std::vector<std::string> announcements;
    AppPlaces places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});

    // Replaces the folders derived from the process environment, so the model's support and cache
    // files stay in the temporary folder.
    CleanupHarness() { places.supportFolder = places.cacheFolder = folder.path() + "/Support"; }

    AppModelEnvironment environment() {
        AppModelEnvironment environment;
        environment.mainExecutor = main;
        environment.backgroundExecutor = background;
        environment.clock = clock;
        environment.places = places;
        environment.bundleIdentifier = "org.example.Pardle";
        environment.announce = [this](const std::string& text) { announcements.push_back(text); };
        environment.journalSource = "Pardle test";
        return environment;
    }

    // `given` replaces the whole environment: to change one seam, take environment(), alter it and
    // pass it in. The store and the defaults stay in the harness's folder either way.
    std::unique_ptr<AppModel> model(std::optional<PrivilegedHelper> helper = std::nullopt,
                                    std::optional<AppModelEnvironment> given = std::nullopt) {
        return std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Support/Scans"},
                                          *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                          std::move(helper), given ? std::move(*given) : environment());
    }
};

}  // namespace app::testing
