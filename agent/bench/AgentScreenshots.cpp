// Writes the panel item's images to a folder: each of its cases at pixel ratio 2, tinted as a light
// and a dark panel would draw the mask; and the panel in each of its states, light and dark.
// Usage: agent_screenshots OUT
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <cstdio>

#include "agent/core/AgentModel.h"
#include "agent/tray/AgentPanel.h"
#include "agent/tray/LabelRenderer.h"
#include "support/testing/TempFolder.h"

namespace {

QImage onPanel(const QImage& mask, bool dark) {
    const QColor background = dark ? QColor(0x2b, 0x2b, 0x2b) : QColor(0xf2, 0xf2, 0xf2);
    const QColor ink = dark ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1c, 0x1c, 0x1c);
    const int margin = 8;
    QImage tinted = mask;
    {
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(tinted.size()) / tinted.devicePixelRatio()), ink);
    }
    QImage panel(mask.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    panel.fill(background);
    QPainter painter(&panel);
    tinted.setDevicePixelRatio(1);
    painter.drawImage(margin, margin, tinted);
    return panel;
}

}  // namespace

namespace agent {

struct AgentModelPreview {
    static void set(AgentModel& model, std::optional<history::SpaceSample> space,
                    std::optional<history::SpaceSample> weekAgo, std::optional<history::DailySummary> daily,
                    bool measuring, std::optional<std::string> problem, std::optional<history::WaitingUpdate> update,
                    std::optional<AgentLoad> load) {
        model.space_ = std::move(space);
        model.spaceWeekAgo_ = std::move(weekAgo);
        model.daily_ = std::move(daily);
        model.isMeasuring_ = measuring;
        model.historyProblem_ = std::move(problem);
        model.waitingUpdate_ = std::move(update);
        model.load_ = std::move(load);
        Q_EMIT model.changed();
    }
};

}  // namespace agent

namespace {

QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::PlaceholderText, QColor(0xa8, 0xa8, 0xa8));
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    return palette;
}

bool panelShots(const QString& out) {
    using history::SpaceSample;
    constexpr std::int64_t GB = 1'000'000'000;
    support::testing::TempFolder temp("agent-screenshots");
    ::setenv("XDG_DATA_HOME", (temp.path() + "/data").c_str(), 1);
    support::ManualClock clock(support::Date{788918400.0 + 40 * 86'400});
    auto places = agent::AgentPlaces::make("org.example.App.agent", {}, {});
    places.appURL = temp.path() + "/Pardle.app";
    agent::AgentEnvironment environment;
    environment.clock = &clock;
    environment.main = std::make_shared<support::ManualExecutor>();
    environment.background = environment.main;
    agent::AgentModel model(places, environment);
    const auto now = clock.now();
    const SpaceSample plenty{now, "UUID-1", 500 * GB, 212'400'000'000};
    const SpaceSample low{now, "UUID-1", 500 * GB, 31'200'000'000};
    const SpaceSample weekHigher{now.adding(-6.5 * 86'400), "UUID-1", 500 * GB, 215'600'000'000};
    const SpaceSample weekLower{now.adding(-6.5 * 86'400), "UUID-1", 500 * GB, 198'000'000'000};
    history::DailySummary daily;
    daily.measuredAt = now.adding(-5 * 3600);
    daily.since = now.adding(-29 * 3600);
    daily.lines = {{"xcode", "Xcode and developer tools", 3'400'000'000},
                   {"caches", "Caches", 820'000'000},
                   {"models", "AI models", -1'200'000'000},
                   {"backups", "Device backups", 150'000'000},
                   {"mail", "Mail attachments", 120'000'000}};
    history::WaitingUpdate update;
    update.name = "System Update 24.2";
    update.downloadBytes = 16 * GB;
    agent::AgentLoad calm;
    calm.cpu = system_monitor::CPULoad{0.12, 0.08, 0.04, {}};
    calm.memory = system_monitor::MemoryUsage{};
    calm.memory->physical = 16ull << 30;
    calm.memory->app = 7ull << 30;
    calm.memory->wired = 2ull << 30;
    agent::AgentLoad pressed = calm;
    pressed.cpu->total = 0.91;
    pressed.memory->app = 11ull << 30;
    pressed.memory->compressed = 4ull << 30;
    pressed.memory->pressure = system_monitor::MemoryPressure::warning;
    pressed.busiest = system_monitor::ProcessUsage{};
    pressed.busiest->family = system_monitor::ProcessFamily::webContent;
    pressed.busiest->name = "Web content";
    pressed.busiest->cpu = 0.4;
    auto updateNoSize = update;
    updateNoSize.downloadBytes.reset();

    struct State {
        const char* name;
        std::optional<SpaceSample> space, weekAgo;
        std::optional<history::DailySummary> daily;
        bool measuring;
        std::optional<std::string> problem;
        std::optional<history::WaitingUpdate> update;
        std::optional<agent::AgentLoad> load;
    };
    const State states[] = {
        {"panel-no-reading", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
        {"panel-week-up", plenty, weekLower, daily, false, std::nullopt, std::nullopt, calm},
        {"panel-week-down", plenty, weekHigher, daily, false, std::nullopt, std::nullopt, calm},
        {"panel-low-space", low, weekHigher, daily, false, std::nullopt, std::nullopt, calm},
        {"panel-measuring", plenty, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt, calm},
        {"panel-problem", plenty, std::nullopt, daily, false, "The history couldn't be opened.", std::nullopt, calm},
        {"panel-update-no-room", low, std::nullopt, daily, false, std::nullopt, update, calm},
        {"panel-update-room", plenty, std::nullopt, daily, false, std::nullopt, update, calm},
        {"panel-update-size-unknown", plenty, std::nullopt, daily, false, std::nullopt, updateNoSize, calm},
        {"panel-load-pressure", plenty, weekLower, daily, false, std::nullopt, std::nullopt, pressed},
    };
    const QPalette light = QApplication::style()->standardPalette();
    for (bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : light);
        agent::AgentPanel panel(model);
        for (const auto& state : states) {
            agent::AgentModelPreview::set(model, state.space, state.weekAgo, state.daily, state.measuring,
                                          state.problem, state.update, state.load);
            panel.adjustSize();
            const QString file = out + "/" + state.name + (dark ? "-dark.png" : "-light.png");
            if (!panel.grab().save(file)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                return false;
            }
            std::printf("%s\n", qPrintable(file));
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    history::SpaceSample space;
    space.available = 45'600'000'000;
    history::HistorySettings load;
    load.showsLoad = true;
    agent::AgentLoad reading;
    reading.cpu = system_monitor::CPULoad{0.07, 0.05, 0.02, {}};
    reading.memory = system_monitor::MemoryUsage{};
    reading.memory->physical = 16'000'000'000;
    reading.memory->app = 9'000'000'000;
    const std::pair<const char*, agent::MenuBarLabel> cases[] = {
        {"free-space", agent::MenuBarLabel::make({}, space, std::nullopt)},
        {"icon-only", agent::MenuBarLabel::make({}, std::nullopt, std::nullopt)},
        {"load-waiting", agent::MenuBarLabel::make(load, space, std::nullopt)},
        {"load", agent::MenuBarLabel::make(load, space, reading)},
    };
    for (const auto& [name, label] : cases) {
        const QImage mask = agent::renderLabel(label, 2);
        for (bool dark : {false, true}) {
            const QString file = out + "/" + name + (dark ? "-dark.png" : "-light.png");
            if (!onPanel(mask, dark).save(file)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                return 1;
            }
            std::printf("%s\n", qPrintable(file));
        }
    }
    return panelShots(out) ? 0 : 1;
}
