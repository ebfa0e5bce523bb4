// The program PardleAgent on a private session bus, offscreen: it owns its name, a second copy
// leaves at once with status 0, and `Quit` ends it. And the panel item's image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QLocale>
#include <chrono>
#include <thread>

#include "agent/tray/LabelRenderer.h"
#include "platform/ProcessLauncher.h"
#include "support/testing/PrivateSessionBus.h"
#include "support/testing/TempFolder.h"

namespace agent {
namespace {

const QString agentName = QStringLiteral(PARDLE_APP_IDENTIFIER ".agent");

platform::ProcessRequest agentRequest(const support::testing::TempFolder& temp) {
    platform::ProcessRequest request;
    request.executable = PARDLE_AGENT_EXECUTABLE;
    request.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                           {"HOME", temp.path()},
                           {"XDG_DATA_HOME", temp.path() + "/data"},
                           {"XDG_CONFIG_HOME", temp.path() + "/config"},
                           {"XDG_RUNTIME_DIR", temp.path()}};
    request.standardOutput = platform::OutputTarget::captured(1 << 20);
    request.standardError = platform::OutputTarget::captured(1 << 20);
    return request;
}

bool nameHasOwner() {
    auto* bus = QDBusConnection::sessionBus().interface();
    return bus != nullptr && bus->isServiceRegistered(agentName).value();
}

/// Waits for the bus to show the name's owner as wanted (a safety limit, not a timing).
bool awaitOwner(bool wanted) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (nameHasOwner() != wanted) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(AgentProgram, OneCopyPerSessionAndQuit) {
    support::testing::TempFolder temp;
    std::optional<support::Result<platform::ProcessResult, platform::LaunchError>> first;
    std::thread running([&] { first = platform::ProcessLauncher::run(agentRequest(temp)); });
    ASSERT_TRUE(awaitOwner(true));

    // A second copy finds the name taken and leaves before its model starts.
    auto second = platform::ProcessLauncher::run(agentRequest(temp));
    ASSERT_TRUE(second) << second.error().description();
    EXPECT_TRUE(second->termination.succeeded()) << second->standardError;
    EXPECT_TRUE(nameHasOwner());

    auto call = QDBusMessage::createMethodCall(agentName, "/", "org.pardle.Agent", "Quit");
    auto reply = QDBusConnection::sessionBus().call(call);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    running.join();
    ASSERT_TRUE(first && *first);
    EXPECT_TRUE((*first)->termination.succeeded()) << (*first)->standardError;
    EXPECT_FALSE(nameHasOwner());
    // The first copy's history is where the application keeps it.
    EXPECT_TRUE(std::filesystem::exists(temp.path() + "/data/" PARDLE_APP_IDENTIFIER "/History/history.sqlite"));
}

TEST(LabelImage, TwiceThePointsInPixelsAndOneColour) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    history::SpaceSample space;
    space.available = 45'600'000'000;
    history::HistorySettings load;
    load.showsLoad = true;
    for (const auto& label :
         {MenuBarLabel::make({}, space, std::nullopt), MenuBarLabel::make({}, std::nullopt, std::nullopt),
          MenuBarLabel::make(load, space, std::nullopt)}) {
        const auto points = labelSize(label);
        const auto image = renderLabel(label, 2);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), static_cast<int>(std::ceil(points.width() * 2)));
        EXPECT_EQ(image.height(), static_cast<int>(std::ceil(points.height() * 2)));
        EXPECT_EQ(image.devicePixelRatio(), 2);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 0) continue;
                ++drawn;
                EXPECT_EQ(pixel.red() + pixel.green() + pixel.blue(), 0) << x << "," << y;
            }
        }
        EXPECT_GT(drawn, 20);
    }
    EXPECT_GT(labelSize(MenuBarLabel::make(load, space, std::nullopt)).width(),
              labelSize(MenuBarLabel::make({}, space, std::nullopt)).width());
}

}  // namespace
}  // namespace agent

int main(int argc, char** argv) {
    return support::testing::runTestsOnPrivateSessionBus<QGuiApplication>(argc, argv);
}
