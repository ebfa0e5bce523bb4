// One copy per session, on a private session bus the test starts and, without a bus, by the lock
// file in the runtime folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <cstdlib>
#include <filesystem>

#include "platform/qt/SingleInstance.h"
#include "support/testing/BusDaemon.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

using Outcome = SingleInstance::Outcome;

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
    ScopedVariable(std::string variable, const char* value) : name(std::move(variable)) {
        if (const char* before = std::getenv(name.c_str())) old = before;
        if (value) {
            ::setenv(name.c_str(), value, 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    ~ScopedVariable() {
        if (old) {
            ::setenv(name.c_str(), old->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
};

const QString appId = QStringLiteral("org.example.Pardle");

TEST(SingleInstance, TheSecondCopyOnTheBusActivatesTheFirstAndTheNameIsFreeAgainAfterIt) {
    application();
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    support::testing::TempFolder folder{"pardle-instance"};
    ScopedVariable runtime("XDG_RUNTIME_DIR", folder.path().c_str());
    const SingleInstance::Options options{appId, bus.address(), folder.path()};

    auto first = SingleInstance::claim(options);
    EXPECT_EQ(first->outcome(), Outcome::first);
    EXPECT_EQ(first->problem(), "");
    // A copy that cannot reach the bus is kept out by the lock the first one also holds.
    EXPECT_EQ(first->lockPath(), folder.path() + "/org.example.Pardle.lock");
    EXPECT_EQ(SingleInstance::claim({appId, QString(), folder.path()})->outcome(), Outcome::otherRunning);
    std::vector<QVariantMap> activations;
    first->onActivate = [&](const QVariantMap& data) { activations.push_back(data); };

    {
        ScopedVariable token("XDG_ACTIVATION_TOKEN", "token-42");
        auto second = SingleInstance::claim(options);
        EXPECT_EQ(second->outcome(), Outcome::activatedOther);
        EXPECT_EQ(second->problem(), "");
    }
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].value(QStringLiteral("activation-token")).toString(), QStringLiteral("token-42"));

    // The name stays the first copy's after the second is gone; when the first ends it is free.
    {
        auto observer = QDBusConnection::connectToBus(bus.address(), QStringLiteral("observer"));
        EXPECT_TRUE(observer.interface()->isServiceRegistered(appId).value());
        first.reset();
        EXPECT_FALSE(observer.interface()->isServiceRegistered(appId).value());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("observer"));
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
    EXPECT_EQ(SingleInstance::objectPath(QStringLiteral("org.example.Par-dle")), "/org/example/Par_dle");

    // What a launcher sends: org.freedesktop.Application.Activate(a{sv}) to the name's object path.
    auto launcher = QDBusConnection::connectToBus(bus.address(), QStringLiteral("launcher"));
    auto call =
        QDBusMessage::createMethodCall(appId, QStringLiteral("/org/example/Pardle"),
                                       QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    call << QVariantMap{};
    const auto answer = launcher.call(call, QDBus::BlockWithGui, 5000);
    EXPECT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
    EXPECT_EQ(activations, 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("launcher"));
}

TEST(SingleInstance, ACopyThatDoesNotActivateTheFirstJustEndsAndOnlyTheFirstOwnsTheBus) {
    application();
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    support::testing::TempFolder folder{"pardle-instance"};
    ScopedVariable runtime("XDG_RUNTIME_DIR", folder.path().c_str());
    SingleInstance::Options options{appId, bus.address(), folder.path()};
    options.activatesOther = false;
    auto first = SingleInstance::claim(options);
    ASSERT_EQ(first->outcome(), Outcome::first);
    int activations = 0;
    first->onActivate = [&](const QVariantMap&) { ++activations; };
    ASSERT_TRUE(first->ownedBus());
    EXPECT_EQ(first->ownedBus()->interface()->serviceOwner(appId).value(), first->ownedBus()->baseService());

    auto second = SingleInstance::claim(options);
    EXPECT_EQ(second->outcome(), Outcome::otherRunning);
    EXPECT_EQ(second->problem(), "");
    EXPECT_FALSE(second->ownedBus());
    EXPECT_EQ(activations, 0);
    // Without a bus the first copy's lock keeps a copy out too; that one owns no bus either.
    auto unreached = SingleInstance::claim({appId, QString(), folder.path()});
    EXPECT_EQ(unreached->outcome(), Outcome::otherRunning);
    EXPECT_FALSE(unreached->ownedBus());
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
        EXPECT_EQ(SingleInstance::claim(options)->outcome(), Outcome::otherRunning);
        first.reset();
        EXPECT_EQ(SingleInstance::claim(options)->outcome(), Outcome::first);
    }
}

}  // namespace
}  // namespace platform
