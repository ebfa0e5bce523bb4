// Writes the System Monitor page's pictures: monitor_screenshots OUT.

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/bench/MonitorScreenshots.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: monitor_screenshots OUT\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The platform variable has to be set by now, because Qt reads it while the application is
    // constructed; a later change would have no effect.
    QApplication application(argc, argv);
    return app_bench::writeMonitorScreenshots(std::filesystem::absolute(argv[1])) ? 0 : 1;
}
