// The System Monitor page in the pseudo-locale (every text accented, 40 % longer and in brackets),
// from this build's catalog: each column of the table is at least as wide as its title and its sort
// arrow, at the page's narrowest and when a column is dragged narrower.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <cstdlib>

#include "app/monitor/ProcessTable.h"
#include "app/monitor/SystemMonitorView.h"
#include "app/monitor/tests/SystemMonitorFixtures.h"
#include "platform/qt/Translations.h"

using namespace app;
using namespace app::monitor_tests;

namespace {

/// The columns whose titles have less room than they need, with their widths.
std::vector<std::string> cutTitles(QTableView& table) {
    std::vector<std::string> cut;
    QHeaderView* header = table.horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (header->sectionSize(column) >= header->sectionSizeHint(column)) continue;
        cut.push_back(table.model()->headerData(column, Qt::Horizontal).toString().toStdString() + " (" +
                      std::to_string(header->sectionSize(column)) + " of " +
                      std::to_string(header->sectionSizeHint(column)) + ")");
    }
    return cut;
}

TEST(SystemMonitorInAnotherLanguage, EveryColumnHasTheRoomOfItsTitle) {
    support::ManualClock clock{support::Date{800000000.0}};
    SystemMonitorEnvironment environment;
    auto sample = sampleAt(clock.now());
    sample.processes = std::vector<system_monitor::ProcessUsage>{usage("app:firefox", "firefox", 0.2, 900u << 20)};
    environment.sampler = std::make_shared<ScriptedSampler>(
        cpuInfo(std::string("Test CPU"), 4), std::vector<system_monitor::SystemSample>{sample}, unowned(clock));
    environment.mainExecutor = std::make_shared<support::ManualExecutor>();
    environment.clock = unowned(clock);
    SystemMonitorModel monitor(std::move(environment));
    SystemMonitorView view(monitor, ProcessTableActions{});
    QTableView* table = view.processTable()->table();
    ASSERT_TRUE(table->model()->headerData(1, Qt::Horizontal).toString().startsWith("["))
        << "the pseudo-locale's catalog is loaded";
    for (const int width : {1000, 640}) {
        SCOPED_TRACE(width);
        view.resize(width, 800);
        view.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(cutTitles(*table), std::vector<std::string>{});
    }
    // Dragged as narrow as it goes.
    QHeaderView* header = table->horizontalHeader();
    for (int column = 1; column < header->count(); ++column) header->resizeSection(column, 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(cutTitles(*table), std::vector<std::string>{});
    view.hide();
    monitor.stop();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("LANG", "en_XA.UTF-8", 1);
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) ::unsetenv(variable);
    if (!platform::loadTranslations({PARDLE_TRANSLATIONS_FOLDER})) {
        std::fprintf(stderr, "no catalog for en_XA in %s\n", PARDLE_TRANSLATIONS_FOLDER);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
