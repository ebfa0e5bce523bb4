#include "platform/qt/SingleInstance.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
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

std::unique_ptr<SingleInstance> SingleInstance::claim(const Options& options) {
    static std::atomic<int> connections{0};
    std::unique_ptr<SingleInstance> self(new SingleInstance);
    self->appId_ = options.appId;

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
            const auto reply =
                bus->interface()->registerService(options.appId, QDBusConnectionInterface::DontQueueService,
                                                  QDBusConnectionInterface::DontAllowReplacement);
            if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
                self->bus_ = bus;
                self->ownsName_ = true;
                // The lock too: a copy started where the bus can't be reached still finds this one.
                self->outcome_ = self->takeLock(options.fallbackFolder) ? Outcome::first : Outcome::otherRunning;
                return self;
            }
            bus->unregisterObject(path);
            if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceNotRegistered) {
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
                const auto answer = bus->call(call, QDBus::BlockWithGui, options.activateTimeoutMs);
                if (answer.type() == QDBusMessage::ErrorMessage) {
                    self->problem_ = "the running copy didn't answer: " + answer.errorMessage().toStdString();
                    self->outcome_ = Outcome::otherRunning;
                } else {
                    self->outcome_ = Outcome::activatedOther;
                }
                return self;
            }
            self->problem_ = "the name on the session bus could not be taken: " + reply.error().message().toStdString();
        }
    }

    // No session bus: the lock file alone keeps a second copy out.
    self->outcome_ = self->takeLock(options.fallbackFolder) ? Outcome::first : Outcome::otherRunning;
    return self;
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

bool SingleInstance::takeLock(const std::string& fallbackFolder) {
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
                if (locked.error().code == EWOULDBLOCK) return false;
                problem_ = "the lock file " + lockPath_ + " could not be locked: " + errnoText(locked.error().code);
                return true;
            }
            // Still the file at the path (nobody replaced it meanwhile): this copy holds the lock.
            struct stat named {};
            if (::lstat(lockPath_.c_str(), &named) == 0 && named.st_dev == status.st_dev &&
                named.st_ino == status.st_ino) {
                lock_ = std::move(lock);
                return true;
            }
            continue;
        }
        // Something else stands there: a folder, a link, a pipe, a device, another user's file.
        struct stat there {};
        if (opened) {
            there = status;
        } else if (::lstat(lockPath_.c_str(), &there) != 0) {
            if (errno == ENOENT) continue;  // gone meanwhile
            problem_ = "the lock file " + lockPath_ + " could not be opened: " + errnoText(openError);
            return true;
        } else if (S_ISREG(there.st_mode) && there.st_uid == ::geteuid()) {
            problem_ = "the lock file " + lockPath_ + " could not be opened: " + errnoText(openError);
            return true;
        }
        lock.reset();
        const char* kind = kindOf(there.st_mode);
        if (!clearPlace(lockPath_, there.st_mode)) {
            problem_ = std::string(kind) + " stands where the lock file " + lockPath_ +
                       " goes and could not be replaced: " + errnoText(errno);
            return true;
        }
        replaced_ = kind;
        Logger(appId_.toStdString(), "single-instance")
            .notice("Replaced {} that stood where the lock file goes: {}", kind, privateValue(lockPath_));
    }
    problem_ = "the lock file " + lockPath_ + " kept changing while it was taken";
    return true;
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
