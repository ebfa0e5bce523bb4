/*
 * Draws the system monitor page in light and dark and saves the pictures, from two sets of
 * samples. One is computed by formula and covers three minutes of a busy machine; the other comes
 * from the real sampler, reading a small tree of made-up system files. Either way the samples are
 * made first and applied by hand to a model whose main-thread executor drops its work; then the
 * page is built, shown and saved.
 */
#include "app/bench/MonitorScreenshots.h"

#include <QWidget>
#include <cmath>

#include "app/bench/PictureSupport.h"
#include "app/core/Appearance.h"
#include "app/monitor/SystemMonitorView.h"
#include "system-monitor/SystemSampler.h"
#include "system-monitor/tests/Fixture.h"

namespace app_bench {

namespace {

using system_monitor::ProcessFamily;
using system_monitor::ProcessUsage;

/// Drops what is posted: the pictures apply their samples by hand.
class NoExecutor final : public support::Executor {
public:
    // The closure is destroyed without being run, so what a model posts here has no effect on the
    // page.
    void post(support::Closure) override {}
};

// Makes one row. The path uses the first process name, or the display name when there are none,
// and has to be set before names is moved from. Memory is in units of 1,048,576 bytes, so 2350
// becomes 2,464,153,600.
ProcessUsage process(std::string id, std::string name, double cpu, std::uint64_t memoryMB, ProcessUsage::Kind kind,
                     std::optional<ProcessFamily> family, std::vector<std::string> names) {
    ProcessUsage p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.kind = kind;
    p.family = family;
    p.path = "/usr/bin/" + (names.empty() ? p.name : names.front());
    p.processNames = names.empty() ? std::vector<std::string>{p.name} : std::move(names);
    p.processCount = static_cast<std::int64_t>(p.processNames.size());
    p.cpu = cpu;
    p.memory = memoryMB * 1024 * 1024;
    return p;
}

}  // namespace

BusyMachine busyMachine(support::Date start) {
    BusyMachine machine;
    machine.info.name = "AMD Ryzen 7 7840U";
    machine.info.logicalCores = 8;
    using Kind = ProcessUsage::Kind;
    // Both ends count: 91 samples, two seconds apart, span 180 seconds.
    for (int i = 0; i <= 90; ++i) {
        const double t = i;
        system_monitor::SystemSample s;
        s.date = start.adding(2 * t);
        // The first sample has no CPU load, since a load is measured between two readings and this
        // one has none before it.
        if (i > 0) {
            system_monitor::CPULoad cpu;
            cpu.user = 0.35 + 0.2 * std::sin(t / 6);
            cpu.system = 0.08 + 0.04 * std::cos(t / 4);
            cpu.total = cpu.user + cpu.system;
            // The total stays between 0.19 and 0.67, and a swing of 0.35 could carry a core from
            // -0.16 to 1.02, hence the clamp. Adding the core number shifts each wave, so the
            // eight cores do not move together.
            for (int core = 0; core < 8; ++core)
                cpu.cores.push_back(std::clamp(cpu.total + 0.35 * std::sin(t / 3 + core), 0.0, 1.0));
            s.cpu = cpu;
        }
        system_monitor::MemoryUsage memory;
        memory.physical = 16ull << 30;
        // Runs from 7 to 8 GiB. With 2 GiB wired, 1 compressed and 3 cached, the peak is 14 GiB,
        // within the 16 of physical memory.
        memory.app = (7ull << 30) + static_cast<std::uint64_t>((1ull << 29) * (1 + std::sin(t / 10)));
        memory.wired = 2ull << 30;
        memory.compressed = 1ull << 30;
        memory.cached = 3ull << 30;
        memory.swapUsed = 512ull << 20;
        // Warning begins at sample 71, so the last 20 samples show it after a long normal stretch.
        // The thermal state below turns serious for the last ten.
        memory.pressure = i > 70 ? system_monitor::MemoryPressure::warning : system_monitor::MemoryPressure::normal;
        s.memory = memory;
        s.network =
            system_monitor::NetworkRate{1'800'000 + 1'200'000 * std::sin(t / 5), 220'000 + 90'000 * std::cos(t / 3)};
        s.interface = system_monitor::NetworkInterface{"wlp2s0", std::string("Wi-Fi")};
        system_monitor::PowerState power;
        power.source = system_monitor::PowerState::Source::battery;
        system_monitor::PowerState::Battery battery;
        battery.level = 0.82 - t * 0.001;
        battery.minutesToEmpty = 214 - i;
        battery.cycleCount = 148;
        battery.capacity = 0.91;
        power.battery = battery;
        power.systemWatts = 18 + 8 * std::sin(t / 7);
        power.thermal =
            i > 80 ? system_monitor::PowerState::Thermal::serious : system_monitor::PowerState::Thermal::fair;
        s.power = power;
        // Runs between 0 and 1 and moves Ollama against the compilers: at 1 they use 0.11 and 0,
        // at 0 they use 0 and 0.09. The order by CPU use therefore changes along the history.
        const double wave = 0.5 + 0.5 * std::sin(t / 4);
        s.processes = std::vector<ProcessUsage>{
            process("app:firefox", "Firefox", 0.14 + 0.05 * wave, 2350, Kind::app, std::nullopt,
                    {"firefox", "Isolated Web Content", "Web Content", "RDD Process"}),
            process("family:ollama", "Ollama", 0.11 * wave, 5400, Kind::other, ProcessFamily::ollama, {"ollama"}),
            process("family:virtualMachine", "Virtual machines", 0.06, 4096, Kind::other, ProcessFamily::virtualMachine,
                    {"qemu-system-x86_64"}),
            process("app:code", "Visual Studio Code", 0.04, 1320, Kind::app, std::nullopt, {"code", "code-helper"}),
            process("family:compiler", "Compilers", 0.09 * (1 - wave), 860, Kind::other, ProcessFamily::compiler,
                    {"cc1plus", "ld", "ninja"}),
            process("app:terminal", "Terminal", 0.012, 180, Kind::app, std::nullopt, {"gnome-terminal-server"}),
            process("exe:/usr/bin/gnome-shell", "gnome-shell", 0.03, 420, Kind::other, std::nullopt, {"gnome-shell"}),
            process("exe:/usr/bin/Xwayland", "Xwayland", 0.006, 120, Kind::other, std::nullopt, {"Xwayland"}),
            process("system:kernel", "Kernel", 0.021, 0, Kind::system, std::nullopt,
                    {"kworker/0:1-events", "ksoftirqd/0"}),
            process("exe:/usr/bin/pipewire", "pipewire", 0.004, 64, Kind::system, std::nullopt, {"pipewire"}),
            process("exe:/usr/bin/syncthing", "syncthing", 0.0008, 96, Kind::other, std::nullopt, {"syncthing"}),
            process("exe:/usr/lib/systemd/systemd", "systemd", 0.0, 48, Kind::system, std::nullopt, {"systemd"}),
            process("exe:/home/user/bin/backup.sh", "backup.sh", 0, 12, Kind::other, std::nullopt, {"backup.sh"}),
        };
        // The helper takes a plain number, so the row without a CPU reading is made here.
        // backup.sh has to stay last in the list; it has no value at all, unlike systemd, whose
        // value is 0.
        s.processes->back().cpu = std::nullopt;
        machine.samples.push_back(std::move(s));
    }
    return machine;
}

// The clock belongs to the caller and ends four seconds later than it began. The sampler fills
// info, and only the name is replaced.
std::vector<system_monitor::SystemSample> renamedWorkers(support::ManualClock& clock, system_monitor::CPUInfo& info) {
    // A fixture machine of four processors: twelve threads of the kernel that rename themselves on
    // every reading (each used a minute since boot and a tick since the reading before), and
    // programs with names longer than the kernel keeps, one of them busy, one a desktop's panel
    // with a launcher entry of its own. Read by the real sampler three times, two seconds apart.
    system_monitor_tests::FixtureRoot root;
    root.write("/sys/devices/system/cpu/online", "0-3\n");
    root.write("/proc/meminfo",
               "MemTotal: 16000000 kB\nMemAvailable: 9000000 kB\nAnonPages: 5000000 kB\n"
               "Cached: 3000000 kB\nShmem: 200000 kB\n");
    // This entry starts the same program as process 901 but names one action of it, so a lookup by
    // program alone would give the panel the wrong name.
    root.write("/usr/share/applications/xfce4-panel-launcher.desktop",
               "[Desktop Entry]\nType=Application\nName=Create Launcher on the panel\n"
               "Exec=xfce4-panel --add=launcher %F\n");
    root.write("/usr/share/applications/org.gnome.TextEditor.desktop",
               "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=gnome-text-editor %U\n"
               "Icon=org.gnome.TextEditor\n");
    root.folder("/usr/bin");
    for (const char* program : {"/usr/bin/xfce4-panel", "/usr/bin/gnome-text-editor"})
        root.write(program, "#!/bin/sh\n");
    std::vector<system_monitor::SystemSample> samples;
    system_monitor::SystemSampler::Environment environment;
    // Points the sampler at the fixture tree instead of the host's root. With 100 ticks a second,
    // the process ticks below are hundredths of a second.
    environment.root = root.path();
    environment.clock = &clock;
    environment.currentUser = 1000;
    environment.home = root.path() + "/home/user";
    environment.processReader.ticksPerSecond = 100;
    system_monitor::SystemSampler sampler(environment);
    info = sampler.info();
    info.name = "Fixture CPU";
    const char* queues[] = {"events", "mm_percpu_wq", "events_unbound", "flush-8:0"};
    for (int round = 0; round < 3; ++round) {
        // Two seconds are 200 ticks on each processor, 20 of them busy and 180 idle, so the counts
        // go from 1000 and 1000 to 1020 and 1180 in round 1. The summed cpu line stays at zero,
        // which leaves the load to the lines of the single processors.
        const std::uint64_t busy = 20 * static_cast<std::uint64_t>(round);  // 10 % of each processor
        std::string stat = "cpu 0 0 0 0\n";
        for (int core = 0; core < 4; ++core)
            stat += "cpu" + std::to_string(core) + " " + std::to_string(1000 + busy) + " 0 0 " +
                    std::to_string(1000 + 200 * round - busy) + " 0 0 0 0\n";
        root.write("/proc/stat", stat);
        // Thread i takes queue (i + round) % 4, so its name changes in each round: thread 0 is
        // kworker/0:0-events, then kworker/0:0-mm_percpu_wq, then kworker/0:0-events_unbound. Its
        // pid and start time stay the same, so it is still the same thread.
        for (int i = 0; i < 12; ++i) {
            root.process({.pid = 40 + i,
                          .comm = "kworker/" + std::to_string(i % 4) + ":" + std::to_string(i / 4) + "-" +
                                  queues[(i + round) % 4],
                          .ticks = 6000 + static_cast<std::uint64_t>(round),
                          .start = static_cast<std::uint64_t>(5 + i),
                          .uid = 0,
                          .kernelThread = true});
        }
        const auto r = static_cast<std::uint64_t>(round);
        // The name is cut to 15 characters, as Linux does, while exe keeps the full one. Each
        // round adds 50 ticks, half a second in two, or 25 % of one processor. The resident pages
        // have to agree with the second field of statm.
        root.process({.pid = 900,
                      .comm = "gnome-text-edit",
                      .ticks = 5000 + 50 * r,
                      .start = 8000,
                      .exe = "/usr/bin/gnome-text-editor",
                      .residentPages = 60000,
                      .statm = "900000 60000 20000 10 0 40000 0\n"});
        root.process({.pid = 901,
                      .comm = "xfce4-panel",
                      .ticks = 800 + 2 * r,
                      .start = 1200,
                      .exe = "/usr/bin/xfce4-panel",
                      .residentPages = 12000,
                      .statm = "200000 12000 7000 1 0 5000 0\n"});
        root.process({.pid = 902,
                      .comm = "gsd-housekeepin",
                      .ticks = 300 + r,
                      .start = 1300,
                      .exe = "/usr/libexec/gsd-housekeeping",
                      .residentPages = 4000,
                      .statm = "90000 4000 3000 1 0 1000 0\n"});
        // Its ticks do not change between the rounds, so it is the idle process beside the others.
        root.process({.pid = 1,
                      .comm = "systemd",
                      .ticks = 900,
                      .start = 1,
                      .uid = 0,
                      .exe = "/usr/lib/systemd/systemd",
                      .residentPages = 3000});
        // The clock moves before the reading, so each one after the first has two seconds to set
        // its added ticks against.
        if (round > 0) clock.advance(2);
        // Network and power are not asked for, as the fixture writes no files for them. The result
        // is taken with get before the next round rewrites the files.
        samples.push_back(
            sampler
                .sample(system_monitor::SystemSampler::Parts::of({system_monitor::SystemSampler::Parts::cpu(),
                                                                  system_monitor::SystemSampler::Parts::memory(),
                                                                  system_monitor::SystemSampler::Parts::processes()}))
                .get());
    }
    return samples;
}

bool writeMonitorScreenshots(const std::filesystem::path& out) {
    std::filesystem::create_directories(out);
    // The fixture machine's programs and apps are named by their own desktop entries and files.
    passOverFixtureTexts({"Firefox", "Ollama", "Visual Studio Code", "Terminal", "gnome-shell", "Xwayland", "pipewire",
                          "syncthing", "systemd", "backup.sh", "xfce4-panel", "Text Editor"});
    auto clock = std::make_shared<support::ManualClock>();
    const BusyMachine machine = busyMachine(clock->now());
    // Gives a new model at each call, with scripted samples and fixed answers for the desktop and
    // the load averages, so these do not come from the host and nothing is launched.
    const auto make = [&](const std::vector<system_monitor::SystemSample>& samples) {
        app::SystemMonitorEnvironment environment;
        environment.sampler = std::make_shared<app::ScriptedSampler>(machine.info, samples, clock);
        environment.mainExecutor = std::make_shared<NoExecutor>();
        environment.clock = clock;
        environment.revealInFileManager = [](const std::string&) {};
        environment.findProcessMonitor = [] {
            return std::optional<platform::DesktopApp>(
                platform::DesktopApp{"System Monitor", {"gnome-system-monitor"}});
        };
        environment.launch = [](const platform::DesktopApp&) { return true; };
        environment.loadAverages = [] { return std::optional<std::vector<double>>({2.4, 1.9, 1.6}); };
        return std::make_unique<app::SystemMonitorModel>(std::move(environment));
    };
    bool written = true;
    for (const auto appearance : {app::AppAppearance::light, app::AppAppearance::dark}) {
        app::applyAppearance(appearance);
        const std::string look = appearance == app::AppAppearance::light ? "light" : "dark";
        // A new model for each look, so the meter, selection and search of the light round do not
        // carry over to the dark one.
        auto busy = make(machine.samples);
        for (const auto& sample : machine.samples) busy->apply(sample);
        {
            app::SystemMonitorView page(*busy, {});
            page.resize(1100, 860);
            page.show();
            busy->stop();
            for (const auto meter : app::SystemMonitorModel::meters()) {
                busy->setMeter(meter);
                if (meter == app::SystemMonitorModel::Meter::memory) busy->setSelection("family:ollama");
                settle(250);
                // The &= calls save even after an earlier failure, so the other pictures are still
                // tried and the result stays false.
                written &=
                    save(page, out,
                         "monitor-" + std::string(app::SystemMonitorModel::rawValue(meter)) + "-" + look + ".png");
            }
            // No row's name contains this word, so the list has nothing to show.
            busy->setSearch("quantum");
            settle(100);
            written &= save(page, out, "monitor-no-results-" + look + ".png");
        }
        // No samples are scripted or applied, so the page is still without its first reading. Only
        // the save below passes Waiting::shown.
        auto empty = make({});
        {
            app::SystemMonitorView page(*empty, {});
            page.resize(1100, 860);
            page.show();
            empty->stop();
            settle(150);
            written &= save(page, out, "monitor-reading-" + look + ".png", Waiting::shown);
        }
    }
    // The fixture machine whose kernel threads rename themselves, read by the real sampler.
    auto fixtureClock = std::make_shared<support::ManualClock>();
    system_monitor::CPUInfo fixtureInfo;
    // Sampled once before the loop, so both looks show the same readings. This call also fills
    // fixtureInfo, which the loop needs.
    const auto renamed = renamedWorkers(*fixtureClock, fixtureInfo);
    for (const auto appearance : {app::AppAppearance::light, app::AppAppearance::dark}) {
        app::applyAppearance(appearance);
        const std::string look = appearance == app::AppAppearance::light ? "light" : "dark";
        app::SystemMonitorEnvironment environment;
        environment.sampler = std::make_shared<app::ScriptedSampler>(fixtureInfo, renamed, fixtureClock);
        environment.mainExecutor = std::make_shared<NoExecutor>();
        environment.clock = fixtureClock;
        environment.revealInFileManager = [](const std::string&) {};
        environment.findProcessMonitor = [] { return std::optional<platform::DesktopApp>(); };
        environment.launch = [](const platform::DesktopApp&) { return true; };
        environment.loadAverages = [] { return std::optional<std::vector<double>>({0.4, 0.3, 0.2}); };
        app::SystemMonitorModel model(std::move(environment));
        for (const auto& sample : renamed) model.apply(sample);
        app::SystemMonitorView page(model, {});
        page.resize(1100, 860);
        page.show();
        model.stop();
        settle(250);
        written &= save(page, out, "monitor-renamed-workers-" + look + ".png");
    }
    // Leaves the light look in force, whatever was set before the call.
    app::applyAppearance(app::AppAppearance::light);
    return written;
}

}  // namespace app_bench
