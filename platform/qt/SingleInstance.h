#pragma once
// One copy of a program per user session. The first copy owns the program's name on the session
// bus and answers the desktop's application interface (org.freedesktop.Application) there; a later
// copy finds the name taken, asks the first to come forward, and goes. The first copy also holds a
// lock file in the user's runtime folder (else a folder the caller names), which keeps out a later
// copy that has no session bus to ask. The lock is only ever a regular file of this user, opened
// without following a link: a folder, a link, a pipe or another user's file in its place is
// replaced (and logged), never taken for another copy.
//
// A lock that can't be opened or replaced (the user's own file that this user may not open, another
// user's file in a shared folder) never makes a copy the first: with a bus the bus's answer alone
// decides (the trouble is logged); without one the copy can't tell and says so (`unsure`), and the
// program ends with a failure rather than run beside another copy.
//
// Nothing here waits longer than `answerTimeout` on the given clock for an answer of the bus or of
// the first copy. A copy with nothing to ask of the first one can also settle the question before
// it starts anything else (no display, no bus): `lockIsHeld`.

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/UniqueFd.h"
#include "support/Clock.h"

namespace platform {

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        /// This copy is the one: it owns the bus name (or the lock) until it is destroyed.
        first,
        /// Another copy runs and was asked to show its window: this copy should end, successfully.
        activatedOther,
        /// Another copy holds the lock (no session bus to reach it): this copy should end.
        otherRunning,
        /// Whether another copy runs can't be told: no session bus answers and the lock file can't
        /// be used (`problem` says why). This copy should say so and end with a failure.
        unsure,
    };

    struct Options {
        /// The program's identifier, a valid bus name ("org.example.Pardle").
        QString appId;
        /// The session bus to use: the process's own when unset; no bus at all when it is set to an
        /// empty string; otherwise the bus at that address (tests start their own).
        std::optional<QString> busAddress;
        /// The folder for the lock file: "$XDG_RUNTIME_DIR" when that variable holds an absolute
        /// path, else this one.
        std::string fallbackFolder;
        /// How long this copy waits for an answer of the bus (the name) or of the first copy
        /// (`Activate`, `Open`), on `clock`.
        support::Duration answerTimeout = std::chrono::seconds(5);
        /// The clock of that wait; the system's when null.
        const support::Clock* clock = nullptr;
        /// The addresses this launch was asked to open: a later copy hands them to the first one
        /// (`Open`) instead of only asking it to come forward (`Activate`).
        QStringList uris = {};
        /// Whether a later copy asks the first to come forward; one that doesn't (a program with no
        /// window to raise) just ends as `otherRunning`.
        bool activatesOther = true;
    };

    /// Takes the program's place in the session, or finds the copy that has it.
    static std::unique_ptr<SingleInstance> claim(const Options& options);

    ~SingleInstance() override;

    Outcome outcome() const { return outcome_; }
    /// The lock file this copy holds (also on the bus, for copies that can't reach it).
    const std::string& lockPath() const { return lockPath_; }
    /// Why the place could not be made sure of: for `unsure`, why this copy can't tell; for `first`,
    /// why it runs without the guard of the bus (the lock alone keeps later copies out); for
    /// `otherRunning`, why the first copy could not be asked.
    const std::string& problem() const { return problem_; }
    /// Why the lock file could not be used by a copy that owns the bus name (it is first all the
    /// same; a later copy without a bus then ends as `unsure`); empty otherwise.
    const std::string& lockProblem() const { return lockProblem_; }
    /// What stood in the lock file's place and was replaced ("a folder", "a link", ...); empty
    /// when nothing was.
    const std::string& replaced() const { return replaced_; }
    /// The session bus on which this copy owns the program's name, where it may serve more; none
    /// when it holds the lock alone or is not the first copy.
    std::optional<QDBusConnection> ownedBus() const { return ownsName_ ? bus_ : std::nullopt; }

    /// Called on the first copy when the desktop or a later copy asks it to come forward; the
    /// platform data carries the desktop's startup token ("activation-token", "desktop-startup-id").
    std::function<void(const QVariantMap& platformData)> onActivate;
    /// Called on the first copy when the desktop or a later copy asks it to open addresses (after
    /// it was asked to come forward).
    std::function<void(const QStringList& uris)> onOpen;

    /// The object path of the application interface for an identifier ("/org/example/Pardle").
    static QString objectPath(const QString& appId);
    /// The lock file of an identifier in a folder.
    static std::string lockFile(const std::string& folder, const QString& appId);

    /// Whether a running copy holds the lock file (in "$XDG_RUNTIME_DIR", else `fallbackFolder`),
    /// asked without taking it and without anything else: no bus, no display, no wait. A copy with
    /// nothing to ask of the first one ends at once when it is held; false when nobody holds it or it
    /// can't be read, and `claim` decides.
    static bool lockIsHeld(const std::string& fallbackFolder, const QString& appId);

private:
    SingleInstance() = default;
    enum class Lock { taken, heldByAnother, unusable };
    /// Takes the lock file; a file that can't be used is noted as the problem.
    Lock takeLock(const std::string& fallbackFolder, std::string& problem);
    /// The outcome decided by the lock alone.
    Outcome byLockAlone(const std::string& fallbackFolder);
    Outcome outcome_ = Outcome::first;
    QString connectionName_;
    QString appId_;
    std::string lockPath_;
    std::string problem_;
    std::string lockProblem_;
    std::string replaced_;
    std::optional<QDBusConnection> bus_;
    bool ownsName_ = false;
    UniqueFd lock_;
};

/// The desktop's application interface of the first copy, on its object path. `Activate` brings
/// the program forward; `Open` brings it forward and hands it the addresses; `ActivateAction` does
/// nothing (the program offers no actions).
class ApplicationInterface final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationInterface(SingleInstance* owner) : QDBusAbstractAdaptor(owner), owner_(owner) {}

public Q_SLOTS:
    void Activate(const QVariantMap& platform_data);
    void Open(const QStringList& uris, const QVariantMap& platform_data);
    void ActivateAction(const QString& action_name, const QVariantList& parameter, const QVariantMap& platform_data);

private:
    SingleInstance* owner_;
};

}  // namespace platform
