#pragma once
// The desktop's notifications: the session's notification server ("org.freedesktop.Notifications"
// on the session bus) shows a title and a body with optional action buttons, replaces an earlier
// notification by the id the server gave it, and reports the user's action and the closing of a
// notification as signals. Tests use the fake, or a fake server on a private bus.
//
// Calls are asynchronous: each returns a future resolved on the thread that runs the Qt event loop
// (the fake resolves at once).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/Future.h"
#include "support/Result.h"

namespace platform {

struct DesktopNotification {
    std::string appName;
    std::uint32_t replacesId = 0;  ///< 0: a new notification
    std::string appIcon;           ///< a theme icon name
    std::string summary;
    std::string body;
    /// Action keys and their labels, in order ("default" with an empty label is a click on the
    /// notification itself).
    std::vector<std::pair<std::string, std::string>> actions;
    std::string desktopEntry;  ///< the "desktop-entry" hint; left out when empty
    std::uint8_t urgency = 1;  ///< 0 low, 1 normal, 2 critical
    std::int32_t expireTimeout = -1;

    friend bool operator==(const DesktopNotification&, const DesktopNotification&) = default;
};

class NotificationService {
public:
    using ActionHandler = std::function<void(std::uint32_t id, const std::string& action)>;
    using ClosedHandler = std::function<void(std::uint32_t id)>;

    virtual ~NotificationService() = default;
    /// The server's capabilities ("actions", "body", ...); none when no server owns the name or it
    /// does not answer.
    virtual support::Future<std::optional<std::vector<std::string>>> capabilities() = 0;
    /// Shows the notification; the server's id, or the server's error text.
    virtual support::Future<support::Result<std::uint32_t, std::string>> notify(
        const DesktopNotification& notification) = 0;
    /// Called on the event loop's thread for each ActionInvoked and NotificationClosed signal.
    void setHandlers(ActionHandler action, ClosedHandler closed) {
        action_ = std::move(action);
        closed_ = std::move(closed);
    }

protected:
    void actionInvoked(std::uint32_t id, const std::string& action) {
        if (action_) action_(id, action);
    }
    void closed(std::uint32_t id) {
        if (closed_) closed_(id);
    }

private:
    ActionHandler action_;
    ClosedHandler closed_;
};

/// The session bus's server; its answers and signals arrive on the Qt event loop.
std::shared_ptr<NotificationService> makeSessionNotificationService();

/// A server in memory: records what it is asked, answers at once, and sends signals when told.
class FakeNotificationService final : public NotificationService {
public:
    std::optional<std::vector<std::string>> serverCapabilities = std::vector<std::string>{"actions", "body"};
    std::optional<std::string> failure;  ///< notify fails with this text when set
    std::vector<DesktopNotification> posted;
    std::vector<std::uint32_t> ids;  ///< the id each post got

    support::Future<std::optional<std::vector<std::string>>> capabilities() override {
        return support::makeReadyFuture(serverCapabilities);
    }
    support::Future<support::Result<std::uint32_t, std::string>> notify(
        const DesktopNotification& notification) override {
        if (failure)
            return support::makeReadyFuture(support::Result<std::uint32_t, std::string>(support::unexpected(*failure)));
        posted.push_back(notification);
        const std::uint32_t id = notification.replacesId != 0 ? notification.replacesId : ++lastId_;
        ids.push_back(id);
        return support::makeReadyFuture(support::Result<std::uint32_t, std::string>(id));
    }
    void invoke(std::uint32_t id, const std::string& action) { actionInvoked(id, action); }
    void close(std::uint32_t id) { closed(id); }

private:
    std::uint32_t lastId_ = 0;
};

}  // namespace platform
