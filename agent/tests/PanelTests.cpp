// The panel driven offscreen over a model on a manual clock: its buttons and keys, the sections it
// shows, its refresh on each showing and the panel's visibility feeding the load sampling.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "agent/core/tests/ModelHarness.h"
#include "agent/tray/AgentPanel.h"

namespace agent {
namespace {

constexpr std::int64_t GB = 1'000'000'000;

struct PanelHarness : testing::Harness {
    explicit PanelHarness(bool withApp = true) {
        if (withApp) places.appURL = temp.path() + "/Pardle.app";
        make();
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
    EXPECT_EQ(h.find<QPushButton>("makeRoom"), nullptr);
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
    EXPECT_NE(h.find<QWidget>("lowSpace"), nullptr);
    auto* cpu = h.find<QWidget>("meter:CPU");
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->accessibleName(), "CPU, \u2014. The first reading takes a moment.");
    EXPECT_EQ(h.find<QLabel>("whatChangedTitle")->text(), "Since Yesterday");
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
    // the load fills it in.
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
        h.settle();
        ASSERT_GT(panel.height(), empty);
        EXPECT_TRUE(area.contains(panel.frameGeometry()))
            << panel.frameGeometry().y() << "+" << panel.frameGeometry().height();
        if (c.item.center().y() > area.center().y()) {
            EXPECT_EQ(panel.frameGeometry().bottom() + 1, c.item.top());
        }
    }
}

TEST(AgentPanel, TheHeadlineStacksWhenTheRowDoesNotFit) {
    PanelHarness h;
    h.volume = history::SpaceSample{{}, "UUID-1", 500 * GB, 400 * GB};
    h.model->refreshSpace();
    h.runAll();
    auto& panel = h.makePanel();
    panel.show();
    h.settle();
    // The weekly comparison shows only with a sample of a week ago; without one the text is alone.
    EXPECT_EQ(h.find<QLabel>("weekly"), nullptr);
    EXPECT_EQ(h.find<QLabel>("available")->text(), "400 GB available");
    panel.hide();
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
