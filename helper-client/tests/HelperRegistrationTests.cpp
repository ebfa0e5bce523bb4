/*
 * Checks how HelperDaemon turns the service manager's raw numbers into its own statuses and how it
 * forwards actions. A FakeServiceManager stands in for the system, holding the results to return
 * and recording the names and calls it receives. The tests show that a missing team stops status
 * queries but not registration requests.
 */
#include <gtest/gtest.h>

#include "helper-client/HelperDaemon.h"

namespace {

using helper_client::HelperDaemon;
using DaemonStatus = HelperDaemon::Status;

TEST(HelperRegistrationStatus, RawStatusesMapAndNoTeamIsUnavailableWithoutAsking) {
    struct Case {
        std::int64_t raw;
        DaemonStatus status;
    };
    // Both 0 and 3 mean not registered to the application. Numbers outside the known range, such
    // as 99 and -1, must fall back to unavailable.
    const Case cases[] = {{0, DaemonStatus::notRegistered},      {1, DaemonStatus::enabled},
                          {2, DaemonStatus::waitingForApproval}, {3, DaemonStatus::notRegistered},
                          {4, DaemonStatus::unavailable},        {99, DaemonStatus::unavailable},
                          {-1, DaemonStatus::unavailable}};
    for (const auto& c : cases) {
        auto manager = std::make_shared<platform::FakeServiceManager>();
        manager->setStatus(c.raw);
        HelperDaemon daemon("com.example.pardle", manager, std::string("AB12CD34EF"));
        EXPECT_EQ(daemon.status(), c.status) << c.raw;
        EXPECT_EQ(manager->names(), std::vector<std::string>{"com.example.pardle.helper.plist"});

        HelperDaemon unsigned_("com.example.pardle", manager, std::nullopt);
        EXPECT_EQ(unsigned_.status(), DaemonStatus::unavailable);
        // Both daemons share one manager, so a count of 1 belongs to the first; the one without a
        // team answered by itself.
        EXPECT_EQ(manager->statusCount(), 1);
    }
}

TEST(HelperRegistrationActions, ErrorsPassThroughAndRequestsGoOutEvenWithoutATeam) {
    auto manager = std::make_shared<platform::FakeServiceManager>();
    HelperDaemon daemon("com.example.pardle", manager, std::nullopt);
    EXPECT_TRUE(daemon.registerDaemon());
    EXPECT_TRUE(daemon.unregister().get());
    const platform::ServiceError error{"register", 126, "Request dismissed"};
    // The results are replaced only after one success of each action, so the same daemon is seen
    // to pass on both outcomes without keeping the earlier one.
    manager->setRegisterResult(support::unexpected(error));
    manager->setUnregisterResult(support::unexpected(platform::ServiceError{"unregister", 1, "no"}));
    auto registered = daemon.registerDaemon();
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error(), error);
    auto unregistered = daemon.unregister().get();
    ASSERT_FALSE(unregistered);
    EXPECT_EQ(unregistered.error().message, "no");
    daemon.openSystemSettingsLoginItems();
    EXPECT_EQ(manager->openSettingsCount(), 1);
    // Two registrations and two unregistrations make four names; opening the settings adds none.
    EXPECT_EQ(manager->names().size(), 4u);
    EXPECT_EQ(helper_client::toString(DaemonStatus::waitingForApproval), "waitingForApproval");
}

}  // namespace
