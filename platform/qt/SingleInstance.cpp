#include "platform/qt/SingleInstance.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/Logger.h"
#include "platform/PrivateFiles.h"
#include "platform/SystemError.h"
#include "platform/trash/TrashCalls.h"

namespace platform {

namespace {

constexpr const char* interfaceName = "org.freedesktop.Application";

/// The desktop's startup token of this launch, passed on so that the first copy may take the focus.
QVariantMap launchPlatformData() {
    QVariantMap data;
    if (const char* token = std::getenv("XDG_ACTIVATION_TOKEN"); token && *token)
        data.insert(QStringLiteral("activation-token"), QString::fromLocal8Bit(token));
    if (const char* id = std::getenv("DESKTOP_STARTUP_ID"); id && *id)
        data.insert(QStringLiteral("desktop-startup-id"), QString::fromLocal8Bit(id));
    return data;
}

std::string lockFolder(const std::string& fallback) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') return runtime;
    return fallback;
}

}  // namespace

void ApplicationInterface::Activate(const QVariantMap& platform_data) {
    if (owner_->onActivate) owner_->onActivate(platform_data);
}

void ApplicationInterface::Open(const QStringList& uris, const QVariantMap& platform_data) {
    if (owner_->onActivate) owner_->onActivate(platform_data);
    if (owner_->onOpen) owner_->onOpen(uris);
}

void ApplicationInterface::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}

QString SingleInstance::objectPath(const QString& appId) {
    QString path = QLatin1Char('/') + appId;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

std::string SingleInstance::lockFile(const std::string& folder, const QString& appId) {
    return (std::filesystem::path(folder) / (appId.toStdString() + ".lock")).string();
}

namespace {

/// The bus's answers to RequestName.
constexpr uint requestNameDoNotQueue = 4;
constexpr uint primaryOwner = 1, nameExists = 3, alreadyOwner = 4;

/// Waits for the call's answer, running this thread's events meanwhile, until it comes or the clock
/// passes the deadline; whether it came.
bool awaitAnswer(const QDBusPendingCall& call, const support::Clock& clock, support::SteadyTime deadline) {
    if (call.isFinished()) return true;
    QDBusPendingCallWatcher watcher(call);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (clock.steadyNow() >= deadline) loop.quit();
    });
    tick.start(50);
    if (!watcher.isFinished() && clock.steadyNow() < deadline) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return watcher.isFinished();
}

std::string secondsText(support::Duration duration) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(duration).count()) + " s";
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(const Options& options) {
    static std::atomic<int> connections{0};
    std::unique_ptr<SingleInstance> self(new SingleInstance);
    self->appId_ = options.appId;
    const support::Clock& clock = options.clock ? *options.clock : support::SystemClock::shared();

    std::optional<QDBusConnection> bus;
    if (!options.busAddress) {
        bus = QDBusConnection::sessionBus();
    } else if (!options.busAddress->isEmpty()) {
        self->connectionName_ = QStringLiteral("single-instance-%1").arg(++connections);
        bus = QDBusConnection::connectToBus(*options.busAddress, self->connectionName_);
    }
    if (bus && bus->isConnected() && bus->interface()) {
        const QString path = objectPath(options.appId);
        new ApplicationInterface(self.get());
        if (!bus->registerObject(path, self.get(), QDBusConnection::ExportAdaptors)) {
            self->problem_ = "the application interface could not be offered on the session bus";
        } else {
            // The name, with an answer awaited on the clock: a bus that doesn't answer leaves the
            // lock to decide.
            auto request = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
            request << options.appId << requestNameDoNotQueue;
            const QDBusPendingCall pending = bus->asyncCall(request);
            const bool answered = awaitAnswer(pending, clock, clock.steadyNow() + options.answerTimeout);
            const QDBusMessage reply = pending.reply();
            const uint code = answered && reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                                  ? reply.arguments().at(0).toUInt()
                                  : 0;
            if (code == primaryOwner || code == alreadyOwner) {
                self->bus_ = bus;
                self->ownsName_ = true;
                // The lock too: a copy started where the bus can't be reached still finds this one.
                // One that can't be used leaves the bus's answer to decide alone.
                switch (self->takeLock(options.fallbackFolder, self->lockProblem_)) {
                    case Lock::taken:
                        self->outcome_ = Outcome::first;
                        break;
                    case Lock::heldByAnother:
                        self->outcome_ = Outcome::otherRunning;
                        break;
                    case Lock::unusable:
                        self->outcome_ = Outcome::first;
                        Logger(options.appId.toStdString(), "single-instance")
                            .error("The session bus alone keeps a second copy out: {}",
                                   privateValue(self->lockProblem_));
                        break;
                }
                return self;
            }
            bus->unregisterObject(path);
            if (code == nameExists) {
                self->bus_ = bus;
                if (!options.activatesOther) {
                    self->outcome_ = Outcome::otherRunning;
                    return self;
                }
                // Another copy owns the name: it comes forward (and opens the addresses), this one goes.
                auto call = QDBusMessage::createMethodCall(
                    options.appId, path, interfaceName,
                    options.uris.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
                if (!options.uris.isEmpty()) call << options.uris;
                call << launchPlatformData();
                const QDBusPendingCall activation = bus->asyncCall(call);
                if (!awaitAnswer(activation, clock, clock.steadyNow() + options.answerTimeout)) {
                    self->problem_ = "the running copy didn't answer within " + secondsText(options.answerTimeout);
                    self->outcome_ = Outcome::otherRunning;
                } else if (activation.reply().type() == QDBusMessage::ErrorMessage) {
                    self->problem_ =
                        "the running copy didn't answer: " + activation.reply().errorMessage().toStdString();
                    self->outcome_ = Outcome::otherRunning;
                } else {
                    self->outcome_ = Outcome::activatedOther;
                }
                return self;
            }
            if (!answered) {
                self->problem_ = "the session bus didn't answer within " + secondsText(options.answerTimeout);
            } else {
                self->problem_ = "the name on the session bus could not be taken: " +
                                 (reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage().toStdString()
                                                                             : std::string("an unexpected answer"));
            }
        }
    }

    // No session bus (or none that answers): the lock file alone keeps a second copy out.
    self->outcome_ = self->byLockAlone(options.fallbackFolder);
    return self;
}

SingleInstance::Outcome SingleInstance::byLockAlone(const std::string& fallbackFolder) {
    std::string lockProblem;
    switch (takeLock(fallbackFolder, lockProblem)) {
        case Lock::taken:
            return Outcome::first;
        case Lock::heldByAnother:
            return Outcome::otherRunning;
        case Lock::unusable:
            break;
    }
    // Neither the bus nor the lock can tell whether another copy runs.
    problem_ = problem_.empty() ? lockProblem : problem_ + ", and " + lockProblem;
    return Outcome::unsure;
}

namespace {

/// What a file type is called in a report.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a link";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a file of another user";
}

/// Moves what stands at the path out of the way: a folder with something in it aside, under a new
/// name beside it; anything else is removed. A link is removed, never what it points to.
bool clearPlace(const std::string& path, mode_t mode) {
    if (!S_ISDIR(mode)) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    if (::rmdir(path.c_str()) == 0 || errno == ENOENT) return true;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string aside = path + ".replaced-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno != EEXIST) return errno == ENOENT;
    }
    return false;
}

}  // namespace

SingleInstance::Lock SingleInstance::takeLock(const std::string& fallbackFolder, std::string& problem) {
    const std::string folder = lockFolder(fallbackFolder);
    (void)makePrivateFolders(folder);
    lockPath_ = lockFile(folder, appId_);
    // Only a regular file of this user, opened without following a link and without waiting on
    // what is there, is the lock; anything else in its place is replaced, never taken for a copy.
    for (int attempt = 0; attempt < 4; ++attempt) {
        UniqueFd lock(
            ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600));
        const int openError = lock.valid() ? 0 : errno;
        struct stat status {};
        const bool opened = lock.valid() && ::fstat(lock.get(), &status) == 0;
        if (opened && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
            if (auto locked = lockExclusiveNoWait(lock.get()); !locked) {
                if (locked.error().code == EWOULDBLOCK) return Lock::heldByAnother;
                problem = "the lock file " + lockPath_ + " could not be locked: " + errnoText(locked.error().code);
                return Lock::unusable;
            }
            // Still the file at the path (nobody replaced it meanwhile): this copy holds the lock.
            struct stat named {};
            if (::lstat(lockPath_.c_str(), &named) == 0 && named.st_dev == status.st_dev &&
                named.st_ino == status.st_ino) {
                // Also as a record lock, which `lockIsHeld` can see without taking it.
                struct flock whole {};
                whole.l_type = F_WRLCK;
                whole.l_whence = SEEK_SET;
                (void)::fcntl(lock.get(), F_OFD_SETLK, &whole);
                lock_ = std::move(lock);
                return Lock::taken;
            }
            continue;
        }
        // Something else stands there: a folder, a link, a pipe, a device, another user's file.
        struct stat there {};
        if (opened) {
            there = status;
        } else if (::lstat(lockPath_.c_str(), &there) != 0) {
            if (errno == ENOENT) continue;  // gone meanwhile
            problem = "the lock file " + lockPath_ + " could not be opened: " + errnoText(openError);
            return Lock::unusable;
        } else if (S_ISREG(there.st_mode) && there.st_uid == ::geteuid()) {
            // This user's own file, which this user may not open: another copy may hold it still,
            // so it is never replaced.
            problem = "the lock file " + lockPath_ + " could not be opened: " + errnoText(openError);
            return Lock::unusable;
        }
        lock.reset();
        const char* kind = kindOf(there.st_mode);
        if (!clearPlace(lockPath_, there.st_mode)) {
            problem = std::string(kind) + " stands where the lock file " + lockPath_ +
                      " goes and could not be replaced: " + errnoText(errno);
            return Lock::unusable;
        }
        replaced_ = kind;
        Logger(appId_.toStdString(), "single-instance")
            .notice("Replaced {} that stood where the lock file goes: {}", kind, privateValue(lockPath_));
    }
    problem = "the lock file " + lockPath_ + " kept changing while it was taken";
    return Lock::unusable;
}

bool SingleInstance::lockIsHeld(const std::string& fallbackFolder, const QString& appId) {
    const std::string path = lockFile(lockFolder(fallbackFolder), appId);
    UniqueFd lock(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (!lock.valid() || ::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return false;
    // Asked, never taken: a copy taking its place at this moment is not disturbed.
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(lock.get(), F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

SingleInstance::~SingleInstance() {
    if (bus_) {
        if (ownsName_) {
            bus_->unregisterObject(objectPath(appId_));
            if (bus_->interface()) bus_->interface()->unregisterService(appId_);
        }
        bus_.reset();
    }
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

}  // namespace platform

#include "moc_SingleInstance.cpp"
