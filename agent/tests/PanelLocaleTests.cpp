// The panel in the pseudo-locale (every text accented, 40 % longer and in brackets), from this
// build's catalog: in each of its states every text is there whole. A label that wraps has the
// lines it needs, one that does not and every button the width of its text, and nothing reaches
// past the panel's 320 px.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "agent/core/tests/ModelHarness.h"
#include "agent/tray/AgentPanel.h"
#include "platform/qt/Translations.h"

namespace agent {

/// The panel's states set on the model directly, as its pictures do.
struct AgentModelPreview {
    // All six values are replaced on each call, and a nullopt clears its field, so nothing of the
    // state before stays behind.
    static void set(AgentModel& model, std::optional<history::SpaceSample> space,
                    std::optional<history::SpaceSample> weekAgo, std::optional<history::DailySummary> daily,
                    std::optional<support::Date> retry, std::optional<history::WaitingUpdate> update,
                    std::optional<AgentLoad> load) {
        // Worked out before the next line moves `space` away: 500 GB less 212.4 GB available gives
        // 287.6 GB used. Without a reading it is empty too.
        model.usedSpace_ = space ? std::optional(space->capacity - space->available) : std::nullopt;
        model.space_ = std::move(space);
        model.spaceWeekAgo_ = std::move(weekAgo);
        model.daily_ = std::move(daily);
        model.measurementRetry_ = retry;
        model.waitingUpdate_ = std::move(update);
        model.load_ = std::move(load);
        // Sent once, after the last field: a directly connected slot runs inside this call and
        // would otherwise read a mix of two states.
        Q_EMIT model.changed();
    }
};

namespace {

constexpr std::int64_t GB = 1'000'000'000;

/// What is cut short in the panel: each visible text that has less room than it needs, or that
/// reaches past the panel.
std::vector<std::string> cutTexts(AgentPanel& panel) {
    std::vector<std::string> cut;
    const QRect inside = panel.rect();
    for (QWidget* widget : panel.findChildren<QWidget*>()) {
        // A section this state hides is passed over, as its geometry need not be up to date.
        if (!widget->isVisibleTo(&panel)) continue;
        QString text;
        bool short_ = false;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
            if (text.isEmpty()) continue;
            // A wrapping label takes the width it is given, so its height is what can fall short;
            // one that does not wrap is judged by its width.
            short_ = label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                                       : label->width() < label->sizeHint().width();
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            text = button->text();
            short_ = button->width() < button->sizeHint().width();
        } else {
            continue;
        }
        // A widget's own position is relative to its direct parent, so it is mapped to the panel
        // first. In a panel 320 px wide, x runs from 0 to 319: a text at x 200 that is 121 px wide
        // ends at 320 and is reported.
        const QRect place(widget->mapTo(&panel, QPoint()), widget->size());
        if (short_ || !inside.contains(place))
            cut.push_back(text.toStdString() + " (" + std::to_string(place.width()) + "x" +
                          std::to_string(place.height()) + " at " + std::to_string(place.x()) + "," +
                          std::to_string(place.y()) + ")");
    }
    return cut;
}

TEST(AgentPanelInAnotherLanguage, EveryTextOfEveryStateIsWhole) {
    testing::Harness h;
    // The application beside the agent, by its name.
    h.places.appURL = h.temp.path() + "/Pardle.app";
    std::filesystem::create_directories(*h.places.appURL / "Contents");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the model is made.
    std::ofstream(*h.places.appURL / "Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleDisplayName</key><string>Pardle</string></dict></plist>\n";
    auto& model = h.make();
    AgentPanel panel(model);
    panel.popUp(QRect(10, 10, 20, 20));
    QCoreApplication::processEvents();
    h.runAll();
    auto* showChanges = panel.findChild<QPushButton*>("showWhatChanged");
    // Without this check the test could pass on the shorter English texts and prove nothing.
    ASSERT_TRUE(showChanges->text().startsWith("[")) << "the pseudo-locale's catalog is loaded";
    ASSERT_TRUE(panel.findChild<QPushButton*>("openApplication")->text().contains("Pardle"));

    const auto now = h.clock.now();
    const history::SpaceSample plenty{now, "UUID-1", 500 * GB, 212'400'000'000};
    const history::SpaceSample low{now, "UUID-1", 500 * GB, 31'200'000'000};
    // 6.5 days back, on the same volume. Against it `plenty` has gained 14.4 GB and `low` has lost
    // 166.8 GB, so the comparison is laid out in both directions.
    const history::SpaceSample weekAgo{now.adding(-6.5 * 86'400), "UUID-1", 500 * GB, 198'000'000'000};
    history::DailySummary daily;
    daily.measuredAt = now.adding(-5 * 3600);
    // 29 hours ago to 5 hours ago: the summary spans 24 hours.
    daily.since = now.adding(-29 * 3600);
    // One line is negative, so a shrinking entry is laid out among growing ones; together they
    // come to 3.17 GB.
    daily.lines = {{"developer", "Xcode and developer tools", 3'400'000'000},
                   {"caches", "Caches", 820'000'000},
                   {"models", "AI models", -1'200'000'000},
                   {"backups", "Device backups", 150'000'000}};
    history::WaitingUpdate update;
    update.name = "System Update 24.2";
    update.downloadBytes = 16 * GB;
    AgentLoad pressed;
    pressed.cpu = system_monitor::CPULoad{0.91, 0.8, 0.11, {}};
    pressed.memory = system_monitor::MemoryUsage{};
    pressed.memory->physical = 16 * GB;
    pressed.memory->app = 15 * GB;
    pressed.memory->pressure = system_monitor::MemoryPressure::critical;
    pressed.busiest = system_monitor::ProcessUsage{};
    pressed.busiest->family = system_monitor::ProcessFamily::compiler;
    pressed.busiest->cpu = 0.4;
    // The rows below are filled in member order. `space` and `weekAgo` have the same type, so the
    // compiler does not notice when they are swapped.
    const struct {
        const char* name;
        std::optional<history::SpaceSample> space, weekAgo;
        std::optional<history::DailySummary> daily;
        std::optional<support::Date> retry;
        std::optional<history::WaitingUpdate> update;
        std::optional<AgentLoad> load;
    } states[] = {
        {"no reading", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"changes", plenty, weekAgo, daily, std::nullopt, std::nullopt, pressed},
        {"low space and an update", low, weekAgo, daily, std::nullopt, update, pressed},
        {"the measurement could not start", plenty, std::nullopt, std::nullopt, now.adding(3000), std::nullopt,
         pressed},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        AgentModelPreview::set(model, state.space, state.weekAgo, state.daily, state.retry, state.update, state.load);
        // Qt posts layout requests as events, so sizes are old until these are handled. The second
        // pass takes in whatever `runAll` sets off.
        QCoreApplication::processEvents();
        h.runAll();
        QCoreApplication::processEvents();
        // Compared with an empty list so that a failure prints each cut text with its size and
        // place; the remaining states are still checked.
        EXPECT_EQ(cutTexts(panel), std::vector<std::string>{});
    }
    panel.hide();
}

}  // namespace
}  // namespace agent

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("LANG", "en_XA.UTF-8", 1);
    // These take precedence over LANG when messages are looked up, so one set on the machine would
    // displace en_XA.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) ::unsetenv(variable);
    if (!platform::loadTranslations({PARDLE_TRANSLATIONS_FOLDER})) {
        std::fprintf(stderr, "no catalog for en_XA in %s\n", PARDLE_TRANSLATIONS_FOLDER);
        return 1;
    }
    // Has to come before the application is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return RUN_ALL_TESTS();
}
