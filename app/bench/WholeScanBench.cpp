// One whole scan through the model with the main window up, offscreen, in a fresh process: the
// application's peak memory over the scan (resident set, in bytes per entry of the tree) and the
// time from the scan's start to the end of the walk, to the installed document and map, and to the
// final tables; then the scanner's own program on the same tree in the same run for comparison.
//   whole_scan_bench [TREE] [--entries N] [--scans DIR]
// TREE defaults to a generated tree of N entries (2,000,000 by default; made with the scanner's tree
// generator beside this program, and removed at the end). The load average is printed with the
// figures: on a shared machine times grow with it. Run it on a warm tree (a second run, or after
// `find TREE`) to leave the disk out. With --scans the scan is kept as DIR/last.scan (for the
// relaunch benchmark). Bar: at most 90 bytes an entry at the peak.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/shell/MainWindow.h"
#include "support/testing/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::uint64_t peakResidentBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

std::uint64_t residentBytes() {
    std::ifstream status("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    status >> size >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string a, b, c;
    file >> a >> b >> c;
    return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PARDLE_TEST_RUN", "1");
    QApplication application(argc, argv);
    const fs::path here = fs::path(QCoreApplication::applicationDirPath().toStdString());
    const fs::path scannerBench = here / "../../scanner/bench";
    std::string tree;
    std::string entries = "2000000";
    std::string scans;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--entries" && i + 1 < argc)
            entries = argv[++i];
        else if (arg == "--scans" && i + 1 < argc)
            scans = argv[++i];
        else
            tree = arg;
    }
    support::testing::TempFolder folder("pardle-whole-scan-bench");
    if (tree.empty()) {
        tree = folder.path() + "/tree";
        QProcess generator;
        generator.start(QString::fromStdString((scannerBench / "scanner_tree_generator").string()),
                        {QString::fromStdString(tree), QStringLiteral("--entries"), QString::fromStdString(entries)});
        if (!generator.waitForFinished(1'800'000) || generator.exitCode() != 0) {
            std::fprintf(stderr, "whole_scan_bench: the tree generator failed\n");
            return 1;
        }
    }

    // The scanner's own program first, while this process is small: a child's peak resident size
    // starts from its parent's at the fork.
    QProcess scanner;
    scanner.start(QString::fromStdString((here / "../../scanner/cli/pardle-scan").string()),
                  {QStringLiteral("--json"), QStringLiteral("--quiet"), QString::fromStdString(tree)});
    scanner.waitForFinished(600'000);
    const auto json = QJsonDocument::fromJson(scanner.readAllStandardOutput()).object();

    app::AppModelEnvironment environment = app::AppModelEnvironment::standard();
    leaveOutUnderTestHost(environment);
    app::AppModel model(app::SnapshotStore{scans.empty() ? folder.path() + "/Scans" : scans},
                        *platform::UserDefaults::suite("org.example.Pardle", folder.path()), std::nullopt, environment);
    auto window = std::make_unique<app::MainWindow>(model, app::WindowActions{});
    window->resize(1280, 820);
    window->show();
    QCoreApplication::processEvents();
    const std::uint64_t before = residentBytes();

    QElapsedTimer timer;
    double walk = 0, installed = 0, tables = 0;
    QEventLoop loop;
    QObject::connect(&model.scan(), &app::ScanFeature::activityChanged, &loop, [&] {
        if (model.scan().activity() == app::Activity::analyzing && walk == 0)
            walk = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (model.scan().activity() == app::Activity::idle && installed == 0)
            installed = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    });
    // The tables are final when they arrive for the installed document.
    QObject::connect(&model.scan(), &app::ScanFeature::tablesChanged, &loop, [&] {
        if (model.scan().document() && !model.scan().tables().empty())
            tables = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    });
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (installed > 0 && tables > 0) loop.quit();
    });
    timer.start();
    poll.start();
    model.scan().scan(tree);
    loop.exec();
    // Let the snapshot's save and the last repaints run.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    const auto* document = model.scan().document().get();
    if (!document || document->scan.tree.count() < 2) {
        std::fprintf(stderr, "whole_scan_bench: the model's scan did not install a document\n");
        return 1;
    }
    const auto nodes = static_cast<double>(document->scan.tree.count());
    const double scannerPeak = json.value("peakResidentBytes").toDouble();
    const std::uint64_t peak = peakResidentBytes();
    const std::uint64_t after = residentBytes();

    std::printf("tree %s: %.0f entries (load average %s)\n", tree.c_str(), nodes, loadAverage().c_str());
    std::printf("app: walk %.3f s, installed document %.3f s, final tables %.3f s\n", walk, installed, tables);
    std::printf(
        "app: resident before the scan %.1f MB, peak %.1f MB (%.1f bytes an entry; %.1f over the empty "
        "window), after %.1f MB\n",
        before / 1e6, peak / 1e6, peak / nodes, (peak - before) / nodes, after / 1e6);
    std::printf("pardle-scan: %.3f s, peak %.1f MB (%.1f bytes an entry)\n", json.value("seconds").toDouble(),
                scannerPeak / 1e6, scannerPeak / nodes);
    return 0;
}
