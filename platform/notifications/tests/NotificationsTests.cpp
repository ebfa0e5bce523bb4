// The session's notification server over D-Bus, against a fake server served by this test on a
// private session bus (main() runs the program again under dbus-run-session).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>

#include "platform/notifications/DesktopNotifications.h"
#include "platform/notifications/testing/FakeNotificationServer.h"

namespace platform {
namespace {

/// Runs the event loop until the future holds a value (a safety limit, not a timing).
template <class T>
const auto& await(const support::Future<T>& future) {
    // The steady clock keeps the limit right even when the system time is changed during the test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!future.isReady() && std::chrono::steady_clock::now() < limit) {
        // The fake server lives in this same thread, so events must be processed here; simply
        // sleeping would leave the request unanswered. The bound of 10 ms lets the loop look at
        // the future and the limit again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(future.isReady());
    // The result is a reference, so a caller that passes a temporary future copies the value or
    // uses it within the same expression.
    return future.get();
}

// For effects that have no future to wait on, such as signals. It returns the condition's last
// state, so the caller can assert on a timeout.
bool serveUntil(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

// Nobody owns the name on the private bus at this point, so capabilities() resolves before it
// sends anything.
TEST(DesktopNotifications, WithoutAServerThereAreNoCapabilities) {
    auto service = makeSessionNotificationService();
    EXPECT_EQ(await(service->capabilities()), std::nullopt);
}

TEST(DesktopNotifications, NotifyReplaceAndSignals) {
    testing::FakeNotificationServer server;
    // The name must be taken before capabilities() is called, since that looks for an owner first.
    ASSERT_TRUE(server.serve());
    auto service = makeSessionNotificationService();
    EXPECT_EQ(await(service->capabilities()), (std::vector<std::string>{"actions", "body"}));

    DesktopNotification notification;
    notification.appName = "Pardle";
    notification.appIcon = "org.example.App";
    notification.summary = "Title";
    notification.body = "Body";
    notification.actions = {{"default", ""}, {"review", "Review"}};
    notification.desktopEntry = "org.example.App.agent";
    auto first = await(service->notify(notification));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, 1u);
    ASSERT_EQ(server.calls.size(), 1u);
    const auto& call = server.calls[0];
    EXPECT_EQ(call.appName, "Pardle");
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.appIcon, "org.example.App");
    EXPECT_EQ(call.summary, "Title");
    EXPECT_EQ(call.body, "Body");
    EXPECT_EQ(call.actions, (QStringList{"default", "", "review", "Review"}));
    EXPECT_EQ(call.hints.value("desktop-entry").toString(), "org.example.App.agent");
    EXPECT_EQ(call.hints.value("urgency").toInt(), 1);
    EXPECT_FALSE(call.hints.contains("sound-name"));
    EXPECT_EQ(call.timeout, -1);

    // Replacing 1 must give 1 back: the server returns a nonzero replacesId as the id instead of
    // counting on to 2.
    notification.replacesId = *first;
    EXPECT_EQ(await(service->notify(notification)).value(), 1u);
    EXPECT_EQ(server.calls.back().replacesId, 1u);

    std::vector<std::pair<std::uint32_t, std::string>> actions;
    std::vector<std::uint32_t> closed;
    // The handlers write into locals of this test, so the event loop must not run once those are
    // gone.
    service->setHandlers([&](std::uint32_t id, const std::string& action) { actions.emplace_back(id, action); },
                         [&](std::uint32_t id) { closed.push_back(id); });
    // Both signals are only sent here; the handlers run while serveUntil processes events.
    server.invoke(1, "review");
    server.close(1);
    ASSERT_TRUE(serveUntil([&] { return !actions.empty() && !closed.empty(); }));
    EXPECT_EQ(actions, (std::vector<std::pair<std::uint32_t, std::string>>{{1, "review"}}));
    EXPECT_EQ(closed, std::vector<std::uint32_t>{1});

    // The fake now answers with a D-Bus error, whose message text must come through as the
    // result's error.
    server.failsNotify = true;
    auto failed = await(service->notify(notification));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "the server broke");
    server.stop();
}

}  // namespace
}  // namespace platform

int main(int argc, char** argv) {
    // The variable marks the second run. Without it the program would start itself under a new bus
    // again and again.
    if (!std::getenv("PARDLE_NOTIFICATIONS_TEST_BUS")) {
        ::setenv("PARDLE_NOTIFICATIONS_TEST_BUS", "1", 1);
        // The "--" ends the options of dbus-run-session, so test flags in argv reach this program
        // unchanged.
        std::vector<char*> arguments = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i) arguments.push_back(argv[i]);
        // execvp finds the end of the argument list by this null pointer.
        arguments.push_back(nullptr);
        ::execvp("dbus-run-session", arguments.data());
        // Reached only when execvp failed, because on success it does not return.
        std::perror("dbus-run-session");
        return 1;
    }
    // The application object must exist before the tests run, as they process its events and use
    // Qt's D-Bus classes.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
