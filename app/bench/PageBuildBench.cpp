// The first build of each page on the GUI thread, as a person opens it in a window that has just
// shown its map: the real model with the program's environment (this machine's own system sampler,
// icon theme and fonts, offscreen unless QT_QPA_PLATFORM names another platform), a developer's home laid out in a temporary folder and scanned
// with the real scanner and the shipped catalog. For each page the bench starts itself afresh (so
// that every page is the first the process builds, with no cache an earlier page filled), opens the
// page and then keeps the event loop running for three seconds (the page's first paint, its first
// samples); a timer that fires every millisecond tells how long the GUI thread went without
// answering. Printed per page, as medians (and the worst) of the runs: the build itself (the call
// that opens the page, until the page is made and placed) and the longest stretch without an
// answer from the build on, in wall time, in the GUI thread's processor time and, where the system
// counts them, in instructions of the GUI thread (which the load of other programs does not change).
// Bar: no stretch longer than 100 ms.
//   page_build_bench [--runs R] [--page NAME [--events]]            (3 runs by default)
// With --page it measures that page once in this process (the raw value of its sidebar item) and
// prints one line of figures (PAGE_BUILD_PROFILER, the control file of a profiler that waits
// disabled, has it record from the build on); with --events also the longest deliveries of the event loop after the
// build, by receiver and event type, on standard error.

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/bench/PictureSupport.h"
#include "app/core/Announcer.h"
#include "app/core/OfferedPages.h"
#include "app/core/ViewFactories.h"
#include "app/hubs/tests/DeveloperHome.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/shell/AppShell.h"
#include "app/shell/MainWindow.h"
#include "support/testing/TempFolder.h"

namespace fs = std::filesystem;

namespace {

double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/// The instructions this thread has run, where the system counts them.
class Instructions {
public:
    Instructions() {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~Instructions() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool counts() const { return fd_ >= 0; }
    double now() const {
        long long value = 0;
        if (fd_ < 0 || ::read(fd_, &value, sizeof value) != sizeof value) return 0;
        return double(value);
    }

private:
    int fd_ = -1;
};

struct Stretch {
    double wall = 0, cpu = 0, instructions = 0;
    double end = 0;  ///< when it ended, seconds on the bench's clock
};

/// An application that times every event it delivers from the event loop (not the ones delivered
/// inside another), with its receiver and kind: what a long stretch was spent on.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    struct Delivery {
        double seconds = 0;
        std::string what;
        double start = 0;  ///< seconds on `clock`
    };
    bool timing = false;
    QElapsedTimer clock;
    std::vector<Delivery> deliveries;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!timing || depth_ > 0) return QApplication::notify(receiver, event);
        ++depth_;
        QElapsedTimer timer;
        timer.start();
        const int type = event->type();
        const std::string name = receiver->metaObject()->className();
        const bool result = QApplication::notify(receiver, event);
        --depth_;
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (seconds > 0.002)
            deliveries.push_back(
                {seconds, name + " event " + std::to_string(type), double(clock.nsecsElapsed()) / 1e9 - seconds});
        return result;
    }

private:
    int depth_ = 0;
};

/// One page, measured in this process.
int measure(const std::string& raw, bool events) {
    const auto page = app::sidebarItemFromRawValue(raw);
    if (!page) {
        std::fprintf(stderr, "page_build_bench: no page %s\n", raw.c_str());
        return 2;
    }
    support::testing::TempFolder world("pardle-page-build-bench");
    const fs::path root = fs::path(world.path()) / "root";
    const fs::path home = root / "Users/tester";
    app::testing::layOutDeveloperHome(home, support::SystemClock::shared().now());
    app_bench::writeBytes(home / "Documents/Report.pdf", 700'000);
    app_bench::writeBytes(home / "Videos/Holiday.mp4", 80'000'000);
    app_bench::writeBytes(home / "Downloads/debian-netinst.iso", 120'000'000);
    // The items of the pages only a Mac's data offers (a phone's backup, messages, mail, Xcode).
    app_bench::writeBytes(home / "Library/Application Support/MobileSync/Backup/00008030-0001/Manifest.db", 3'000'000);
    app_bench::writeBytes(home / "Library/Messages/Attachments/ab/01/IMG_0001.heic", 2'000'000);
    app_bench::writeBytes(home / "Library/Mail/V10/Inbox.mbox/Messages/1.emlx", 1'000'000);
    app_bench::writeBytes(home / "Library/Developer/Xcode/DerivedData/App-abc/Build/Products/App", 4'000'000);
    const fs::path xdg = fs::path(world.path()) / "xdg";
    for (const char* folder : {"config", "data", "cache"}) fs::create_directories(xdg / folder);
    ::setenv("HOME", (fs::path(world.path()) / "user").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (xdg / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (xdg / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (xdg / "cache").c_str(), 1);
    ::setenv("PARDLE_FIXTURE_ROOT", root.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);  // or the platform it is started with (xcb on a desktop)
    ::setenv("PARDLE_RESOURCES", PARDLE_BUILD_RESOURCES, 0);

    int qtArguments = 1;
    char name[] = "page_build_bench";
    char* qtArgv[] = {name, nullptr};
    TimedApplication application(qtArguments, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Pardle"));
    auto environment = app::AppModelEnvironment::standard();
    app::Announcer announcer(platform::Logger("org.pardle.Pardle", "announcements"));
    environment.announce = [&announcer](const std::string& text) { announcer.announce(text); };
    auto defaults =
        platform::UserDefaults::suite("org.pardle.Pardle", platform::UserDefaults::folder("org.pardle.Pardle"));
    app::SnapshotStore store{environment.places.cache() / "Scans"};
    app::AppModel model(store, std::move(*defaults), std::nullopt, environment);
    app::AppShell shell(model, announcer);
    shell.startServices();
    auto document = app_bench::scanHome(model, environment.places.context.home());
    if (!document) {
        std::fprintf(stderr, "page_build_bench: the scan of the home failed\n");
        return 1;
    }
    model.scan().setDocument(document);
    model.scan().setActivity(app::Activity::idle);
    model.setSection(app::SidebarItem::overview);
    auto* window = shell.openMainWindow();
    if (!window) return 1;
    window->resize(1280, 800);
    app_bench::settleMap(*window);
    app_bench::settle(1500);  // the services' first answers (applications, hubs) are in
    if (!app::viewFactories().pages.contains(*page)) {
        std::printf("no view\n");
        return 0;
    }
    if (!app::isPageOffered(model, *page)) {
        std::printf("not offered\n");
        return 0;
    }

    const Instructions instructions;
    Stretch longest;
    QElapsedTimer& clock = application.clock;
    clock.start();
    double lastWall = 0, lastCpu = threadSeconds(), lastInstructions = instructions.now();
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double wall = double(clock.nsecsElapsed()) / 1e9, cpu = threadSeconds(), counted = instructions.now();
        if (wall - lastWall > longest.wall)
            longest = {wall - lastWall, cpu - lastCpu, counted - lastInstructions, wall};
        lastWall = wall;
        lastCpu = cpu;
        lastInstructions = counted;
    });
    beat.start();
    app_bench::settle(100);

    // A profiler started with "--control=fifo:FILE" and disabled records the build and what follows
    // when FILE is named in PAGE_BUILD_PROFILER.
    const auto profiler = [](const char* command) {
        if (const char* fifo = std::getenv("PAGE_BUILD_PROFILER")) {
            if (FILE* control = std::fopen(fifo, "w")) {
                std::fputs(command, control);
                std::fclose(control);
            }
        }
    };
    profiler("enable\n");
    // The build: from the call that opens the page until it returns with the page made.
    Stretch build;
    const double wallBefore = double(clock.nsecsElapsed()) / 1e9, cpuBefore = threadSeconds();
    const double instructionsBefore = instructions.now();
    model.setSection(*page);
    build = {double(clock.nsecsElapsed()) / 1e9 - wallBefore, threadSeconds() - cpuBefore,
             instructions.now() - instructionsBefore};
    longest = {};
    application.timing = events;
    app_bench::settle(3000);
    application.timing = false;
    profiler("disable\n");
    beat.stop();
    if (events) {
        // What the longest stretch after the build delivered, in order.
        std::fprintf(stderr, "the longest stretch, %.1f ms, ended %.3f s after the build:\n", longest.wall * 1e3,
                     longest.end - wallBefore);
        for (const auto& delivery : application.deliveries)
            if (delivery.start >= longest.end - longest.wall - 0.0005 && delivery.start < longest.end)
                std::fprintf(stderr, "  %6.1f ms  %s\n", delivery.seconds * 1e3, delivery.what.c_str());
    }
    // The stretch that holds the build is the longer of the build and the longest after it.
    std::printf("%.1f %.1f %.0f %.1f %.1f %.0f %s\n", build.wall * 1e3, build.cpu * 1e3, build.instructions,
                longest.wall * 1e3, longest.cpu * 1e3, longest.instructions, instructions.counts() ? "counted" : "-");
    return 0;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// What one run of a page printed.
std::string runChild(const std::string& self, const std::string& raw) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) std::exit(1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::execl(self.c_str(), self.c_str(), "--page", raw.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    ::waitpid(pid, nullptr, 0);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 3;
    std::string only;
    bool events = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--events") {
            events = true;
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--page" && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: page_build_bench [--runs R] [--page NAME [--events]]\n");
            return 2;
        }
    }
    if (!only.empty()) return measure(only, events);

    // Every page but the Map, the window's first page, built with it; a run tells when a page has no
    // view of its own or is not offered on the home.
    std::vector<app::SidebarItem> pages;
    for (const auto item : app::allSidebarItems)
        if (item != app::SidebarItem::overview) pages.push_back(item);
    const std::string self = fs::canonical("/proc/self/exe").string();
    double load[3] = {0, 0, 0};
    ::getloadavg(load, 3);
    std::printf("%zu pages, %d runs each, a fresh process per run (load average %.2f %.2f %.2f)\n", pages.size(), runs,
                load[0], load[1], load[2]);
    std::printf("%-20s %10s %10s %12s %12s %10s %12s %10s\n", "page", "build ms", "build cpu", "build Minstr",
                "longest ms", "worst ms", "longest cpu", "Minstr");
    bool within = true;
    for (const auto page : pages) {
        const std::string raw(app::rawValue(page));
        std::vector<double> buildWall, buildCpu, buildInstructions, longWall, longCpu, longInstructions, worst;
        bool offered = true;
        std::string why;
        for (int run = 0; run < runs; ++run) {
            const std::string out = runChild(self, raw);
            if (out.rfind("not offered", 0) == 0 || out.rfind("no view", 0) == 0) {
                offered = false;
                why = out.substr(0, out.find('\n'));
                break;
            }
            double f[6] = {0, 0, 0, 0, 0, 0};
            if (std::sscanf(out.c_str(), "%lf %lf %lf %lf %lf %lf", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]) != 6) {
                std::fprintf(stderr, "page_build_bench: %s gave no figures: %s\n", raw.c_str(), out.c_str());
                continue;
            }
            buildWall.push_back(f[0]);
            buildCpu.push_back(f[1]);
            buildInstructions.push_back(f[2] / 1e6);
            longWall.push_back(f[3]);
            longCpu.push_back(f[4]);
            longInstructions.push_back(f[5] / 1e6);
            worst.push_back(std::max(f[0], f[3]));
        }
        if (!offered) {
            std::printf("%-20s %s\n", raw.c_str(),
                        why == "no view" ? "no page of its own" : "not offered on this home");
            continue;
        }
        const double stretch = std::max(median(buildWall), median(longWall));
        within &= stretch <= 100;
        std::printf("%-20s %10.1f %10.1f %12.1f %12.1f %10.1f %12.1f %10.1f%s\n", raw.c_str(), median(buildWall),
                    median(buildCpu), median(buildInstructions), median(longWall),
                    worst.empty() ? 0.0 : *std::max_element(worst.begin(), worst.end()), median(longCpu),
                    median(longInstructions), stretch > 100 ? "  over 100 ms" : "");
    }
    ::getloadavg(load, 3);
    std::printf(
        "bar: the longer of the build and the longest stretch after it at most 100 ms: %s (load average "
        "%.2f %.2f %.2f)\n",
        within ? "met" : "missed", load[0], load[1], load[2]);
    return 0;
}
