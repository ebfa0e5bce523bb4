// One copy per session, on a private session bus the test starts and, without a bus, by the lock
// file in the runtime folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/qt/BusProgram.h"
#include "platform/qt/SingleInstance.h"
#include "support/testing/AsNobody.h"
#include "support/testing/BusDaemon.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

using Outcome = SingleInstance::Outcome;

// One application object serves the whole process, since Qt allows only one at a time. The
// arguments are static because QCoreApplication keeps a reference to argc and the pointer to argv
// for its whole life.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "single-instance-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

/// A session bus of the test's own, stopped at the end.
struct PrivateBus : support::testing::BusDaemon {
    QString address() const { return QString::fromStdString(BusDaemon::address()); }
};

/// Sets an environment variable for one scope (unsets it when `value` is null).
struct ScopedVariable {
    std::string name;
    std::optional<std::string> old;
    // The old value is copied into a string before the change, because setenv may invalidate the
    // pointer getenv gave.
    ScopedVariable(std::string variable, const char* value) : name(std::move(variable)) {
        if (const char* before = std::getenv(name.c_str())) old = before;
        if (value) {
            ::setenv(name.c_str(), value, 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    // A variable that was unset is unset again, not left empty; the optional keeps the two cases
    // apart.
    ~ScopedVariable() {
        if (old) {
            ::setenv(name.c_str(), old->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
};

// The bus name, the object path /org/example/Pardle and the lock file's name in these tests all
// follow from this identifier.
const QString appId = QStringLiteral("org.example.Pardle");

TEST(SingleInstance, TheSecondCopyOnTheBusActivatesTheFirstAndTheNameIsFreeAgainAfterIt) {
    application();
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    support::testing::TempFolder folder{"pardle-instance"};
    ScopedVariable runtime("XDG_RUNTIME_DIR", folder.path().c_str());
    const SingleInstance::Options options{appId, bus.address(), folder.path()};

    // The claim lasts as long as the returned object: the tests free the name and the lock by
    // resetting it.
    auto first = SingleInstance::claim(options);
    EXPECT_EQ(first->outcome(), Outcome::first);
    EXPECT_EQ(first->problem(), "");
    // A copy that cannot reach the bus is kept out by the lock the first one also holds.
    EXPECT_EQ(first->lockPath(), folder.path() + "/org.example.Pardle.lock");
    // An empty address stands for a copy without a bus, so only the lock can answer here.
    EXPECT_EQ(SingleInstance::claim({appId, QString(), folder.path()})->outcome(), Outcome::otherRunning);
    std::vector<QVariantMap> activations;
    first->onActivate = [&](const QVariantMap& data) { activations.push_back(data); };

    {
        // The token a launcher leaves in the environment of the second copy has to reach the first
        // one as "activation-token" in the call's data.
        ScopedVariable token("XDG_ACTIVATION_TOKEN", "token-42");
        auto second = SingleInstance::claim(options);
        EXPECT_EQ(second->outcome(), Outcome::activatedOther);
        EXPECT_EQ(second->problem(), "");
    }
    // The call has been delivered by the time the second claim returned, although both copies live
    // in this process and the test runs no event loop itself.
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].value(QStringLiteral("activation-token")).toString(), QStringLiteral("token-42"));

    // The name stays the first copy's after the second is gone; when the first ends it is free.
    {
        // A connection of its own looks at the name from outside. The inner scope ends this handle
        // before the connection is closed by its name below.
        auto observer = QDBusConnection::connectToBus(bus.address(), QStringLiteral("observer"));
        EXPECT_TRUE(observer.interface()->isServiceRegistered(appId).value());
        first.reset();
        EXPECT_FALSE(observer.interface()->isServiceRegistered(appId).value());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("observer"));
    // The lock must be free too, not just the name: a lock still held would show here.
    auto again = SingleInstance::claim(options);
    EXPECT_EQ(again->outcome(), Outcome::first);
}

TEST(SingleInstance, AnswersTheDesktopsActivateCallOnItsObjectPath) {
    application();
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    support::testing::TempFolder folder{"pardle-instance"};
    ScopedVariable runtime("XDG_RUNTIME_DIR", folder.path().c_str());
    auto first = SingleInstance::claim({appId, bus.address(), folder.path()});
    ASSERT_EQ(first->outcome(), Outcome::first);
    int activations = 0;
    first->onActivate = [&](const QVariantMap&) { ++activations; };
    // Dots become slashes, and the hyphen, which a D-Bus object path can't contain, becomes an
    // underscore.
    EXPECT_EQ(SingleInstance::objectPath(QStringLiteral("org.example.Par-dle")), "/org/example/Par_dle");

    // What a launcher sends: org.freedesktop.Application.Activate(a{sv}) to the name's object path.
    auto launcher = QDBusConnection::connectToBus(bus.address(), QStringLiteral("launcher"));
    auto call =
        QDBusMessage::createMethodCall(appId, QStringLiteral("/org/example/Pardle"),
                                       QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    call << QVariantMap{};
    // BlockWithGui runs an event loop during the wait, so that calls can be handled on this thread
    // meanwhile; the limit is 5000 milliseconds.
    const auto answer = launcher.call(call, QDBus::BlockWithGui, 5000);
    EXPECT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
    EXPECT_EQ(activations, 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("launcher"));
}

TEST(SingleInstance, ASecondCopyWithAddressesHandsThemToTheFirstAndActionsDoNothing) {
    application();
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    support::testing::TempFolder folder{"pardle-instance"};
    ScopedVariable runtime("XDG_RUNTIME_DIR", folder.path().c_str());
    auto first = SingleInstance::claim({appId, bus.address(), folder.path()});
    ASSERT_EQ(first->outcome(), Outcome::first);
    std::vector<std::string> events;
    // Both callbacks write into one list, so the test sees their order as well as their number.
    first->onActivate = [&](const QVariantMap&) { events.push_back("activate"); };
    first->onOpen = [&](const QStringList& uris) {
        for (const auto& uri : uris) events.push_back("open " + uri.toStdString());
    };

    SingleInstance::Options second{appId, bus.address(), folder.path()};
    // The capitals in the first address check that it arrives unchanged.
    second.uris = {QStringLiteral("org.example.Pardle://What-Changed"), QStringLiteral("x:y")};
    EXPECT_EQ(SingleInstance::claim(second)->outcome(), Outcome::activatedOther);
    // The first copy is activated once, then gets the addresses in the order they were given.
    EXPECT_EQ(events, (std::vector<std::string>{"activate", "open org.example.Pardle://What-Changed", "open x:y"}));

    events.clear();
    auto launcher = QDBusConnection::connectToBus(bus.address(), QStringLiteral("launcher"));
    auto call =
        QDBusMessage::createMethodCall(appId, QStringLiteral("/org/example/Pardle"),
                                       QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
    // The arguments must match the interface's signature: the action's name, a list of parameters
    // (av) and the platform data (a{sv}).
    call << QStringLiteral("quit") << QVariantList{} << QVariantMap{};
    const auto answer = launcher.call(call, QDBus::BlockWithGui, 5000);
    // The call is answered without an error although the action has no effect, so a launcher sees
    // no failure.
    EXPECT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
    EXPECT_TRUE(events.empty());
    QDBusConnection::disconnectFromBus(QStringLiteral("launcher"));
}

TEST(SingleInstance, ACopyThatDoesNotActivateTheFirstJustEndsAndOnlyTheFirstOwnsTheBus) {
    application();
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    support::testing::TempFolder folder{"pardle-instance"};
    ScopedVariable runtime("XDG_RUNTIME_DIR", folder.path().c_str());
    SingleInstance::Options options{appId, bus.address(), folder.path()};
    // With this off, a second copy reports otherRunning instead of activatedOther, and the first
    // one hears nothing of it.
    options.activatesOther = false;
    auto first = SingleInstance::claim(options);
    ASSERT_EQ(first->outcome(), Outcome::first);
    int activations = 0;
    first->onActivate = [&](const QVariantMap&) { ++activations; };
    ASSERT_TRUE(first->ownedBus());
    // The unique name of the connection equals the owner the bus reports, which proves that
    // ownedBus is the very connection holding the name.
    EXPECT_EQ(first->ownedBus()->interface()->serviceOwner(appId).value(), first->ownedBus()->baseService());

    auto second = SingleInstance::claim(options);
    EXPECT_EQ(second->outcome(), Outcome::otherRunning);
    EXPECT_EQ(second->problem(), "");
    EXPECT_FALSE(second->ownedBus());
    EXPECT_EQ(activations, 0);
    // Without a bus the first copy's lock keeps a copy out too; that one owns no bus either.
    auto unreached = SingleInstance::claim({appId, QString(), folder.path()});
    // An empty address and default options otherwise: the outcome is the same as on the bus, but
    // it comes from the lock.
    EXPECT_EQ(unreached->outcome(), Outcome::otherRunning);
    EXPECT_FALSE(unreached->ownedBus());
}

/// A program of the session: owns a name and serves `Quit`, which gives the name up.
class QuittingProgram : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.Program")
public:
    // Keeps a handle to the caller's connection; the caller closes that connection by its name
    // after this object has ended.
    explicit QuittingProgram(QDBusConnection bus) : bus_(std::move(bus)) {}
    bool start(const QString& name) {
        name_ = name;
        // The object is registered before the name, so whoever sees the name owned can already
        // call Quit. Only slots marked Q_SCRIPTABLE are exported.
        return bus_.registerObject(QStringLiteral("/"), this, QDBusConnection::ExportScriptableSlots) &&
               bus_.registerService(name);
    }
    // When false, Quit is counted and answered but the name is kept, as with a program that hangs
    // while ending.
    bool quitsWhenAsked = true;
    int quitCalls = 0;
public Q_SLOTS:
    Q_SCRIPTABLE void Quit() {
        ++quitCalls;
        // The name is given up from the event loop, after Quit has returned, so the caller's
        // answer goes out first. Passing this as context drops the timer if the object ends before
        // it fires.
        if (quitsWhenAsked) QTimer::singleShot(0, this, [this] { bus_.unregisterService(name_); });
    }

private:
    QDBusConnection bus_;
    QString name_;
};

TEST(BusProgram, RunsWhileItsNameHasAnOwnerQuitsWhenAskedAndTheWaitEndsWhenTheNameIsFreeOrOnTheClock) {
    application();
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const QString name = QStringLiteral("org.example.Pardle.agent");
    BusProgram program({name, QStringLiteral("/"), QStringLiteral("org.example.Program"), bus.address()});
    EXPECT_FALSE(program.isRunning());
    // Nobody owns the name yet, so the wait is over at once and the real clock costs no time.
    EXPECT_TRUE(program.waitUntilGone(std::chrono::seconds(10), support::SystemClock::shared()));

    // Declared outside the block so that the connection outlives the agent, which uses it to serve
    // its object and name.
    auto agentBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("agent"));
    {
        QuittingProgram agent(agentBus);
        ASSERT_TRUE(agent.start(name));
        ASSERT_EQ(program.owners().size(), 1u);
        // Owners are given as unique connection names, not as the well-known name asked about.
        EXPECT_EQ(program.owners()[0], agentBus.baseService());

        // A copy that does not go: the wait ends when the clock passes the deadline.
        agent.quitsWhenAsked = false;
        // The deadline is measured on this clock, which stands still until the test moves it; ten
        // seconds of waiting take a few milliseconds.
        support::ManualClock clock;
        // True means that the request was delivered, not that the program has gone: this agent
        // stays.
        EXPECT_TRUE(program.quit());
        // The timer fires only if the wait runs the event loop. It then moves the clock by 11
        // seconds, past the limit of 10.
        QTimer::singleShot(20, [&] { clock.advance(11.0); });
        EXPECT_FALSE(program.waitUntilGone(std::chrono::seconds(10), clock));
        EXPECT_EQ(agent.quitCalls, 1);

        agent.quitsWhenAsked = true;
        EXPECT_TRUE(program.quit());
        // Nothing moves the clock any more, so only the loss of the name can end this wait.
        EXPECT_TRUE(program.waitUntilGone(std::chrono::seconds(10), clock));
        EXPECT_EQ(agent.quitCalls, 2);
        EXPECT_FALSE(program.isRunning());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("agent"));
}

TEST(SingleInstance, WithoutABusTheLockInTheRuntimeFolderKeepsTheSecondCopyOut) {
    application();
    support::testing::TempFolder runtime{"pardle-runtime"};
    support::testing::TempFolder support{"pardle-support"};
    struct Case {
        const char* name;
        const char* runtimeVariable;
        std::string folder;
    };
    // Only an absolute XDG_RUNTIME_DIR is used. When it is unset or relative, the lock goes to the
    // folder given in the options, which needn't exist beforehand.
    const Case cases[] = {
        {"runtime folder", runtime.path().c_str(), runtime.path()},
        {"no runtime folder", nullptr, support.path() + "/Pardle"},
        {"a relative runtime folder", "relative/run", support.path() + "/Pardle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedVariable variable("XDG_RUNTIME_DIR", c.runtimeVariable);
        const SingleInstance::Options options{appId, QString(), support.path() + "/Pardle"};
        auto first = SingleInstance::claim(options);
        EXPECT_EQ(first->outcome(), Outcome::first);
        EXPECT_EQ(first->problem(), "");
        EXPECT_EQ(first->lockPath(), c.folder + "/org.example.Pardle.lock");
        // Both claims are made in one process, so this needs a lock that tells two openings of the
        // file apart, not one that belongs to the process.
        EXPECT_EQ(SingleInstance::claim(options)->outcome(), Outcome::otherRunning);
        first.reset();
        // The copy kept out before must have left nothing behind that blocks a later claim.
        EXPECT_EQ(SingleInstance::claim(options)->outcome(), Outcome::first);
    }
}

TEST(SingleInstance, AnythingButTheUsersOwnFileWhereTheLockGoesIsReplacedNeverTakenForAnotherCopy) {
    application();
    support::testing::TempFolder runtime{"pardle-runtime"};
    ScopedVariable variable("XDG_RUNTIME_DIR", runtime.path().c_str());
    const SingleInstance::Options options{appId, QString(), runtime.path()};
    // Each case plants something at this path, the one place where the claim looks for its lock.
    const std::string lock = SingleInstance::lockFile(runtime.path(), appId);
    const std::string target = runtime.file("target");
    // Kept outside the cases because the lock lasts only while the descriptor is open: the last
    // plant opens it, and the end of the loop closes it.
    int held = -1;  // another user's process holding its file's lock
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::string replaced;
    };
    // The order matters: both link cases use the same target, which must not exist for the
    // dangling link and is written only by the case after it.
    const Case cases[] = {
        {"an empty folder", [&] { ::mkdir(lock.c_str(), 0700); }, "a folder"},
        {"a folder with a file in it",
         [&] {
             ::mkdir(lock.c_str(), 0700);
             std::ofstream(lock + "/kept") << "kept";
         },
         "a folder"},
        {"a dangling link", [&] { ::symlink(target.c_str(), lock.c_str()); }, "a link"},
        {"a link to a file",
         [&] {
             std::ofstream(target) << "untouched";
             ::symlink(target.c_str(), lock.c_str());
         },
         "a link"},
        {"a pipe", [&] { ::mkfifo(lock.c_str(), 0600); }, "a pipe"},
        {"another user's file, locked",
         [&] {
             // Creates an empty file, which is then given to user 65534; changing the owner takes
             // root's rights.
             std::ofstream(lock) << "";
             ::chown(lock.c_str(), 65534, 65534);
             // Reading rights are enough for flock, and the lock stays on this open file. If the
             // claim respected it, the outcome would be otherRunning instead of first.
             held = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
             ::flock(held, LOCK_EX | LOCK_NB);
         },
         "a file of another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        auto first = SingleInstance::claim(options);
        EXPECT_EQ(first->outcome(), Outcome::first);
        EXPECT_EQ(first->problem(), "");
        // The claim reports what stood in the way, in words, and still counts as a success without
        // a problem.
        EXPECT_EQ(first->replaced(), c.replaced);
        struct stat status {};
        // lstat looks at the path itself, so a link left in place would show as a link and not as
        // the file it leads to.
        ASSERT_EQ(::lstat(lock.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_uid, ::geteuid());
        // Now the lock is real: it keeps a second copy out.
        auto second = SingleInstance::claim(options);
        EXPECT_EQ(second->outcome(), Outcome::otherRunning);
        // The file is now the user's own, so the second copy finds nothing to replace.
        EXPECT_EQ(second->replaced(), "");
        first.reset();
        // Checked at once, because the next case creates the target itself.
        if (std::string_view(c.name) == "a dangling link") {
            EXPECT_FALSE(std::filesystem::exists(target)) << "made through the link";
        }

        std::error_code ignored;
        // Clears the path for the next case; the error code keeps a file that is already gone from
        // throwing.
        std::filesystem::remove(lock, ignored);
        if (held >= 0) ::close(held);
        held = -1;
    }
    // Nothing was made or changed through a link, and a folder's contents were kept aside.
    std::ifstream linked(target);
    std::string text;
    std::getline(linked, text);
    EXPECT_EQ(text, "untouched");
    int keptAside = 0;
    // Looks inside each entry, since the folder set aside has a new name the test doesn't know.
    // The empty folder has no such file, so exactly one entry counts.
    for (const auto& entry : std::filesystem::directory_iterator(runtime.path()))
        if (std::filesystem::exists(entry.path() / "kept")) ++keptAside;
    EXPECT_EQ(keptAside, 1);
}

/// The outcome of a claim without a bus in a forked child run as nobody, with the runtime folder
/// `runtime`: 0 first, 1 other running, 2 unsure with `problemPart` in the problem, 3 otherwise,
/// 100 when the child could not drop to nobody.
int claimAsNobody(const std::string& runtime, const std::string& problemPart) {
    // The variable is set in the child process only, so this process keeps its own environment and
    // needs no ScopedVariable.
    return support::testing::exitCodeAsNobody([&] {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const auto claimed = SingleInstance::claim({appId, QString(), runtime});
        switch (claimed->outcome()) {
            case Outcome::first:
                return 0;
            case Outcome::otherRunning:
                return 1;
            case Outcome::unsure:
                // Being unsure is not enough: the reason must contain the expected text, otherwise
                // the code is 3 and the case fails. An empty text matches any reason.
                return claimed->problem().find(problemPart) != std::string::npos ? 2 : 3;
            default:
                return 3;
        }
    });
}

TEST(SingleInstance, ALockThatCantBeOpenedOrReplacedIsNeverFirstWithoutABus) {
    application();
    const uid_t nobody = support::testing::nobody;
    // The user's own runtime folder (nobody's here), and a folder every user shares, sticky as /tmp.
    support::testing::TempFolder top{"pardle-runtime"};
    ::chmod(top.path().c_str(), 0755);
    // The umask may cut the mode given to mkdir, so the shared folder gets its sticky 01777 from a
    // separate chmod.
    const std::string own = top.file("own"), shared = top.file("shared");
    ::mkdir(own.c_str(), 0700);
    // Giving files to another user takes root's rights, which this test needs throughout.
    ASSERT_EQ(::chown(own.c_str(), nobody, nobody), 0);
    ::mkdir(shared.c_str(), 0777);
    ::chmod(shared.c_str(), 01777);
    const auto lockIn = [](const std::string& folder) { return SingleInstance::lockFile(folder, appId); };
    // Removes what the case before left, so that mode and owner start afresh; three cases share
    // one path. The result is false when the owner couldn't be changed.
    const auto plant = [](const std::string& path, mode_t mode, uid_t owner) {
        std::filesystem::remove(path);
        std::ofstream(path) << "";
        ::chmod(path.c_str(), mode);
        return ::chown(path.c_str(), owner, owner) == 0;
    };
    struct Case {
        const char* name;
        std::string folder;
        mode_t mode;
        uid_t owner;
        int outcome;
        std::string problem;
    };
    // Mode 0400 lets the owner read but not write, and is still expected to be refused. In the
    // sticky folder nobody can neither remove nor rename root's file, hence the other message,
    // Operation not permitted.
    const Case cases[] = {
        {"the user's own lock file, 0600", own, 0600, nobody, 0, ""},
        {"the user's own lock file, 000", own, 0000, nobody, 2, "could not be opened: Permission denied"},
        {"the user's own lock file, 0400", own, 0400, nobody, 2, "could not be opened: Permission denied"},
        {"another user's file in a shared folder", shared, 0644, 0, 2,
         "a file of another user stands where the lock file " + lockIn(shared) +
             " goes and could not be replaced: Operation not permitted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(plant(lockIn(c.folder), c.mode, c.owner));
        // Code 2 already includes the comparison of the problem's text; code 100 would mean that
        // the child never became nobody.
        EXPECT_EQ(claimAsNobody(c.folder, c.problem), c.outcome);
        // Nothing was replaced: a copy that may hold the user's own file keeps it.
        struct stat status {};
        ASSERT_EQ(::lstat(lockIn(c.folder).c_str(), &status), 0);
        // The mask drops the file type and leaves the permission bits, including set-user,
        // set-group and sticky.
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(status.st_uid, c.owner);
    }
}

TEST(SingleInstance, WithABusItsAnswerAloneDecidesWhenTheLockCantBeUsed) {
    application();
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    // A lock folder that can't be made: a file stands where it goes.
    support::testing::TempFolder folder{"pardle-instance"};
    // The path goes through a regular file, so any attempt to create or open something below it
    // fails with Not a directory, even for root.
    const std::string blocked = folder.write("file", "x") + "/run";
    ScopedVariable runtime("XDG_RUNTIME_DIR", blocked.c_str());
    const SingleInstance::Options options{appId, bus.address(), blocked};

    auto first = SingleInstance::claim(options);
    EXPECT_EQ(first->outcome(), Outcome::first);
    EXPECT_TRUE(first->ownedBus());
    EXPECT_EQ(first->problem(), "");
    // The lock's failure is kept apart from problem(), which stays empty: the bus has settled the
    // question, so the failure isn't one of the claim.
    EXPECT_EQ(first->lockProblem(),
              "the lock file " + blocked + "/org.example.Pardle.lock could not be opened: Not a directory");
    // A copy on the bus finds the first and asks it to come forward; one without a bus can't tell,
    // and says why.
    EXPECT_EQ(SingleInstance::claim(options)->outcome(), Outcome::activatedOther);
    const auto unreached = SingleInstance::claim({appId, QString(), blocked});
    // With neither a bus nor a usable lock, the claim must not say first, as another copy could be
    // running.
    EXPECT_EQ(unreached->outcome(), Outcome::unsure);
    EXPECT_EQ(unreached->problem(), first->lockProblem());
    // A lock that can't be opened counts as not held, although a first copy does run here.
    EXPECT_FALSE(SingleInstance::lockIsHeld(blocked, appId));
    first.reset();
    // With the first copy gone the name is free, and the same unusable lock doesn't keep the next
    // one from being first.
    EXPECT_EQ(SingleInstance::claim(options)->outcome(), Outcome::first);
}

/// A copy of the program that owns its name on the bus and never answers what it is asked.
class SilentCopy : public QDBusVirtualObject {
public:
    explicit SilentCopy(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("silent"))) {
        // The object is registered before the name, so an Activate call can't arrive while nothing
        // is there to take it.
        registered = bus_.registerVirtualObject(SingleInstance::objectPath(appId), this) && bus_.registerService(appId);
    }
    ~SilentCopy() override {
        // The connection is shared by its name and would otherwise go on pointing to this object
        // after it has ended.
        bus_.unregisterObject(SingleInstance::objectPath(appId));
        QDBusConnection::disconnectFromBus(QStringLiteral("silent"));
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        // Other members are swallowed too but not counted, so the number covers activation
        // requests alone.
        if (message.member() == QStringLiteral("Activate")) ++asked;
        // False would make Qt send an error reply, and the caller's wait would end at once instead
        // of running to its limit.
        return true;  // taken, and never answered
    }
    bool registered = false;
    int asked = 0;

private:
    QDBusConnection bus_;
};

TEST(SingleInstance, TheWaitForAnAnswerEndsWhenTheClockPassesItsLimit) {
    application();
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    support::testing::TempFolder folder{"pardle-instance"};
    ScopedVariable runtime("XDG_RUNTIME_DIR", folder.path().c_str());
    // This copy takes the name only and holds no lock, so it is the bus that tells the claim of a
    // running copy.
    SilentCopy silent(bus.address());
    ASSERT_TRUE(silent.registered);

    // The copy waits for the first one's answer an hour on its clock, which passes in a moment.
    support::ManualClock clock;
    SingleInstance::Options options{appId, bus.address(), folder.path()};
    options.clock = &clock;
    // Measured on the clock given in the options, which moves only when the timers below advance
    // it.
    options.answerTimeout = std::chrono::hours(1);
    bool advanced = false;
    // The time passes in two steps: after 1800 seconds the wait must go on, and at 3601 it is past
    // the limit of 3600. The flag is set before the second step, so a claim that ended at the half
    // would leave it false.
    QTimer::singleShot(20, [&] {
        clock.advance(1800.0);
        QTimer::singleShot(20, [&] {
            advanced = true;
            clock.advance(1801.0);
        });
    });
    const auto second = SingleInstance::claim(options);
    EXPECT_TRUE(advanced) << "it returned before its hour had passed";
    // The silent copy still owns the name, so the claim gives up on the answer but doesn't become
    // first.
    EXPECT_EQ(second->outcome(), Outcome::otherRunning);
    EXPECT_EQ(second->problem(), "the running copy didn't answer within 3600 s");
    // The request is sent once and not repeated during the wait.
    EXPECT_EQ(silent.asked, 1);
}

TEST(SingleInstance, TheLockTellsALaterCopyThatTheFirstRunsWithoutBeingTaken) {
    application();
    support::testing::TempFolder runtime{"pardle-runtime"};
    ScopedVariable variable("XDG_RUNTIME_DIR", runtime.path().c_str());
    const std::string lock = SingleInstance::lockFile(runtime.path(), appId);
    EXPECT_FALSE(SingleInstance::lockIsHeld(runtime.path(), appId)) << "no file";
    std::ofstream(lock) << "";
    // The file alone means nothing, as it may be left from a copy that has ended; what counts is a
    // lock held on it.
    EXPECT_FALSE(SingleInstance::lockIsHeld(runtime.path(), appId)) << "a file nobody holds";
    {
        auto first = SingleInstance::claim({appId, QString(), runtime.path()});
        ASSERT_EQ(first->outcome(), Outcome::first);
        EXPECT_TRUE(SingleInstance::lockIsHeld(runtime.path(), appId));
        // Asking took nothing: the lock still keeps a later copy out, and the first still holds it.
        EXPECT_TRUE(SingleInstance::lockIsHeld(runtime.path(), appId));
        // A copy kept out ends at once here, and its end must not release the lock of the first.
        EXPECT_EQ(SingleInstance::claim({appId, QString(), runtime.path()})->outcome(), Outcome::otherRunning);
    }
    EXPECT_FALSE(SingleInstance::lockIsHeld(runtime.path(), appId)) << "the first copy is gone";
    EXPECT_EQ(SingleInstance::claim({appId, QString(), runtime.path()})->outcome(), Outcome::first);
    // Another user's file, even one that user holds, is not a copy of this user's program.
    std::filesystem::remove(lock);
    // An empty file again, now given to another user, which takes root's rights.
    std::ofstream(lock) << "";
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
    // Opened for writing as well, because a write lock on a descriptor needs that.
    const int held = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    // Start and length stay zero, which covers the file from its beginning to its end, however
    // long it grows.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // This kind of lock belongs to the open file and not to the process, so it would block another
    // opening made in this same process.
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
    // The lock really is held here, so the answer false comes from the file's owner and not from a
    // free lock.
    EXPECT_FALSE(SingleInstance::lockIsHeld(runtime.path(), appId));
    ::close(held);
}
}  // namespace
}  // namespace platform

#include "SingleInstanceTests.moc"
