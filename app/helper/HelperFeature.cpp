// The privileged helper as the model sees it: its status, setting it up, turning it off, and the
// administrator's authorization that privileged requests carry.

#include "app/helper/HelperFeature.h"

#include "app/core/FeatureServices.h"
#include "app/core/ModelAsync.h"
#include "crash-reports/CrashReporting.h"
#include "support/Translation.h"

namespace app {

using Status = helper_client::HelperDaemon::Status;

namespace {

std::string setupErrorText() {
    return support::trText("Helper", "The system didn't register the helper. Try again.");
}

std::string deniedText() {
    return support::trText("Helper",
                           "The system didn't accept that administrator's name and password. Nothing was changed.");
}

}  // namespace

HelperFeature::HelperFeature(FeatureServices& services)
    : services_(services), log_(services.environment().identifier(), "helper") {}

// Without a helper handle the answer is stored within this call. Otherwise the read runs on the
// helper lane and its second function stores the result later. Both paths compare first, so a read
// that finds the same status leaves the observed state alone.
void HelperFeature::refreshHelperStatus() {
    if (!services_.privilegedHelper()) {
        if (helperState().status != Status::unavailable)
            mutateHelperState([](HelperState& state) { state.status = Status::unavailable; });
        return;
    }
    // The lane's work gets its own copy of the daemon handle, so it touches neither this feature
    // nor its services while it runs in the background.
    auto daemon = services_.privilegedHelper()->daemon;
    inLane(
        &services_, Lane::helper, [daemon] { return daemon.status(); },
        [this](Status status) {
            if (helperState().status != status)
                mutateHelperState([status](HelperState& state) { state.status = status; });
        });
}

void HelperFeature::setUpHelper() {
    // The flag stays true until the result function clears it, so a second call made meanwhile
    // does nothing.
    if (!services_.privilegedHelper() || helperState().isSettingUp) return;
    mutateHelperState([](HelperState& state) {
        state.setupError.reset();
        state.isSettingUp = true;
    });
    auto daemon = services_.privilegedHelper()->daemon;
    auto log = log_;
    inLane(
        &services_, Lane::helper,
        [daemon, log] {
            // A failed registration is only logged. The status read right after it decides what
            // the user sees: if that status is `enabled`, no error is shown.
            if (auto registered = daemon.registerDaemon(); !registered)
                log.info("Registering the helper: {}", registered.error().description());
            return daemon.status();
        },
        [this, daemon](Status status) {
            mutateHelperState([status](HelperState& state) { state.status = status; });
            // Waiting for approval isn't an error: the user is taken to the settings page instead.
            // Any status other than this one and `enabled` gets the error text.
            if (status == Status::waitingForApproval) {
                daemon.openSystemSettingsLoginItems();
            } else if (status != Status::enabled) {
                const std::string text = setupErrorText();
                // This must be compared before the text is stored, because afterwards the two
                // would be equal and nothing would be announced.
                const bool changes = helperState().setupError != text;
                mutateHelperState([&text](HelperState& state) { state.setupError = text; });
                if (changes && services_.environment().announce) services_.environment().announce(text);
            }
            // The flag falls last and on every branch, so by the time it clears, the status and
            // any error are already in the state.
            mutateHelperState([](HelperState& state) { state.isSettingUp = false; });
        });
}

// Without a helper handle, `done` runs within this call. Otherwise it runs in a step posted to the
// main executor, unless the guard finds the feature gone, in which case it isn't run.
void HelperFeature::turnOffHelper(Done done) {
    if (!services_.privilegedHelper()) {
        if (done) done();
        return;
    }
    auto main = services_.environment().mainExecutor;
    ModelGuard<HelperFeature> guard(this, services_.lifetime());
    services_.privilegedHelper()->daemon.unregister().then(
        [main, guard, done](const support::Result<void, platform::ServiceError>& result) mutable {
            main->post([guard, result, done]() mutable {
                if (!guard) return;
                auto& helper = *guard;
                // A failed unregistration is logged and reported, but it doesn't stop the steps
                // below: the authorization and connection are dropped and the status is read again
                // either way.
                if (!result) {
                    const auto description = result.error().description();
                    helper.log_.error("Couldn't unregister the helper: {}", description);
                    crash_reports::reportAppError("Couldn't unregister the helper", description);
                }
                // The handles are looked up again here, not captured, and tested because time has
                // passed since the call began.
                if (const auto& handles = helper.services_.privilegedHelper()) {
                    handles->client.authorization()->revoke();
                    handles->client.connection()->invalidate();
                }
                helper.refreshHelperStatus();
                if (done) done();
            });
        });
}

// A refused request gets `false` before this method returns; an accepted one is answered later.
// Unlike `done` above, `answer` isn't tested for being empty, so callers must pass a real
// function.
void HelperFeature::authorizeAdministrator(std::optional<std::string> prompt, std::function<void(bool)> answer) {
    // The status checked is the last stored one, not a fresh read, so a refresh has to have stored
    // `enabled` before a request can pass.
    if (!services_.privilegedHelper() || helperState().status != Status::enabled || helperState().isAuthorizing) {
        answer(false);
        return;
    }
    mutateHelperState([](HelperState& state) {
        state.isAuthorizing = true;
        state.authorizationError.reset();
    });
    if (services_.environment().announce)
        services_.environment().announce(support::trText("Helper", "Waiting for an administrator's name and password"));
    auto& client = services_.privilegedHelper()->client;
    auto main = services_.environment().mainExecutor;
    ModelGuard<HelperFeature> guard(this, services_.lifetime());
    // The client's own prompt is used when the caller gives none.
    client.authorization()
        ->obtain(prompt.value_or(client.prompt()))
        .then([main, guard, answer](const helper_client::ObtainResult& result) mutable {
            main->post([guard, result, answer]() mutable {
                if (!guard) return;
                auto& helper = *guard;
                if (result) {
                    // The flag is cleared before `answer` runs, here and on the failure path, so
                    // the answer may itself start another request.
                    helper.mutateHelperState([](HelperState& state) { state.isAuthorizing = false; });
                    answer(true);
                    return;
                }
                const auto& failure = result.error();
                const bool cancelled = failure.kind == helper_client::AuthorizationFailure::Kind::cancelled;
                helper.log_.info(
                    "The administrator's password wasn't given: {}",
                    cancelled ? std::string("cancelled") : "denied (" + std::to_string(failure.status) + ")");
                // Cancelling is logged but leaves the error empty, as it was reset when the
                // request began. Only a denial is shown and announced.
                if (!cancelled) {
                    const std::string text = deniedText();
                    const bool changes = helper.helperState().authorizationError != text;
                    helper.mutateHelperState([&text](HelperState& state) { state.authorizationError = text; });
                    const auto& announce = helper.services_.environment().announce;
                    if (changes && announce) announce(text);
                }
                helper.mutateHelperState([](HelperState& state) { state.isAuthorizing = false; });
                answer(false);
            });
        });
}

}  // namespace app

#include "moc_HelperFeature.cpp"
