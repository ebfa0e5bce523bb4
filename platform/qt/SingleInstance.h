#pragma once
// One copy of a program per user session. The first copy owns the program's name on the session
// bus and answers the desktop's application interface (org.freedesktop.Application) there; a later
// copy finds the name taken, asks the first to come forward, and goes. The first copy also holds a
// lock file in the user's runtime folder (else a folder the caller names), which keeps out a later
// copy that has no session bus to ask. The lock is only ever a regular file of this user, opened
// without following a link: a folder, a link, a pipe or another user's file in its place is
// replaced (and logged), never taken for another copy.

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/UniqueFd.h"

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
        /// How long a later copy waits for the first one's answer, in milliseconds.
        int activateTimeoutMs = 5000;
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
    /// Why the place could not be taken either way (the program then runs on its own).
    const std::string& problem() const { return problem_; }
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

private:
    SingleInstance() = default;
    /// Takes the lock file; false when another copy holds it (a file that can't be used is noted
    /// as the problem and does not stop this copy).
    bool takeLock(const std::string& fallbackFolder);
    Outcome outcome_ = Outcome::first;
    QString connectionName_;
    QString appId_;
    std::string lockPath_;
    std::string problem_;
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
