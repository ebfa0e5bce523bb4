#include "app/bench/MonitorScreenshots.h"

#include <QWidget>
#include <cmath>

#include "app/bench/PictureSupport.h"
#include "app/views/Appearance.h"
#include "app/views/SystemMonitorView.h"

namespace app_bench {

namespace {

using system_monitor::ProcessFamily;
using system_monitor::ProcessUsage;

/// Drops what is posted: the pictures apply their samples by hand.
class NoExecutor final : public support::Executor {
public:
    void post(support::Closure) override {}
};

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
    for (int i = 0; i <= 90; ++i) {
        const double t = i;
        system_monitor::SystemSample s;
        s.date = start.adding(2 * t);
        if (i > 0) {
            system_monitor::CPULoad cpu;
            cpu.user = 0.35 + 0.2 * std::sin(t / 6);
            cpu.system = 0.08 + 0.04 * std::cos(t / 4);
            cpu.total = cpu.user + cpu.system;
            for (int core = 0; core < 8; ++core)
                cpu.cores.push_back(std::clamp(cpu.total + 0.35 * std::sin(t / 3 + core), 0.0, 1.0));
            s.cpu = cpu;
        }
        system_monitor::MemoryUsage memory;
        memory.physical = 16ull << 30;
        memory.app = (7ull << 30) + static_cast<std::uint64_t>((1ull << 29) * (1 + std::sin(t / 10)));
        memory.wired = 2ull << 30;
        memory.compressed = 1ull << 30;
        memory.cached = 3ull << 30;
        memory.swapUsed = 512ull << 20;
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
            process("family:windowServer", "Display server", 0.03, 420, Kind::system, ProcessFamily::windowServer,
                    {"gnome-shell", "Xwayland"}),
            process("system:kernel", "Kernel", 0.021, 0, Kind::system, std::nullopt, {"kworker/0:1", "ksoftirqd/0"}),
            process("family:audio", "Audio", 0.004, 64, Kind::system, ProcessFamily::audio,
                    {"pipewire", "wireplumber"}),
            process("name:syncthing", "syncthing", 0.0008, 96, Kind::other, std::nullopt, {"syncthing"}),
            process("family:launchd", "Service manager", 0.0, 48, Kind::system, ProcessFamily::launchd, {"systemd"}),
            process("name:backup", "backup.sh", 0, 12, Kind::other, std::nullopt, {"backup.sh"}),
        };
        s.processes->back().cpu = std::nullopt;
        machine.samples.push_back(std::move(s));
    }
    return machine;
}

bool writeMonitorScreenshots(const std::filesystem::path& out) {
    std::filesystem::create_directories(out);
    auto clock = std::make_shared<support::ManualClock>();
    const BusyMachine machine = busyMachine(clock->now());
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
                written &=
                    save(page, out,
                         "monitor-" + std::string(app::SystemMonitorModel::rawValue(meter)) + "-" + look + ".png");
            }
            busy->setSearch("quantum");
            settle(100);
            written &= save(page, out, "monitor-no-results-" + look + ".png");
        }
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
    app::applyAppearance(app::AppAppearance::light);
    return written;
}

}  // namespace app_bench
