// The panel driven offscreen over a model on a manual clock: its buttons and keys, the sections it
// shows, its refresh on each showing and the panel's visibility feeding the load sampling; and that
// it holds still while readings of the load arrive every 2 s on the model's clock: focus, an open
// tooltip and clicks under way survive them.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <deque>

#include "agent/core/tests/ModelHarness.h"
#include "agent/tray/AgentPanel.h"
#include "agent/tray/TrayItem.h"

namespace agent {
namespace {

constexpr std::int64_t GB = 1'000'000'000;

/// Readings of the load, each a little different from the one before, answered when the test says.
class ChangingSampler final : public LoadSampler {
public:
    int count = 0;
    std::deque<std::pair<support::Promise<system_monitor::SystemSample>, system_monitor::SystemSampler::Parts>> pending;
    support::Future<system_monitor::SystemSample> sample(system_monitor::SystemSampler::Parts parts) override {
        pending.emplace_back();
        pending.back().second = parts;
        return pending.back().first.future();
    }
    /// Answers the oldest question.
    void answer() {
        auto [promise, parts] = std::move(pending.front());
        pending.pop_front();
        ++count;
        system_monitor::SystemSample sample;
        sample.cpu = system_monitor::CPULoad{0.05 + 0.01 * (count % 50), 0.04, 0.01, {}};
        system_monitor::MemoryUsage memory;
        memory.physical = 16 * GB;
        memory.app = static_cast<std::uint64_t>(4 + count % 7) * GB;
        sample.memory = memory;
        if (parts.contains(system_monitor::SystemSampler::Parts::processes())) {
            system_monitor::ProcessUsage busy;
            busy.id = "exe:/usr/bin/worker";
            busy.name = "worker-" + std::to_string(count % 3);
            busy.cpu = 0.02 + 0.001 * count;
            sample.processes = std::vector<system_monitor::ProcessUsage>{busy};
        }
        promise.resolve(std::move(sample));
    }
};

struct PanelHarness : testing::Harness {
    std::shared_ptr<ChangingSampler> sampler = std::make_shared<ChangingSampler>();
    explicit PanelHarness(bool withApp = true) {
        if (withApp) places.appURL = temp.path() + "/Pardle.app";
        makeLoadSampler = [this] { return sampler; };
        make();
    }
    /// The next reading of the open panel's sampling, on the model's clock: the first at once, the
    /// next 1 s later, then every 2 s; its answer is taken into the model and the panel is drawn.
    void reading() {
        if (sampler->pending.empty()) {
            const double wait = sampler->count <= 1 ? AgentModel::loadFirstInterval : AgentModel::loadWindowInterval;
            ASSERT_GE(clock.pendingTimerCount(), 1u);
            const int posts = main->posts;
            clock.advance(wait);
            ASSERT_GT(main->posts, posts);  // the wait's call is posted
            settle();
        }
        ASSERT_EQ(sampler->pending.size(), 1u) << "the sampling asked";
        sampler->answer();
        settle();
    }
    std::unique_ptr<AgentPanel> panel = nullptr;
    AgentPanel& makePanel() {
        panel = std::make_unique<AgentPanel>(*model);
        return *panel;
    }
    template <class T>
    T* find(const char* name) {
        return panel->findChild<T*>(name);
    }
    int dividers() {
        int count = 0;
        for (auto* frame : panel->findChildren<QFrame*>("divider"))
            if (frame->isVisibleTo(panel.get())) ++count;
        return count;
    }
    void settle() {
        QCoreApplication::processEvents();
        runAll();
        QCoreApplication::processEvents();
    }
};

bool routed(const std::vector<std::optional<std::string>>& opened, const std::string& route) {
    return !opened.empty() && opened.back() && opened.back()->find(route) != std::string::npos;
}

TEST(AgentPanel, ReturnShowsWhatChangedAndEveryButtonOpensItsPage) {
    PanelHarness h;
    auto& panel = h.makePanel();
    panel.show();
    h.settle();
    QTest::keyClick(&panel, Qt::Key_Return);
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_TRUE(routed(h.opened, "what-changed"));

    QTest::mouseClick(h.find<QPushButton>("openApplication"), Qt::LeftButton);
    ASSERT_EQ(h.opened.size(), 2u);
    EXPECT_FALSE(h.opened.back());
    QTest::mouseClick(h.find<QPushButton>("openSystemMonitor"), Qt::LeftButton);
    EXPECT_TRUE(routed(h.opened, "system-monitor"));
    EXPECT_FALSE(h.find<QPushButton>("makeRoom")->isVisibleTo(&panel)) << "no update waits";
}

TEST(AgentPanel, WithoutTheApplicationEveryOpeningButtonIsDisabledAndReturnDoesNothing) {
    PanelHarness h(false);
    auto& panel = h.makePanel();
    panel.show();
    h.settle();
    for (const char* name : {"openApplication", "showWhatChanged", "openSystemMonitor"}) {
        SCOPED_TRACE(name);
        auto* button = h.find<QPushButton>(name);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled());
    }
    QTest::keyClick(&panel, Qt::Key_Return);
    QTest::keyClick(&panel, Qt::Key_Enter);
    EXPECT_TRUE(h.opened.empty());
}

TEST(AgentPanel, EachShowingRefreshesTheSpaceOnceAndReportsItsVisibility) {
    PanelHarness h;
    auto& panel = h.makePanel();
    const int before = h.reads;
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        panel.show();
        h.settle();
        EXPECT_EQ(h.reads, before + showing);
        EXPECT_TRUE(h.model->isPanelOpen);
        EXPECT_EQ(h.model->loadSampling(), AgentModel::LoadSampling::window);
        panel.hide();
        h.settle();
        EXPECT_FALSE(h.model->isPanelOpen);
        EXPECT_EQ(h.model->loadSampling(), AgentModel::LoadSampling::off);
    }
    panel.show();
    h.settle();
    EXPECT_TRUE(h.model->isPanelOpen);
    panel.close();
    h.settle();
    EXPECT_FALSE(h.model->isPanelOpen);
}

TEST(AgentPanel, SectionsFollowTheModelWithTheirAccessibleTexts) {
    PanelHarness h;
    h.volume = history::SpaceSample{{}, "UUID-1", 500 * GB, 40 * GB};
    h.model->refreshSpace();
    h.runAll();
    auto& panel = h.makePanel();
    panel.show();
    h.settle();
    EXPECT_EQ(h.dividers(), 3);
    EXPECT_EQ(h.find<QLabel>("available")->text(), "40 GB available");
    EXPECT_EQ(h.find<QWidget>("usedSpace")->accessibleName(), "Used space");
    EXPECT_TRUE(h.find<QWidget>("lowSpace")->isVisibleTo(&panel));
    auto* cpu = h.find<QWidget>("meter:CPU");
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->accessibleName(), "CPU, \u2014. The first reading takes a moment.");
    EXPECT_EQ(h.find<QLabel>("whatChangedTitle")->text(), "Since Yesterday");
    // The section's title is read as a heading, by its text.
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(h.find<QLabel>("whatChangedTitle"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), "Since Yesterday");
    EXPECT_EQ(h.find<QLabel>("whatChangedSubtitle")->text(), "The first comparison comes tomorrow.");

    // A reading of the load reaches the rows.
    system_monitor::SystemSample sample;
    sample.cpu = system_monitor::CPULoad{0.372, 0.3, 0.072, {}};
    h.model->applySample(sample);
    h.settle();
    EXPECT_TRUE(h.find<QWidget>("meter:CPU")->accessibleName().startsWith("CPU, 37%."));
    panel.hide();
}

TEST(AgentPanel, ThePanelIs320PixelsWideAndStaysOnTheScreenWhenItGrowsWhileOpen) {
    int empty = 0;
    QRect area;
    {
        PanelHarness h;
        auto& panel = h.makePanel();
        panel.popUp(QRect(10, 10, 20, 20));
        h.settle();
        EXPECT_EQ(panel.frameGeometry().width(), AgentPanel::panelWidth);
        empty = panel.height();
        area = panel.screen()->availableGeometry();
    }
    // Opened at the pointer so that it just fits, or above an item at the bottom; then a reading of
    // the load fills it in and one of the disk finds space low, which adds its warning.
    const struct {
        const char* name;
        QRect item;
    } cases[] = {
        {"at the pointer", QRect()},
        {"above the item", QRect(10, area.bottom() - 20, 20, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelHarness h;
        auto& panel = h.makePanel();
        QCursor::setPos(10, area.bottom() - empty + 1);
        panel.popUp(c.item);
        h.settle();
        ASSERT_TRUE(area.contains(panel.frameGeometry()));
        if (c.item.isEmpty()) {
            ASSERT_EQ(panel.frameGeometry().bottom(), area.bottom());
        }
        system_monitor::SystemSample sample;
        sample.cpu = system_monitor::CPULoad{0.972, 0.9, 0.072, {}};
        system_monitor::MemoryUsage memory;
        memory.physical = 16 * GB;
        memory.app = 12 * GB;
        memory.pressure = system_monitor::MemoryPressure::critical;
        sample.memory = memory;
        h.model->applySample(sample);
        h.volume->available = 30 * GB;
        h.model->refreshSpace();
        h.settle();
        ASSERT_TRUE(h.find<QWidget>("lowSpace")->isVisible());
        // Every wrapped text has the lines it needs.
        for (auto* text : panel.findChildren<QLabel*>()) {
            if (!text->isVisible() || !text->wordWrap()) continue;
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
        }
        ASSERT_GT(panel.height(), empty);
        EXPECT_TRUE(area.contains(panel.frameGeometry()))
            << panel.frameGeometry().y() << "+" << panel.frameGeometry().height();
        if (c.item.center().y() > area.center().y()) {
            EXPECT_EQ(panel.frameGeometry().bottom() + 1, c.item.top());
        }
    }
}

TEST(AgentPanel, WithoutAWeekAgoTheAvailableTextStandsAlone) {
    PanelHarness h;
    h.volume = history::SpaceSample{{}, "UUID-1", 500 * GB, 400 * GB};
    h.model->refreshSpace();
    h.runAll();
    auto& panel = h.makePanel();
    panel.show();
    h.settle();
    EXPECT_FALSE(h.find<QLabel>("weekly")->isVisible());
    EXPECT_EQ(h.find<QLabel>("available")->text(), "400 GB available");
    panel.hide();
}

// Tab focus and an open tooltip held across ten readings: the widgets stay, their texts change.
TEST(AgentPanel, FocusAndAnOpenTooltipSurviveTenReadings) {
    PanelHarness h;
    auto& panel = h.makePanel();
    panel.show();
    panel.activateWindow();
    h.settle();
    ASSERT_TRUE(h.model->isPanelOpen);
    h.reading();  // the first reading, a second after the panel opened

    // Tab to "Open System Monitor", then hover it until its tooltip shows.
    auto* monitor = h.find<QPushButton>("openSystemMonitor");
    ASSERT_NE(monitor, nullptr);
    for (int i = 0; i < 12 && QApplication::focusWidget() != monitor; ++i) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &panel, Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), monitor) << "Tab reaches the button";
    const QPoint inside = monitor->rect().center();
    QHelpEvent hover(QEvent::ToolTip, inside, monitor->mapToGlobal(inside));
    QApplication::sendEvent(monitor, &hover);
    ASSERT_TRUE(QToolTip::isVisible());
    const QString tip = QToolTip::text();
    EXPECT_TRUE(tip.startsWith("CPU, memory, network, power and what each app uses, in ")) << tip.toStdString();

    auto* value = h.find<QWidget>("meter:CPU");
    for (int reading = 1; reading <= 10; ++reading) {
        SCOPED_TRACE(reading);
        const QString before = value->accessibleName();
        h.reading();
        EXPECT_NE(value->accessibleName(), before) << "the reading changed the figures in place";
        EXPECT_EQ(h.find<QWidget>("meter:CPU"), value) << "the same row";
        EXPECT_EQ(h.find<QPushButton>("openSystemMonitor"), monitor) << "the same button";
        EXPECT_EQ(QApplication::focusWidget(), monitor) << "focus stays";
        EXPECT_TRUE(QToolTip::isVisible()) << "the tooltip stays open";
        EXPECT_EQ(QToolTip::text(), tip);
    }
    QToolTip::hideText();
    panel.hide();
}

// A hundred clicks on "Open System Monitor", each with a reading between pressing and letting go:
// every one reaches the application.
TEST(AgentPanel, AHundredClicksDuringReadingsAllReachTheApplication) {
    PanelHarness h;
    auto& panel = h.makePanel();
    panel.show();
    h.settle();
    for (int click = 0; click < 100; ++click) {
        auto* pressed = h.find<QPushButton>("openSystemMonitor");
        ASSERT_NE(pressed, nullptr);
        QTest::mousePress(pressed, Qt::LeftButton);
        h.reading();
        // Let go over the button that is there now.
        QTest::mouseRelease(h.find<QPushButton>("openSystemMonitor"), Qt::LeftButton);
        h.settle();
    }
    ASSERT_EQ(h.opened.size(), 100u);
    for (const auto& url : h.opened) EXPECT_TRUE(url && url->find("system-monitor") != std::string::npos);
    panel.hide();
}

// A sighting of the panel item that never comes back (a panel host that does not answer) does not
// hold the panel up: it opens and takes readings while the question is out.
TEST(AgentPanel, OpensWhileTheSightingIsUnanswered) {
    PanelHarness h;
    support::Promise<MenuBarSighting> never;
    h.model.reset();
    h.askMenuBar = [&] { return never.future(); };
    h.make();
    h.model->judgeMenuBarItem();
    ASSERT_TRUE(h.model->isAwaitingSighting());
    auto& panel = h.makePanel();
    panel.popUp({});
    h.settle();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(h.model->isPanelOpen);
    EXPECT_EQ(h.sampler->pending.size(), 1u) << "the panel's first reading was asked for";
    EXPECT_TRUE(h.model->isAwaitingSighting());
    panel.hide();
    h.settle();
}

// The headline: the available text and the weekly comparison side by side when they fit the
// panel's width, stacked when they do not (here with a larger font).
TEST(AgentPanel, TheHeadlineStacksWhenTheRowDoesNotFitAndNeverOverflows) {
    const QFont normal = QApplication::font();
    for (const double scale : {1.0, 1.8}) {
        SCOPED_TRACE(scale);
        QFont font = normal;
        font.setPointSizeF(normal.pointSizeF() * scale);
        QApplication::setFont(font);
        PanelHarness h;
        h.model->openHistory();
        h.volume = history::SpaceSample{{}, "UUID-1", 500 * GB, 9 * GB};
        h.model->refreshSpace();
        h.runAll();
        auto store = h.model->store();
        ASSERT_TRUE(store);
        const auto weekAgo = h.clock.now().adding(-6.5 * 86'400);
        ASSERT_TRUE(store->addSample(history::SpaceSample{weekAgo, "UUID-1", 500 * GB, 8 * GB}));
        h.model->loadSpaceWeekAgo();
        auto& panel = h.makePanel();
        panel.show();
        h.settle();
        auto* available = h.find<QLabel>("available");
        auto* weekly = h.find<QLabel>("weekly");
        ASSERT_TRUE(weekly && weekly->isVisible());
        const auto* headline = h.find<QWidget>("headline");
        const bool stacked = weekly->geometry().top() >= available->geometry().bottom();

        EXPECT_EQ(stacked, scale > 1) << "row at the normal size, stacked when larger";
        EXPECT_LE(weekly->geometry().right(), headline->width()) << "never past the panel's edge";
        EXPECT_LE(available->geometry().right(), headline->width());
        panel.hide();
    }
    QApplication::setFont(normal);
}

// The processor's sentence between its short form (two lines) and its long one (three), and the
// memory's between normal and very tight: every button stays where it was, and so does the panel.
TEST(AgentPanel, ButtonsStayInPlaceAsTheSentencesChangeLength) {
    PanelHarness h;
    auto& panel = h.makePanel();
    panel.popUp(QRect(10, 10, 20, 20));
    h.settle();
    const auto sample = [](double cpu, system_monitor::MemoryPressure pressure) {
        system_monitor::SystemSample s;
        s.cpu = system_monitor::CPULoad{cpu, cpu, 0, {}};
        system_monitor::MemoryUsage memory;
        memory.physical = 16 * GB;
        memory.app = 9 * GB;
        memory.pressure = pressure;
        s.memory = memory;
        system_monitor::ProcessUsage busy;
        busy.id = "family:compiler";
        busy.family = system_monitor::ProcessFamily::compiler;
        busy.cpu = cpu * 0.8;
        s.processes = std::vector<system_monitor::ProcessUsage>{busy};
        return s;
    };
    const auto geometry = [&] {
        std::vector<QRect> places{panel.geometry()};
        for (const char* name : {"openSystemMonitor", "openApplication", "showWhatChanged"}) {
            auto* button = h.find<QPushButton>(name);
            places.push_back(QRect(button->mapTo(&panel, QPoint()), button->size()));
        }
        return places;
    };
    auto* processor = h.find<QWidget>("meter:CPU")->findChildren<QLabel*>().back();
    h.model->applySample(sample(0.1, system_monitor::MemoryPressure::normal));
    h.settle();
    const QString shortSentence = processor->text();
    const auto first = geometry();
    const auto lines = [&](const QString& text) {
        return QFontMetrics(processor->font())
                   .boundingRect(QRect(0, 0, processor->width(), 10'000), Qt::TextWordWrap, text)
                   .height() /
               QFontMetrics(processor->font()).lineSpacing();
    };
    for (int reading = 0; reading < 4; ++reading) {
        SCOPED_TRACE(reading);
        const bool busy = reading % 2 == 0;
        h.model->applySample(sample(busy ? 0.95 : 0.1, busy ? system_monitor::MemoryPressure::critical
                                                            : system_monitor::MemoryPressure::normal));
        h.settle();
        if (busy) {
            EXPECT_TRUE(processor->text().endsWith("until the work is done.")) << processor->text().toStdString();
            EXPECT_GT(lines(processor->text()), lines(shortSentence)) << "the long sentence takes more lines";
        }
        EXPECT_EQ(geometry(), first);
    }
    panel.hide();
}

// The panel item's tooltip: the free space of each reading while the panel is closed; nothing at all
// while it is open, so that no host's tooltip lies over it; the latest reading again once it closes.
TEST(AgentPanel, TheItemHasNoTooltipWhileThePanelIsOpenAndTheLatestReadingOtherwise) {
    PanelHarness h;
    h.volume = history::SpaceSample{{}, "UUID-1", 500 * GB, 21'760'000'000};
    h.model->refreshSpace();
    h.runAll();
    TrayItem tray(*h.model);
    // The tooltip, and the title a host shows in its place when there is none.
    const auto tip = [&] {
        return (tray.item().toolTipTitle() + " / " + tray.item().toolTipText() + " / " + tray.item().title())
            .toStdString();
    };
    EXPECT_EQ(tip(), "Pardle / 21.76 GB available / Pardle");
    h.volume->available = 21'420'000'000;
    h.model->refreshSpace();
    h.runAll();
    EXPECT_EQ(tip(), "Pardle / 21.42 GB available / Pardle") << "each reading";

    tray.togglePanel({});
    EXPECT_EQ(tip(), " /  / ") << "gone as the panel opens";
    h.settle();
    ASSERT_TRUE(tray.panel()->isVisible());
    for (const std::int64_t available : {21'000'000'000, 20'600'000'000}) {
        h.volume->available = available;
        h.model->refreshSpace();
        h.settle();
        EXPECT_EQ(tip(), " /  / ") << "no reading brings it back while the panel is open";
    }
    EXPECT_EQ(tray.panel()->findChild<QLabel*>("available")->text(), "20.6 GB available");

    tray.togglePanel({});
    h.settle();
    ASSERT_FALSE(tray.panel()->isVisible());
    EXPECT_EQ(tip(), "Pardle / 20.6 GB available / Pardle") << "the latest reading once it closes";
    tray.togglePanel({});
    h.settle();
    QTest::keyClick(tray.panel(), Qt::Key_Escape);
    h.settle();
    ASSERT_FALSE(tray.panel()->isVisible());
    EXPECT_EQ(tip(), "Pardle / 20.6 GB available / Pardle") << "closed with Escape";
}

}  // namespace
}  // namespace agent

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return RUN_ALL_TESTS();
}
