// What the application and its agent keep under a user's home is that user's alone. A home open to
// others (0755, as Debian makes them) holds what an earlier version left there open to everyone
// (settings 0644 loose in the configuration folder, the explanation cache and the history 0644 in
// 0755 folders). The application launches as `main` launches it (the earlier layout moved and
// settled, the program's own environment, not a test run) and scans the home, which writes the
// settings, the last scan, the growth files and the history; then the real agent runs and quits.
// Afterwards every folder of ours is 0700 and every file 0600, and another user, in a forked child,
// opens none of them.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QEventLoop>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/AppModel.h"
#include "platform/ProcessLauncher.h"
#include "platform/paths/AppFolders.h"
#include "support/testing/AsNobody.h"
#include "support/testing/PrivateSessionBus.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;

support::testing::TempFolder* root = nullptr;
const std::string id = PARDLE_APP_IDENTIFIER;

std::string home() {
    return root->path() + "/home";
}

void waitFor(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void writeFile(const fs::path& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
}

void makeFolder(const fs::path& path, mode_t mode) {
    fs::create_directories(path);
    ::chmod(path.c_str(), mode);
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

/// Every folder and file at and under `path`, not following links.
void collect(const std::string& path, std::vector<std::string>& into) {
    if (::access(path.c_str(), F_OK) != 0) return;
    into.push_back(path);
    if (!S_ISDIR(modeOf(path))) return;
    for (const auto& entry : fs::directory_iterator(path)) collect(entry.path().string(), into);
}

/// The agent's bus name has an owner.
bool agentRuns() {
    auto* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QString::fromStdString(id + ".agent")).value();
}

TEST(PrivateFiles, AfterAScanNoFileOfOursUnderTheHomeIsReadableByAnotherUser) {
    const fs::path config = home() + "/.config", cache = home() + "/.cache", data = home() + "/.local/share";
    // An earlier version's files, open to everyone.
    writeFile(config / (id + ".plist"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>largeFilesYears</key><integer>2</integer></dict></plist>\n",
              0644);
    makeFolder(data / id / "History", 0755);
    writeFile(data / id / "History/history.sqlite", "", 0644);
    writeFile(data / id / "Explanations.json", "{}", 0644);
    makeFolder(data / id / "Cleanups", 0777);
    // What a person keeps in the home: the scan reads it, and other users could too.
    makeFolder(home() + "/Documents", 0755);
    writeFile(home() + "/Documents/tax-return-2026.pdf", std::string(4000, 'p'), 0644);

    // The launch as `main` makes it.
    platform::moveEarlierLayout(id, platform::AppFolders::of(id));
    {
        auto environment = AppModelEnvironment::standard();
        environment.places.scanRoot = home();
        auto defaults = platform::UserDefaults::suite(id, platform::UserDefaults::folder(id));
        ASSERT_TRUE(defaults);
        SnapshotStore store{environment.places.cache() / "Scans"};
        AppModel model(store, std::move(*defaults), std::nullopt, std::move(environment));
        model.start();
        // The launch scans the home (no last scan to reload) and saves it.
        waitFor([&] { return model.scan().document() && model.scan().activity() == Activity::idle; });
        ASSERT_TRUE(fs::exists(cache / id / "Scans/last.scan"));
        model.settings().setPaletteStyle(MapPaletteStyle::highContrast);  // the user changes a setting
        waitFor([&] { return fs::exists(cache / id / "Scans/growth-current.plist"); });
    }

    // The agent opens the history and its settings, and quits when asked.
    platform::ProcessRequest request;
    request.executable = PARDLE_AGENT_EXECUTABLE;
    request.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                           {"HOME", home()},
                           {"XDG_RUNTIME_DIR", root->path() + "/run"},
                           {"DBUS_SESSION_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS")}};
    request.standardOutput = platform::OutputTarget::captured(1 << 20);
    request.standardError = platform::OutputTarget::captured(1 << 20);
    std::optional<support::Result<platform::ProcessResult, platform::LaunchError>> agent;
    std::atomic<bool> ended = false;
    std::thread running([&] {
        agent = platform::ProcessLauncher::run(request);
        ended = true;
    });
    // It owns its name a moment before it serves `Quit`: asked again until it takes the call.
    const auto quit =
        QDBusMessage::createMethodCall(QString::fromStdString(id + ".agent"), "/", "org.pardle.Agent", "Quit");
    waitFor([&] {
        return ended || (agentRuns() && QDBusConnection::sessionBus().call(quit).type() == QDBusMessage::ReplyMessage);
    });
    running.join();
    ASSERT_TRUE(agent && *agent) << (agent ? (*agent).error().description() : "");
    EXPECT_TRUE((*agent)->termination.succeeded()) << (*agent)->standardError;

    // Everything of ours under the home.
    std::vector<std::string> ours;
    for (const auto& folder : {config / id, cache / id, data / id}) collect(folder.string(), ours);
    for (const char* kept : {"/.config/" PARDLE_APP_IDENTIFIER "/" PARDLE_APP_IDENTIFIER ".plist",
                             "/.cache/" PARDLE_APP_IDENTIFIER "/Scans/last.scan",
                             "/.cache/" PARDLE_APP_IDENTIFIER "/Scans/growth-current.plist",
                             "/.cache/" PARDLE_APP_IDENTIFIER "/Explanations.json",
                             "/.local/share/" PARDLE_APP_IDENTIFIER "/History/history.sqlite",
                             "/.local/share/" PARDLE_APP_IDENTIFIER "/Cleanups"})
        EXPECT_NE(std::find(ours.begin(), ours.end(), home() + kept), ours.end()) << kept;
    for (const auto& path : ours) {
        const mode_t mode = modeOf(path);
        EXPECT_EQ(mode & 077, 0u) << path << " has mode " << std::oct << (mode & 07777);
        EXPECT_EQ(mode & 07777, S_ISDIR(mode) ? 0700u : 0600u) << path;
    }
    // Another user can't read a name or a byte of it, though the home lets them in.
    std::vector<std::string> readable;
    const int opened = support::testing::exitCodeAsNobody([&] {
        int count = 0;
        for (const auto& path : ours) {
            if (S_ISDIR(modeOf(path))) {
                if (DIR* listing = ::opendir(path.c_str())) {
                    ::closedir(listing);
                    ++count;
                }
            } else if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); fd >= 0) {
                ::close(fd);
                ++count;
            }
        }
        return count;
    });
    EXPECT_EQ(opened, 0) << "another user opened what is ours";
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                  const int fd = ::open((home() + "/Documents/tax-return-2026.pdf").c_str(), O_RDONLY | O_CLOEXEC);
                  if (fd >= 0) ::close(fd);
                  return fd >= 0 ? 0 : 1;
              }),
              0)
        << "the home itself is open to others, as the owner left it";
}

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
    if (auto status = support::testing::runAgainOnPrivateSessionBus(argc, argv)) return *status;
    ::umask(022);
    app::root = new support::testing::TempFolder("pardle-private-files");
    const std::string home = app::root->path() + "/home";
    ::chmod(app::root->path().c_str(), 0755);
    for (const char* sub : {"", "/.local", "/.local/share", "/.cache", "/.config"}) {
        std::filesystem::create_directories(home + sub);
        ::chmod((home + sub).c_str(), 0755);
    }
    std::filesystem::create_directories(app::root->path() + "/run");
    ::chmod((app::root->path() + "/run").c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) ::unsetenv(variable);
    ::setenv("XDG_RUNTIME_DIR", (app::root->path() + "/run").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    delete app::root;
    return result;
}
