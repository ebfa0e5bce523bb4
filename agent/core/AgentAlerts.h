#pragma once
// The agent's alerts: desktop notifications of four kinds (low space, fast growth, an application's
// leftovers, no room for a waiting update) with their action buttons, and the user's answer turned
// into one of two callbacks. A newer alert of a kind (and, for leftovers, of the same application)
// replaces the older one while the agent runs. Without a notification server the alert is dropped
// with one log line; a server without action buttons shows none.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/notifications/DesktopNotifications.h"
#include "support/Executor.h"
#include "support/Future.h"

namespace agent {

class AgentAlerts {
public:
    enum class Kind { lowSpace, growth, leftovers, updateRoom };

    /// The user chose "Review" or clicked the alert: the kind and the alert's subject.
    std::function<void(Kind, std::optional<std::string>)> onReview;
    /// The user chose "Snooze".
    std::function<void(Kind)> onSnooze;

    /// `main` runs the callbacks and the alerts' bookkeeping (the model's thread).
    AgentAlerts(std::shared_ptr<platform::NotificationService> service, support::Executor& main,
                std::string agentIdentifier, std::string appName, std::string appIcon);

    /// Listens to the server's answers.
    void configure();
    /// Shows an alert; the future resolves once it is shown, dropped or failed (each failure logged).
    support::Future<void> post(Kind kind, const std::string& title, const std::string& body,
                               const std::optional<std::string>& subject = std::nullopt);
    /// The user's answer to an alert of a category (a kind's raw value) with its subject.
    void handleResponse(std::string_view category, const std::optional<std::string>& subject, std::string_view action);

    /// "lowSpace", "growth", "leftovers", "updateRoom".
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindOf(std::string_view rawValue);
    /// The kind's raw value, with ":" and the subject when there is one.
    static std::string requestIdentifier(Kind kind, const std::optional<std::string>& subject);

private:
    struct Shown {
        Kind kind;
        std::optional<std::string> subject;
        std::string request;
    };
    void deliver(Kind kind, const std::string& title, const std::string& body,
                 const std::optional<std::string>& subject, bool showsActions, support::Promise<void> done);

    std::shared_ptr<platform::NotificationService> service_;
    support::Executor* main_;
    std::string agentIdentifier_;
    std::string appName_;
    std::string appIcon_;
    std::map<std::string, std::uint32_t> serverIds_;  ///< request identifier → the server's id
    std::map<std::uint32_t, Shown> shown_;            ///< the server's id → what it shows
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~AgentAlerts() { *alive_ = false; }
    AgentAlerts(const AgentAlerts&) = delete;
    AgentAlerts& operator=(const AgentAlerts&) = delete;
};

}  // namespace agent
