// The model's alerts (low space, growth, the snooze), its routes into the application and the
// waiting update with its room alert.
#include <QPointer>

#include "agent/core/AgentModel.h"
#include "agent/core/AppOpener.h"
#include "platform/Logger.h"
#include "support/ByteCount.h"
#include "support/Json.h"
#include "support/Translation.h"

namespace agent {
namespace {

// Counts arrive signed, so a negative one is shown as 0. Cast straight to unsigned, -1 would come
// out as about 18 quintillion bytes.
std::string fileBytes(std::int64_t bytes) {
    return support::formatFileByteCount(bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0);
}

}  // namespace

// Gives nothing when there is no defaults store, no value under the key, or a value that is not a
// date. Callers read that as "not snoozed", so a damaged entry lets an alert through instead of
// silencing it.
std::optional<support::Date> AgentModel::dateValue(std::string_view key) const {
    if (!ownDefaults_) return std::nullopt;
    auto value = ownDefaults_->object(defaultsKey(key));
    if (!value || !value->date()) return std::nullopt;
    return support::Date{value->date()->sinceReferenceDate};
}

// Stores the date as a plist date in seconds from the reference date, the same form dateValue
// reads back. Without a defaults store it does nothing, so a snooze set that way is not
// remembered.
void AgentModel::setDate(std::string_view key, support::Date date) {
    if (ownDefaults_)
        (void)ownDefaults_->set(defaultsKey(key), platform::PlistValue{platform::PlistDate{date.sinceReferenceDate}});
}

// ---- low space and growth ----

history::AlertPolicy::LowSpaceState AgentModel::lowSpaceState() const {
    // A missing store, missing data and data that no longer decodes all give the default state, so
    // checkLowSpace can start from the result without testing it.
    if (!ownDefaults_) return {};
    auto data = ownDefaults_->dataValue(defaultsKey("lowSpaceState"));
    if (!data) return {};
    auto state = support::json::decode<history::AlertPolicy::LowSpaceState>(*data);
    return state ? *state : history::AlertPolicy::LowSpaceState{};
}

// If the state can't be encoded the key is removed, so the next read starts from the default state
// and not from an outdated one.
void AgentModel::saveLowSpaceState(const history::AlertPolicy::LowSpaceState& state) {
    if (!ownDefaults_) return;
    auto bytes = support::json::encode(state);
    if (bytes) {
        (void)ownDefaults_->setData(defaultsKey("lowSpaceState"), std::move(bytes).value());
    } else {
        (void)ownDefaults_->remove(defaultsKey("lowSpaceState"));
    }
}

// Feeds one sample and the remembered state to the policy, which gives back the next state and
// whether to speak. With the setting off, nothing is evaluated and the stored state stays as it
// was.
void AgentModel::checkLowSpace(const history::SpaceSample& sample) {
    if (!settings_.lowSpaceAlerts) return;
    const auto [alert, state] = history::AlertPolicy::evaluateLowSpace(sample, lowSpaceState(), now());
    // Saved whether or not there is an alert, and before posting: the next sample is judged
    // against this state, so skipping the save on quiet samples would lose what the policy just
    // noted.
    saveLowSpaceState(state);
    if (!alert) return;
    (void)alerts_->post(
        AgentAlerts::Kind::lowSpace, support::trText("Agent", "Space is getting low"),
        support::trFormat("Agent", "{0} is available. Review shows what grew recently.")(fileBytes(sample.available)));
}

// Posts at most one growth alert for a summary. `then` runs on the early returns too, so a caller
// can chain on it whatever was decided; once an alert is posted it waits for the posting to
// finish, and is dropped if the model is gone by then.
void AgentModel::alertGrowth(const history::DailySummary& summary, std::function<void()> then) {
    // Captures `then` by reference, which holds because finish is called only inside this function
    // and before `then` is moved into the last callback.
    auto finish = [&then] {
        if (then) then();
    };
    if (!settings_.growthAlerts || !summary.since) return finish();
    // The snooze ends at its stored moment: at exactly `until` the comparison is false and the
    // alert may go out again.
    if (auto until = dateValue("growthSnoozedUntil"); until && now() < *until) return finish();
    if (summary.notable.empty()) return finish();
    // The first notable entry is taken as the largest, so the texts below depend on the summary's
    // list being sorted by growth. The emptiness check above is what makes front() valid.
    const auto& largest = summary.notable.front();
    // The group's title is the rules catalog's, kept in English with the summary.
    const std::string largestTitle = support::translated("Rules", largest.title);
    const auto size = fileBytes(largest.change);
    const auto phrase = sincePhrase(*summary.since, now());
    // "Yesterday" has its own whole sentences because its wording has no {2} slot; other phrases
    // are filled into "since {2}".
    const bool yesterday = phrase.kind == Since::Kind::yesterday;
    std::string title;
    std::string body;
    // A single entry is named in the title with its size. With several, say 3, the title becomes
    // "3 things grew by 10 GB or more" and the largest moves into the body.
    if (summary.notable.size() == 1) {
        title = yesterday ? support::trFormat("Agent", "{0} grew {1} since yesterday")(largestTitle, size)
                          : support::trFormat("Agent", "{0} grew {1} since {2}")(largestTitle, size, phrase.text);
        body = support::trText("Agent", "Review shows what changed and what it is.");
    } else {
        title = support::trFormat(
            "Agent", "{0, plural, one {# thing} other {# things}} grew by 10 GB or more")(summary.notable.size());
        body = yesterday ? support::trFormat("Agent", "The largest is {0}, up {1} since yesterday.")(largestTitle, size)
                         : support::trFormat("Agent", "The largest is {0}, up {1} since {2}.")(largestTitle, size,
                                                                                               phrase.text);
    }
    auto posted = alerts_->post(AgentAlerts::Kind::growth, title, body);
    if (!then) return;
    // The posting can finish after the model is destroyed; the guard is then null and `then`,
    // which may reach into the model, is not run.
    QPointer<AgentModel> guard(this);
    posted.then(*environment_.main, [guard, then = std::move(then)] {
        if (guard) then();
    });
}

// Silences one kind of alert until now plus the policy's interval. Each kind that can be snoozed
// keeps its own end date, so snoozing growth leaves the low space and update alerts alone.
void AgentModel::snooze(AgentAlerts::Kind kind) {
    const auto until = now().adding(history::AlertPolicy::snoozeInterval);
    switch (kind) {
        // Low space keeps its snooze inside the policy's own state and not under a separate date
        // key, so the state is read, changed and written back whole. Clearing isWarned drops the
        // mark of the warning just answered.
        case AgentAlerts::Kind::lowSpace: {
            auto state = lowSpaceState();
            state.isWarned = false;
            state.snoozedUntil = until;
            saveLowSpaceState(state);
            break;
        }
        case AgentAlerts::Kind::growth:
            setDate("growthSnoozedUntil", until);
            break;
        case AgentAlerts::Kind::updateRoom:
            setDate("updateSnoozedUntil", until);
            break;
        // Leftovers alerts concern one removal at a time and store no end date, so there is
        // nothing to write here.
        case AgentAlerts::Kind::leftovers:
            break;
    }
}

// ---- routes ----

void AgentModel::review(AgentAlerts::Kind kind, const std::optional<std::string>& subject) {
    // Low space and growth share one route, as both are answered by what grew recently. `subject`
    // matters just for leftovers, where it goes into the route.
    switch (kind) {
        case AgentAlerts::Kind::lowSpace:
        case AgentAlerts::Kind::growth:
            return openMainApplication("what-changed");
        case AgentAlerts::Kind::leftovers:
            return openMainApplication(leftoversRoute(subject));
        case AgentAlerts::Kind::updateRoom:
            return openMainApplication("update-room");
    }
}

// Does nothing when no enclosing application was found. Without a route the application is opened
// with no URL; otherwise the route is turned into a URL built on the application's bundle ID.
void AgentModel::openMainApplication(const std::optional<std::string>& route) {
    if (!places_.appURL) return;
    std::optional<std::string> url;
    if (route) url = routeURL(places_.appBundleID, *route);
    environment_.openApplication(places_, url);
}

// ---- the waiting update ----

std::optional<std::string> AgentModel::updateListPath() const {
    // There is a list to read just under a fixture root. Otherwise the path is empty,
    // refreshWaitingUpdate finds no update and clears the one it held.
    if (!places_.fixtureRoot) return std::nullopt;
    return places_.context.expand("/Library/Preferences/com.apple.SoftwareUpdate.plist");
}

std::optional<std::string> AgentModel::updateToolPath() const {
    // Tied to the fixture root like the list above; with no tool the size of the update stays
    // unknown.
    if (!places_.fixtureRoot) return std::nullopt;
    return *places_.fixtureRoot + "/usr/sbin/softwareupdate";
}

// Data that is missing or doesn't decode ends as no waiting update, and that is assigned too,
// replacing whatever was held before.
void AgentModel::loadWaitingUpdate() {
    std::optional<history::WaitingUpdate> update;
    if (ownDefaults_) {
        if (auto data = ownDefaults_->dataValue(defaultsKey("waitingUpdate"))) {
            if (auto decoded = support::json::decode<history::WaitingUpdate>(*data)) update = *decoded;
        }
    }
    assign(waitingUpdate_, update);
}

// Mirrors waitingUpdate_ into the defaults. No update, or one that can't be encoded, removes the
// key, so loadWaitingUpdate can't bring back an update that is no longer waiting.
void AgentModel::saveWaitingUpdate() {
    if (!ownDefaults_) return;
    const auto key = defaultsKey("waitingUpdate");
    if (!waitingUpdate_) {
        (void)ownDefaults_->remove(key);
        return;
    }
    auto bytes = support::json::encode(*waitingUpdate_);
    if (bytes) {
        (void)ownDefaults_->setData(key, std::move(bytes).value());
    } else {
        (void)ownDefaults_->remove(key);
    }
}

// Works in two background steps: read the list of pending updates, then, if the size of the first
// one is neither known nor recently asked for, run the tool that lists sizes. Each path ends by
// running `then` if there is one.
void AgentModel::refreshWaitingUpdate(std::function<void()> then) {
    auto finish = [&then] {
        if (then) then();
    };
    if (!settings_.updateCheck) {
        assign(waitingUpdate_, std::optional<history::WaitingUpdate>());
        return finish();
    }
    const auto list = updateListPath();
    inBackground<std::optional<history::WaitingUpdate>>(
        [list]() -> std::optional<history::WaitingUpdate> {
            if (!list) return std::nullopt;
            auto pending = history::UpdateCheck::pendingUpdates(*list);
            if (pending.empty()) return std::nullopt;
            return pending.front();
        },
        [this, then = std::move(then)](std::optional<history::WaitingUpdate> found) mutable {
            if (!found) {
                assign(waitingUpdate_, std::optional<history::WaitingUpdate>());
                saveWaitingUpdate();
                if (then) then();
                return;
            }
            // The same product key keeps the stored copy, with the size and the time of asking it
            // already has. Another key means another update, so its record starts afresh and is
            // asked about.
            auto kept = waitingUpdate_ && waitingUpdate_->productKey == found->productKey ? *waitingUpdate_ : *found;
            // Settled means the size is known, or the tool was asked less than snoozeInterval ago.
            // The second part keeps an update of unknown size from starting the tool on each
            // refresh.
            const bool settled = kept.downloadBytes || (kept.checkedAt && now().secondsSince(*kept.checkedAt) <
                                                                              history::AlertPolicy::snoozeInterval);
            if (settled) {
                assign(waitingUpdate_, std::optional(kept));
                saveWaitingUpdate();
                checkUpdateRoom(kept);
                if (then) then();
                return;
            }
            // Stamped before the tool runs, so an attempt that gives no size also counts as asked
            // and holds off the next one.
            kept.checkedAt = now();
            // Copied out here so that the background closure works on its own copies and doesn't
            // read the model from another thread.
            auto listUpdates = environment_.listUpdates;
            const auto tool = updateToolPath();
            inBackground<std::optional<std::string>>(
                [listUpdates, tool]() -> std::optional<std::string> {
                    if (!tool) return std::nullopt;
                    return listUpdates(*tool);
                },
                [this, kept, then = std::move(then)](std::optional<std::string> output) mutable {
                    if (output)
                        kept.downloadBytes =
                            history::WaitingUpdate::listedSize(kept, history::UpdateCheck::parseList(*output));
                    platform::Logger{places_.agentIdentifier, "agent"}.info(
                        "Asked how big the waiting system update is: {}",
                        kept.downloadBytes ? std::to_string(*kept.downloadBytes) : std::string("unknown"));
                    assign(waitingUpdate_, std::optional(kept));
                    saveWaitingUpdate();
                    checkUpdateRoom(kept);
                    if (then) then();
                });
        });
}

// Alerts when the update needs more room than there is. An unknown need or no space reading means
// silence, and available space equal to the need counts as enough.
void AgentModel::checkUpdateRoom(const history::WaitingUpdate& update) {
    const auto needed = update.requiredBytes();
    if (!needed || !space_ || space_->available >= *needed) return;
    // Tested before the product key is recorded below. An update met during a snooze is therefore
    // not marked as alerted and can still be mentioned once the snooze ends.
    if (auto until = dateValue("updateSnoozedUntil"); until && now() < *until) return;
    // Without a store the alert could not be remembered and would come back at each check, so none
    // is posted.
    if (!ownDefaults_) return;
    const auto alertedKey = defaultsKey("updateAlertedFor");
    // One alert for one product key, however often the check runs. Just the latest key is kept, so
    // a different update replaces it and gets its own alert.
    if (ownDefaults_->stringValue(alertedKey) == update.productKey) return;
    (void)ownDefaults_->set(alertedKey, platform::PlistValue{update.productKey});
    (void)alerts_->post(
        AgentAlerts::Kind::updateRoom, support::trFormat("Agent", "There may not be room for {0}")(update.name),
        support::trFormat("Agent",
                          "It needs about {0} free to install, and {1} is available. Review shows what you can clear.")(
            fileBytes(*needed), fileBytes(space_->available)));
}

}  // namespace agent
