#pragma once
// The update controller of a build that names an update feed. This system's programs are installed
// and updated by its package manager, so the controller never downloads or installs anything: it
// reads the feed (over https only, never redirected to a less safe address), says whether a newer
// version is offered on the channels the user receives, and keeps the date of its last successful
// check and the automatic-check setting in the user defaults. An automatic check runs when the
// controller starts, at most once a day.
//
// The feed is JSON: {"versions": [{"version": "1.4", "build": "140", "channel": "beta"}, ...]}; an
// entry without "channel" is a release; "build" is a whole number compared with this build's
// "CFBundleVersion".
//
// The feed is signed: beside it, at its address with ".sig" added to the path ("feed.json.sig"),
// lies the base64 text of the Ed25519 signature of its exact bytes, made with the private key of
// the bundle's "UpdatePublicKey". A feed without that signature, or with one the key doesn't
// verify, is refused whole: the check fails and nothing the feed says is believed, so whoever
// answers at the feed's address can't decide what the app announces.
//
// User defaults: "UpdateChecksAutomatically" (a Boolean, on when absent), "UpdateLastChecked" (a
// date).

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/settings/AppUpdater.h"
#include "support/Clock.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace app {

/// What a check found.
struct UpdateCheckOutcome {
    enum class Kind { newer, upToDate, failed };
    Kind kind = Kind::failed;
    /// The newer version's name (newer), or why the check failed (failed).
    std::string detail;
    friend bool operator==(const UpdateCheckOutcome&, const UpdateCheckOutcome&) = default;
};

/// The newest entry of the feed offered on the channels, when its build is newer than `build`;
/// "up to date" when none is; "failed" for a feed that is not the JSON above.
UpdateCheckOutcome readUpdateFeed(const std::string& body, const std::string& build,
                                  const std::set<std::string>& channels);

/// The alert a check shows: its title and text ("<app> 1.4 Is Available", …).
/// Where the signature of the feed at `feed` lies: the same address with ".sig" added to its path.
QUrl updateFeedSignatureAddress(const QUrl& feed);

/// The feed's body when `signature` (the base64 text of a signature, white space around it
/// ignored) is the signature of its bytes by `publicKey`; otherwise the failed outcome that says
/// so ("has no signature" for an empty one).
UpdateCheckOutcome verifyUpdateFeed(const std::string& body, const std::string& signature,
                                    const std::string& publicKey);

struct UpdateCheckMessage {
    std::string title;
    std::string text;
};
UpdateCheckMessage updateCheckMessage(const UpdateCheckOutcome& outcome, const std::string& appName,
                                      const std::string& version);

class FeedUpdateController final : public QObject, public UpdaterController {
    Q_OBJECT

public:
    struct Configuration {
        QUrl feed;
        /// The Ed25519 key (32 bytes) the feed's signature must verify with.
        std::string publicKey;
        /// This build's "CFBundleVersion".
        std::string build;
        const UpdateChannels* channels = nullptr;
        std::shared_ptr<const support::Clock> clock;
        /// Told the outcome of each check; `userInitiated` false for an automatic one.
        std::function<void(const UpdateCheckOutcome&, bool userInitiated)> tell;
        /// Certificates (PEM) trusted besides the system's: a test's own feed.
        std::vector<std::string> extraCertificates;
    };
    /// The largest feed read, and the largest signature.
    static constexpr qint64 feedLimit = 256 * 1024;
    static constexpr qint64 signatureLimit = 1024;

    explicit FeedUpdateController(Configuration configuration, QObject* parent = nullptr);
    ~FeedUpdateController() override;

    bool canCheckForUpdates() const override { return reply_ == nullptr; }
    std::optional<support::Date> lastCheck() const override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    void checkForUpdates() override { check(true); }
    std::shared_ptr<void> observe(std::function<void()> changed) override;

    /// Checks now unless a check runs; `userInitiated` decides what is told.
    void check(bool userInitiated);
    /// The automatic check when it is due (on, and never checked or a day since the last check).
    void checkIfDue();

private:
    /// Reads what the address answers, at most `limit` bytes; `done` gets the body, or why it
    /// could not be read (unreachable, nothing there, or more than the limit).
    enum class Fetch { none, unreachable, missing, tooLarge };
    void fetch(const QUrl& address, qint64 limit,
               std::function<void(std::optional<std::string> body, Fetch failure)> done);
    void finished(const UpdateCheckOutcome& outcome, bool userInitiated);
    void changed();

    Configuration configuration_;
    QNetworkAccessManager* network_;
    QNetworkReply* reply_ = nullptr;
    std::vector<std::weak_ptr<std::function<void()>>> observers_;
};

/// The process's updater: made by `startAppUpdater`, none before.
AppUpdater* appUpdater();
/// Makes the process's updater once, from this build's bundle, with the application's defaults:
/// with a feed controller only where the bundle names a usable feed and the run reaches the outside
/// services and has no fixture root; `tell` shows the outcome of a check. Later calls return the same updater.
/// Puts an updater in the process's place (tests drive one with a fake controller); gives back the
/// one it replaces.
std::unique_ptr<AppUpdater> replaceAppUpdater(std::unique_ptr<AppUpdater> updater);
AppUpdater& startAppUpdater(platform::UserDefaults defaults, bool quietRun, bool hasFixtureRoot,
                            std::function<void(const UpdateCheckOutcome&, bool userInitiated)> tell);

}  // namespace app
