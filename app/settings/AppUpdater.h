#pragma once
// The software updater's model: whether this build updates itself, the user's choice of beta
// versions, and a copy of the update controller's can-check flag and last-check date for the
// menu and the settings. The controller is an interface; this system has no update framework, so
// the program never makes one (the settings say "This build doesn't update itself." and the menu
// has no "Check for Updates…"). Tests drive a fake controller.
//
// Info.plist keys: "UpdateFeedURL" (an https address with a host), "UpdatePublicKey" (the key the
// feed's signature is checked with: the base64 of the 32 bytes of an Ed25519 public key),
// "UpdateChannel" ("beta" marks a beta build). User defaults: "BetaUpdates" (a Boolean).

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/bundle/BundleInfo.h"
#include "platform/defaults/UserDefaults.h"
#include "support/Date.h"

namespace app {

/// What the program uses of an update framework's controller.
class UpdaterController {
public:
    virtual ~UpdaterController() = default;
    /// Whether a check may start now.
    virtual bool canCheckForUpdates() const = 0;
    /// When the updater last looked for updates, none when it never did.
    virtual std::optional<support::Date> lastCheck() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    /// Starts a check the user asked for.
    virtual void checkForUpdates() = 0;
    /// Calls `changed` on the main thread whenever the can-check flag or the last-check date
    /// changes; the observation ends when the returned token is released.
    virtual std::shared_ptr<void> observe(std::function<void()> changed) = 0;
};

/// Whether the build is a beta: Info.plist "UpdateChannel" is the text "beta" (exactly).
bool isBetaBuild(const platform::BundleInfo& bundle);

/// The key the update feed's signature is checked with: the 32 bytes that "UpdatePublicKey" holds
/// in base64 (white space around it ignored); none when it holds no such key.
std::optional<std::string> updateSigningKey(const platform::BundleInfo& bundle);

/// Whether this run may have an updater: not a quiet run, no fixture root, a usable signing key (a
/// key that can't be used is no key) and an https feed address with a host.
bool updateFeedIsConfigured(const platform::BundleInfo& bundle, bool quietRun, bool hasFixtureRoot);

/// The channels the updater may offer, from the user's choice and the build's.
class UpdateChannels {
public:
    UpdateChannels(platform::UserDefaults& defaults, bool isBetaBuild)
        : defaults_(defaults), isBetaBuild_(isBetaBuild) {}
    /// "BetaUpdates" when it is a Boolean, else whether the build is a beta.
    bool receivesBetas() const;
    /// {"beta"} when betas are received, else none; read afresh at every question.
    std::set<std::string> allowedChannels() const;
    platform::UserDefaults& defaults() const { return defaults_; }

private:
    platform::UserDefaults& defaults_;
    bool isBetaBuild_;
};

class AppUpdater final : public QObject {
    Q_OBJECT

public:
    /// Makes a controller (given the channels it asks); none leaves the build without one.
    using ControllerFactory = std::function<std::unique_ptr<UpdaterController>(const UpdateChannels&)>;

    /// The model; a controller is made only when `configured` holds.
    AppUpdater(platform::UserDefaults& defaults, bool isBetaBuild, bool configured, const ControllerFactory& make,
               QObject* parent = nullptr);

    bool hasController() const { return controller_ != nullptr; }
    const UpdateChannels& channels() const { return channels_; }
    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    const std::optional<support::Date>& lastCheck() const { return lastCheck_; }
    bool receivesBetas() const { return receivesBetas_; }
    /// The updater's own setting; false without a controller.
    bool automaticallyChecksForUpdates() const;

    /// Stores the choice, tells observers when it changed, and writes "BetaUpdates" in every case.
    void setReceivesBetas(bool on);
    void setCanCheckForUpdates(bool on);
    void setLastCheck(std::optional<support::Date> date);
    /// Writes the updater's setting when there is a controller; observers of the can-check flag
    /// are told in every case.
    void setAutomaticallyChecksForUpdates(bool on);
    /// Starts a check the user asked for, when there is a controller.
    void checkForUpdates();

    /// "Last checked": the date and time, or "Never".
    static std::string lastCheckText(const std::optional<support::Date>& date);

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void lastCheckChanged();
    void receivesBetasChanged();

private:
    void controllerChanged();

    UpdateChannels channels_;
    std::unique_ptr<UpdaterController> controller_;
    std::shared_ptr<void> observation_;
    bool canCheckForUpdates_ = false;
    std::optional<support::Date> lastCheck_;
    bool receivesBetas_ = false;
};

}  // namespace app
