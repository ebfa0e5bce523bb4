// The model's side of removed applications: the watcher switched by its setting, the removal
// recorded, the leftover child asked, and the leftovers alert.
#include <QPointer>

#include "agent/core/AgentModel.h"
#include "platform/Logger.h"
#include "platform/trash/TrashCalls.h"
#include "support/ByteCount.h"
#include "support/Translation.h"

namespace agent {

// A fixture root comes first, so a run on a fixture watches the fixture's Trash and not the
// user's. Otherwise the platform's answer is used, with the usual home location as the fallback.
// Trashed items sit in the "files" subfolder of a freedesktop trash folder, hence the suffix.
std::string AgentModel::trashFolder() const {
    if (places_.fixtureRoot) return places_.context.home() + "/.Trash/files";
    auto trash = platform::homeTrashFolder();
    return trash ? *trash + "/files" : places_.context.home() + "/.local/share/Trash/files";
}

// Brings the watcher in line with the setting and can be called after any change: if the watcher
// already matches, neither branch runs. It needs both the user's setting and an environment that
// allows watching.
void AgentModel::updateAppWatcher() {
    const bool on = settings_.trashWatcher && environment_.watchesApplications;
    if (on && !watcher_) {
        AgentWatcher::Options options;
        options.places = uninstaller::UninstallPlaces(places_.context, true);
        options.trashFolder = trashFolder();
        options.appDomain = places_.appBundleID;
        options.defaultsFolder = environment_.defaultsFolder;
        options.clock = environment_.clock;
        options.main = environment_.main;
        options.logSubsystem = places_.agentIdentifier;
        options.isInstalled = environment_.isInstalled;
        watcher_ = std::make_unique<AgentWatcher>(std::move(options));
        QPointer<AgentModel> guard(this);
        // Set before start(), so that a removal seen right after starting already has a receiver.
        // The guard turns a late call into nothing once the model is destroyed.
        watcher_->onRemoval = [guard](const AgentWatcher::Removal& removal) {
            if (guard) guard->handleRemoval(removal);
        };
        watcher_->start();
    } else if (!on && watcher_) {
        // Stopped before it is destroyed. A null watcher_ then tells alertLeftovers that nobody
        // can be asked whether an app is back.
        watcher_->stop();
        watcher_.reset();
    }
}

// Takes one removal through four steps: record it in the store, look for leftovers, wait out the
// rest of the delay, then alert. With no store, or a record that can't be encoded, it ends at once
// and runs `then`.
void AgentModel::handleRemoval(const AgentWatcher::Removal& removal, std::function<void()> then) {
    auto finish = [&then] {
        if (then) then();
    };
    const uninstaller::RemovedAppRecord record{removal.identity, now(), removal.wentToTrash};
    if (!store_) return finish();
    auto encoded = record.encode();
    if (!encoded) return finish();
    // The store, places and ID are copied for the background closure, so recording doesn't touch
    // the model off its thread.
    auto store = store_;
    const auto places = places_;
    const auto bundleID = removal.identity.bundleID;
    inBackground<bool>(
        [store, places, bundleID, record, text = *encoded] {
            auto recorded = store->recordRemovedApp(bundleID, places.context.root(), record.removedAt, text);
            if (!recorded) {
                platform::Logger{places.agentIdentifier, "agent"}.error("Couldn't record an app that left: {}",
                                                                        recorded.error().description());
            }
            return recorded.has_value();
        },
        [this, bundleID, record, then = std::move(then)](bool recorded) mutable {
            // A removal that could not be recorded is not followed up, and neither is one in an
            // environment without a way to look for leftovers.
            if (!recorded || !environment_.findLeftovers) {
                if (then) then();
                return;
            }
            QPointer<AgentModel> guard(this);
            // Checked beside the QPointer when the answer arrives: the model counts as usable only
            // while this shared flag exists and is still true.
            std::weak_ptr<bool> alive = alive_;
            environment_.findLeftovers(bundleID, places_)
                .then(*environment_.main, [guard, alive, record,
                                           then = std::move(then)](const LeftoversResult& found) mutable {
                    auto living = alive.lock();
                    if (!guard || !living || !*living) return;
                    auto& model = *guard;
                    if (!found) {
                        platform::Logger{model.places_.agentIdentifier, "agent"}.error(
                            "Couldn't look for what an app left: {}", found.error().description());
                        if (then) then();
                        return;
                    }
                    const auto& summary = *found;
                    // Quiet when nothing was left, or when the leftovers are small and hold no
                    // background item; a single background item is worth an alert at any size. The
                    // setting is read again because it may have been switched off during the
                    // search.
                    if (summary.count <= 0 || (summary.bytes < leftoversWorthAnAlert && summary.backgroundItems <= 0) ||
                        !model.settings_.trashWatcher) {
                        if (then) then();
                        return;
                    }
                    // The delay counts from the removal, not from the end of the search. Were the
                    // delay 60 seconds and the search took 15, 45 would remain; after a search of
                    // 60 or more the alert goes out at once.
                    const double left = removalAlertDelay - model.now().secondsSince(record.removedAt);
                    auto go = [guard, summary, wentToTrash = record.wentToTrash, then = std::move(then)]() mutable {
                        if (guard) guard->alertLeftovers(summary, wentToTrash, std::move(then));
                    };
                    if (left <= 0) return go();
                    // Waits that have already run are cleared out before the new one is kept, so
                    // the list doesn't grow with each removal.
                    std::erase_if(model.removalWaits_, [](const auto& wait) { return !wait.isPending(); });
                    model.removalWaits_.emplace_back(model.environment_.clock->after(
                        support::durationFromSeconds(left), model.environment_.main, std::move(go)));
                });
        });
}

// Asks the watcher whether the app has come back, as an update or a reinstall can look like a
// removal, and posts only if it has not.
void AgentModel::alertLeftovers(const AgentLeftovers::Summary& summary, bool wentToTrash, std::function<void()> then) {
    // `then` is copied here, not moved, because the branch for a returned app below needs it as
    // well.
    auto post = [this, summary, wentToTrash, then]() {
        const auto size =
            support::formatFileByteCount(summary.bytes > 0 ? static_cast<std::uint64_t>(summary.bytes) : 0);
        const std::string title = wentToTrash ? support::trFormat("Agent", "{0} is in the Trash")(summary.name)
                                              : support::trFormat("Agent", "{0} was removed")(summary.name);
        // The count of places appears just in the wording without a background item; otherwise the
        // background item is mentioned in its stead.
        const std::string body =
            summary.backgroundItems == 0
                ? support::trFormat("Agent",
                                    "It left {0} behind in {1, plural, one {# place} other {# places}}. Review shows "
                                    "what's there.")(size, summary.count)
                : support::trFormat("Agent",
                                    "It left {0} behind, including a background item whose app is gone. Review shows "
                                    "what's there.")(size);
        auto posted = alerts_->post(AgentAlerts::Kind::leftovers, title, body, summary.bundleID);
        if (then) {
            QPointer<AgentModel> guard(this);
            posted.then(*environment_.main, [guard, then] {
                if (guard) then();
            });
        }
    };
    // The watcher may have been switched off during the delay. There is nobody to ask then, so the
    // alert is posted straight away.
    if (!watcher_) return post();
    QPointer<AgentModel> guard(this);
    watcher_->isBack(summary.bundleID).then(*environment_.main, [guard, summary, post, then](bool back) {
        if (!guard) return;
        if (!back) return post();
        platform::Logger{guard->places_.agentIdentifier, "agent"}.info(
            "An app that left Applications is back; not mentioning it");
        auto store = guard->store_;
        const auto root = guard->places_.context.root();
        // The app is back, so its removal record is deleted off the main thread. The returned bool
        // carries no news: `then` runs with or without a store and whether or not the record could
        // be forgotten.
        guard->inBackground<bool>(
            [store, bundleID = summary.bundleID, root] {
                if (store) (void)store->forgetRemovedApp(bundleID, root);
                return true;
            },
            [then](bool) {
                if (then) then();
            });
    });
}

}  // namespace agent
