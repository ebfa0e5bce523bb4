// cleanup_views_render OUT: the cleanup views' pictures, light and dark, into OUT (offscreen, with
// HOME and the XDG folders in a temporary folder). Prints each path; exits 1 on a failure.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/bench/CleanupViewShots.h"
#include "support/testing/TempFolder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: cleanup_views_render OUT\n");
        return 2;
    }
    const std::filesystem::path out = std::filesystem::absolute(argv[1]);
    support::testing::TempFolder world("pardle-cleanup-views");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const auto folder = std::filesystem::path(world.path()) / name;
        std::filesystem::create_directories(folder);
        ::setenv(name, folder.c_str(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The rules catalog of this build, for the rules' titles.
    ::setenv("PARDLE_RESOURCES", PARDLE_BUILD_RESOURCES, 0);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pardle"));
    return app::writeCleanupViewShots(out) ? 0 : 1;
}
