// The program PardleAgent on a private session bus, offscreen: it owns its name, a second copy
// leaves at once with status 0, and `Quit` ends it. Its panel item as a panel host receives it over
// the bus: its pictures at every size, readable on a light and a dark panel, its title, its text
// beside the picture (the free space df counts), its tooltip and its menu, whose "Quit" ends it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QLocale>
#include <chrono>
#include <cmath>
#include <thread>

#include "agent/tray/TrayPictures.h"
#include "platform/ProcessLauncher.h"
#include "platform/qt/StatusNotifierItem.h"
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

// Whoever sees the name may ask the agent to quit at once: a `Quit` sent the moment the name
// appears is answered, and ends it, even while the agent is still starting.
TEST(AgentProgram, AQuitSentTheMomentTheNameAppearsEndsIt) {
    support::testing::TempFolder temp;
    QDBusServiceWatcher names(agentName, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration);
    std::optional<QDBusPendingCall> quit;
    QObject::connect(&names, &QDBusServiceWatcher::serviceRegistered, [&] {
        if (!quit)
            quit = QDBusConnection::sessionBus().asyncCall(
                QDBusMessage::createMethodCall(agentName, "/", "org.pardle.Agent", "Quit"));
    });
    std::optional<support::Result<platform::ProcessResult, platform::LaunchError>> result;
    std::thread running([&] { result = platform::ProcessLauncher::run(agentRequest(temp)); });
    while (!quit || !quit->isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(quit->reply().type(), QDBusMessage::ReplyMessage) << quit->reply().errorMessage().toStdString();
    running.join();  // the ctest time-out bounds an agent that didn't quit
    ASSERT_TRUE(result && *result);
    EXPECT_TRUE((*result)->termination.succeeded()) << (*result)->standardError;
    EXPECT_FALSE(nameHasOwner());
}

/// The relative luminance of a colour (WCAG).
double luminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

/// The share of a picture's pixels that, drawn on a panel of that colour, stand out from it by at
/// least 3:1 (the contrast a symbol needs to be made out).
double readableShare(const QImage& picture, const QColor& panel) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const double background = luminance(panel);
    int readable = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const double alpha = pixel.alphaF();
            const QColor shown =
                QColor::fromRgbF(static_cast<float>(pixel.redF() * alpha + panel.redF() * (1 - alpha)),
                                 static_cast<float>(pixel.greenF() * alpha + panel.greenF() * (1 - alpha)),
                                 static_cast<float>(pixel.blueF() * alpha + panel.blueF() * (1 - alpha)));
            const double l = luminance(shown);
            const double ratio = (std::max(l, background) + 0.05) / (std::min(l, background) + 0.05);
            if (ratio >= 3) ++readable;
        }
    }
    return static_cast<double>(readable) / (image.width() * image.height());
}

/// Panels as desktops draw them: light (GNOME's, Xfce's), dark (GNOME's top bar, KDE's Breeze
/// Dark), black and white.
const QColor panels[] = {QColor(0xf6, 0xf5, 0xf4),
                         QColor(0xde, 0xdd, 0xda),
                         QColor(0x24, 0x24, 0x24),
                         QColor(0x31, 0x36, 0x3b),
                         Qt::black,
                         Qt::white};

TEST(TrayPictures, EverySizeIsSquareAndReadsOnLightAndDarkPanels) {
    EXPECT_EQ(trayPictureSizes(1), (QList<int>{16, 22, 24, 32, 48}));
    EXPECT_EQ(trayPictureSizes(2), (QList<int>{16, 22, 24, 32, 44, 48, 64, 96}));
    EXPECT_EQ(trayPictureSizes(1.5), (QList<int>{16, 22, 24, 32, 33, 36, 48, 72}));

    history::SpaceSample space{support::Date{}, std::nullopt, 500'000'000'000, 0};
    history::HistorySettings load;
    load.showsLoad = true;
    AgentLoad reading;
    reading.cpu = system_monitor::CPULoad{0.07, 0.05, 0.02, {}};
    reading.memory = system_monitor::MemoryUsage{};
    reading.memory->physical = 16;
    reading.memory->app = 15;
    for (const auto& [ink, outline] :
         {trayColours(QPalette(Qt::black, Qt::white, Qt::white, Qt::gray, Qt::gray, Qt::black, Qt::white)),
          std::pair<QColor, QColor>{QColor(0xee, 0xee, 0xee), QColor(0x2b, 0x2b, 0x2b)}}) {
        for (const double free : {0.0, 0.3, 1.0}) {
            space.available = static_cast<std::int64_t>(free * 500'000'000'000);
            for (const auto& label :
                 {MenuBarLabel::make({}, space, std::nullopt), MenuBarLabel::make({}, std::nullopt, std::nullopt),
                  MenuBarLabel::make(load, space, reading), MenuBarLabel::make(load, space, {})}) {
                for (const QImage& picture : trayPictures(label, 2, ink, outline)) {
                    SCOPED_TRACE(std::to_string(picture.width()) + " px, free " + std::to_string(free));
                    EXPECT_EQ(picture.width(), picture.height());
                    for (const QColor& panel : panels)
                        EXPECT_GE(readableShare(picture, panel), 0.15) << panel.name().toStdString();
                }
            }
        }
    }
    // The ring's fill is the free share: more free space, more ink.
    const QColor ink = Qt::black, outline = Qt::white;
    const auto inkShare = [&](double free) {
        space.available = static_cast<std::int64_t>(free * 500'000'000'000);
        return readableShare(drawTrayPicture(MenuBarLabel::make({}, space, std::nullopt), 48, ink, outline), Qt::white);
    };
    EXPECT_LT(inkShare(0.1), inkShare(0.5));
    EXPECT_LT(inkShare(0.5), inkShare(0.9));
}

/// The panel host's registry, as a desktop's panel serves it: records the items that register.
class FakeWatcher final : public QDBusVirtualObject {
public:
    QStringList items;
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\"><method name=\"RegisterStatusNotifierItem\">"
            "<arg name=\"service\" type=\"s\" direction=\"in\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("RegisterStatusNotifierItem")) {
            items.append(message.arguments().value(0).toString());
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
            return true;
        }
        return false;
    }
};

/// Serves the event loop until the condition holds (the ctest time-out bounds a hung test).
void serveUntil(const std::function<bool()>& condition) {
    while (!condition()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QVariant itemProperty(const QString& service, const char* name) {
    auto call =
        QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.kde.StatusNotifierItem") << QString::fromLatin1(name);
    const auto reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().front().value<QDBusVariant>().variant();
}

/// The pictures of an a(iiay) the host received.
QList<QImage> picturesOf(const QVariant& value) {
    QList<QImage> pictures;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
        pictures.append(platform::imageFromStatusNotifierPixels(width, height, pixels));
    }
    argument.endArray();
    return pictures;
}

/// The entries of the menu's layout: (id, label, enabled) of each child of the root.
struct MenuRow {
    int id;
    QString label;
    bool enabled;
};
std::vector<MenuRow> menuOf(const QString& service) {
    auto call = QDBusMessage::createMethodCall(service, QStringLiteral("/MenuBar"),
                                               QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    call << 0 << -1 << QStringList();
    const auto reply = QDBusConnection::sessionBus().call(call);
    std::vector<MenuRow> rows;
    if (reply.arguments().size() != 2) return rows;
    const auto layout = reply.arguments()[1].value<QDBusArgument>();
    int id = 0;
    QVariantMap properties;
    layout.beginStructure();
    layout >> id >> properties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        const auto entry = child.variant().value<QDBusArgument>();
        int childId = 0;
        QVariantMap childProperties;
        entry.beginStructure();
        entry >> childId >> childProperties;
        entry.endStructure();
        rows.push_back({childId, childProperties.value(QStringLiteral("label")).toString(),
                        childProperties.value(QStringLiteral("enabled"), true).toBool()});
    }
    layout.endArray();
    layout.endStructure();
    return rows;
}

/// "45.6 GB" as bytes.
double compactBytes(const QString& text) {
    const auto parts = text.split(QLatin1Char(' '));
    if (parts.size() != 2) return -1;
    const double unit = parts[1] == QLatin1String("TB")   ? 1e12
                        : parts[1] == QLatin1String("GB") ? 1e9
                        : parts[1] == QLatin1String("MB") ? 1e6
                                                          : -1;
    return parts[0].toDouble() * unit;
}

TEST(AgentProgram, ThePanelHostReceivesAReadableItem) {
    FakeWatcher watcher;
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    support::testing::TempFolder temp;
    std::optional<support::Result<platform::ProcessResult, platform::LaunchError>> result;
    std::thread running([&] { result = platform::ProcessLauncher::run(agentRequest(temp)); });
    serveUntil([&] { return !watcher.items.isEmpty(); });
    const QString item = watcher.items.front();
    EXPECT_TRUE(item.startsWith(QStringLiteral("org.kde.StatusNotifierItem-"))) << item.toStdString();

    EXPECT_EQ(itemProperty(item, "Title").toString(), QStringLiteral("Pardle"));
    EXPECT_EQ(itemProperty(item, "Status").toString(), QStringLiteral("Active"));
    EXPECT_EQ(itemProperty(item, "Menu").value<QDBusObjectPath>().path(), QStringLiteral("/MenuBar"));

    // The text beside the picture is the free space once the volume is read: what df says is available.
    QString label;
    serveUntil([&] {
        label = itemProperty(item, "XAyatanaLabel").toString();
        return !label.isEmpty();
    });
    std::string df;
    if (FILE* pipe = ::popen("df -B1 --output=avail / | tail -n 1", "r")) {
        char buffer[64];
        while (std::fgets(buffer, sizeof buffer, pipe)) df += buffer;
        ::pclose(pipe);
    }
    const double available = std::atof(df.c_str());
    ASSERT_GT(available, 0);
    EXPECT_NEAR(compactBytes(label), available, available * 0.01 + 5e6) << label.toStdString();
    EXPECT_FALSE(itemProperty(item, "XAyatanaLabelGuide").toString().isEmpty());

    // The pictures: every size hosts ask for, square, readable on light and dark panels.
    const auto pictures = picturesOf(itemProperty(item, "IconPixmap"));
    QList<int> sizes;
    for (const QImage& picture : pictures) {
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width(), picture.height());
        sizes.append(picture.width());
        for (const QColor& panel : panels)
            EXPECT_GE(readableShare(picture, panel), 0.15)
                << picture.width() << " px on " << panel.name().toStdString();
    }
    EXPECT_EQ(sizes, (QList<int>{16, 22, 24, 32, 48}));

    // The tooltip: the title and the free space in words.
    const auto tip = itemProperty(item, "ToolTip").value<QDBusArgument>();
    QString icon, title, text;
    tip.beginStructure();
    tip >> icon;
    tip.beginArray();
    while (!tip.atEnd()) {
        int width = 0, height = 0;
        QByteArray pixels;
        tip.beginStructure();
        tip >> width >> height >> pixels;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    EXPECT_EQ(title, QStringLiteral("Pardle"));
    EXPECT_TRUE(text.endsWith(QStringLiteral(" available"))) << text.toStdString();

    // The menu, and its "Quit" ends the agent.
    const auto menu = menuOf(item);
    std::vector<QString> labels;
    for (const auto& row : menu) labels.push_back(row.label);
    EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("Open Pardle"), QStringLiteral("Show What Changed"),
                                            QStringLiteral("Settings\u2026"), QString(), QStringLiteral("Quit")}));
    ASSERT_EQ(menu.size(), 5u);
    auto click = QDBusMessage::createMethodCall(item, QStringLiteral("/MenuBar"),
                                                QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
    click << menu.back().id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << 0u;
    EXPECT_EQ(bus.call(click).type(), QDBusMessage::ReplyMessage);
    running.join();
    ASSERT_TRUE(result && *result) << (result ? result->error().description() : "");
    EXPECT_TRUE((*result)->termination.succeeded()) << (*result)->standardError;
    bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

}  // namespace
}  // namespace agent

int main(int argc, char** argv) {
    return support::testing::runTestsOnPrivateSessionBus<QGuiApplication>(argc, argv);
}
