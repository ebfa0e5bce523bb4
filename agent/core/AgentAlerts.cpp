/*
 * Sends desktop alerts through a notification service and turns the user's answers into calls to
 * onReview and onSnooze. post asks the server what it can do, then deliver builds the notification
 * and records the id that comes back. serverIds_ leads from a request to its latest id, and shown_
 * from an id back to its request; the two have to change together. Replies and signals are brought
 * to the main executor before the maps are touched, and each callback checks alive_ first, so one
 * that arrives after the object's end does nothing. Answers are heard only after configure; alerts
 * can be posted without it.
 */
#include "agent/core/AgentAlerts.h"

#include "platform/Logger.h"
#include "support/Translation.h"

namespace agent {

// The service may be null: configure then does nothing and post logs an error. The executor is
// kept by address and has to outlive this object and the handlers given to the service.
AgentAlerts::AgentAlerts(std::shared_ptr<platform::NotificationService> service, support::Executor& main,
                         std::string agentIdentifier, std::string appName, std::string appIcon)
    : service_(std::move(service)),
      main_(&main),
      agentIdentifier_(std::move(agentIdentifier)),
      appName_(std::move(appName)),
      appIcon_(std::move(appIcon)) {}

std::string_view AgentAlerts::rawValue(Kind kind) {
    switch (kind) {
        case Kind::lowSpace:
            return "lowSpace";
        case Kind::growth:
            return "growth";
        case Kind::leftovers:
            return "leftovers";
        case Kind::updateRoom:
            return "updateRoom";
    }
    // Reached only by a value outside the enum.
    return "lowSpace";
}

// Compares against rawValue, so the names are written down once. A new kind has to be added to
// this list as well, or handleResponse would drop its answers.
std::optional<AgentAlerts::Kind> AgentAlerts::kindOf(std::string_view raw) {
    for (auto kind : {Kind::lowSpace, Kind::growth, Kind::leftovers, Kind::updateRoom}) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

// Alerts with the same identifier replace one another. Leftovers of com.example.Foo give
// "leftovers:com.example.Foo"; a low space alert without a subject gives "lowSpace".
std::string AgentAlerts::requestIdentifier(Kind kind, const std::optional<std::string>& subject) {
    std::string identifier(rawValue(kind));
    if (subject) identifier += ":" + *subject;
    return identifier;
}

void AgentAlerts::configure() {
    if (!service_) return;
    std::weak_ptr<bool> alive = alive_;
    // Copied out of the object, so that a handler can post without reading a member of an object
    // that may be gone.
    auto* main = main_;
    service_->setHandlers(
        [this, alive, main](std::uint32_t id, const std::string& action) {
            main->post([this, alive, id, action] {
                // Checked when the posted work runs, not when it is posted, as the object may end
                // in between.
                auto living = alive.lock();
                if (!living || !*living) return;
                auto it = shown_.find(id);
                if (it == shown_.end()) return;
                // A copy, because the callback may lead to changes in shown_ while its subject is
                // still in use.
                const auto shown = it->second;
                handleResponse(rawValue(shown.kind), shown.subject, action);
            });
        },
        [this, alive, main](std::uint32_t id) {
            main->post([this, alive, id] {
                auto living = alive.lock();
                if (!living || !*living) return;
                auto it = shown_.find(id);
                if (it == shown_.end()) return;
                // The next alert for this request then starts afresh. A replaced id has already
                // left shown_, so its late closing ends at the test above and does not remove the
                // newer entry.
                serverIds_.erase(it->second.request);
                shown_.erase(it);
            });
        });
}

// The future is resolved in all cases, with failures logged, so being ready means that the attempt
// is over and not that the alert was shown.
support::Future<void> AgentAlerts::post(Kind kind, const std::string& title, const std::string& body,
                                        const std::optional<std::string>& subject) {
    support::Promise<void> done;
    auto future = done.future();
    platform::Logger logger{agentIdentifier_, "alerts"};
    if (!service_) {
        logger.error("Couldn't ask to send notifications: {}", "no notification server");
        done.resolve();
        return future;
    }
    std::weak_ptr<bool> alive = alive_;
    service_->capabilities().then(*main_, [this, alive, kind, title, body, subject, done,
                                           logger](const std::optional<std::vector<std::string>>& names) {
        auto living = alive.lock();
        if (!living || !*living) {
            done.resolve();
            return;
        }
        if (!names) {
            logger.error("Couldn't ask to send notifications: {}", "no notification server");
            done.resolve();
            return;
        }
        // Buttons are sent only if the server lists "actions": "body" alone gives none, "body" and
        // "actions" gives them.
        bool actions = false;
        for (const auto& name : *names) actions = actions || name == "actions";
        deliver(kind, title, body, subject, actions, done);
    });
    return future;
}

void AgentAlerts::deliver(Kind kind, const std::string& title, const std::string& body,
                          const std::optional<std::string>& subject, bool showsActions, support::Promise<void> done) {
    const auto request = requestIdentifier(kind, subject);
    platform::DesktopNotification notification;
    notification.appName = appName_;
    notification.appIcon = appIcon_;
    notification.summary = title;
    notification.body = body;
    notification.desktopEntry = agentIdentifier_;
    // Asks the server to put this alert in the place of the last one for the same request.
    if (auto it = serverIds_.find(request); it != serverIds_.end()) notification.replacesId = it->second;
    if (showsActions) {
        // "default" stands for a click on the notification itself, which is why it has no label;
        // handleResponse treats it like "review".
        notification.actions = {{"default", ""}, {"review", support::trText("Agent", "Review")}};
        if (kind == Kind::leftovers) {
            // handleResponse has no branch for "notNow", so this button calls nothing back.
            notification.actions.push_back({"notNow", support::trText("Agent", "Not Now")});
        } else {
            notification.actions.push_back({"snooze", support::trText("Agent", "Snooze")});
        }
    }
    std::weak_ptr<bool> alive = alive_;
    platform::Logger logger{agentIdentifier_, "alerts"};
    service_->notify(notification)
        .then(*main_, [this, alive, kind, subject, request, done,
                       logger](const support::Result<std::uint32_t, std::string>& id) {
            auto living = alive.lock();
            if (living && *living) {
                if (!id) {
                    logger.error("Couldn't show a notification: {}", id.error());
                } else {
                    // If the server gave 7 before and answers 9 now, 7 is dropped, so that the
                    // request is not left with two entries in shown_. An unchanged id is simply
                    // written again.
                    if (auto old = serverIds_.find(request); old != serverIds_.end() && old->second != *id) {
                        shown_.erase(old->second);
                    }
                    serverIds_[request] = *id;
                    shown_[*id] = Shown{kind, subject, request};
                }
            }
            // Resolved also after an error or when the object is gone, so that no caller is left
            // waiting.
            done.resolve();
        });
}

// An unknown category or action is ignored, and so is a callback that has not been set. Snoozing
// applies to the kind as a whole, while a review also gets the subject.
void AgentAlerts::handleResponse(std::string_view category, const std::optional<std::string>& subject,
                                 std::string_view action) {
    const auto kind = kindOf(category);
    if (!kind) return;
    if (action == "snooze") {
        if (onSnooze) onSnooze(*kind);
    } else if (action == "review" || action == "default") {
        if (onReview) onReview(*kind, subject);
    }
}

}  // namespace agent
