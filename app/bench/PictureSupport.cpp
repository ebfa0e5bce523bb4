#include "app/bench/PictureSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "app/views/OverviewView.h"
#include "app/views/RootView.h"

namespace app_bench {

void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void settleMap(app::MainWindow& window) {
    auto* map = window.rootView()->mapPage()->map();
    QElapsedTimer timer;
    timer.start();
    settle(50);
    while (map->isLayoutRunning() && timer.elapsed() < 10'000) settle(20);
    settle(450);
}

bool save(const QPixmap& picture, const std::filesystem::path& out, const std::string& name) {
    const auto path = out / name;
    if (picture.isNull() || !picture.save(QString::fromStdString(path.string()), "PNG")) {
        std::fprintf(stderr, "Couldn't write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

void writeBytes(const std::filesystem::path& path, std::size_t bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

}  // namespace app_bench
