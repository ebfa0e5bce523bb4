#pragma once
// What the system monitor's tests share: a main executor the test runs by hand and can wait on, a
// small machine of /proc and /sys files for the real sampler, and samples and process rows built in
// code.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "app/monitor/SystemMonitorModel.h"
#include "support/Executor.h"
#include "system-monitor/tests/EnglishLocale.h"
#include "system-monitor/tests/Fixture.h"

namespace app::monitor_tests {

/// Keeps posted closures until the test runs them, and lets the test wait for one to arrive (the
/// limit guards a hung test; it is not a timing).
class WaitableExecutor final : public support::Executor {
public:
    void post(support::Closure work) override {
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(work));
        }
        posted_.notify_all();
    }
    bool awaitPending(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, limit, [&] { return !pending_.empty(); });
    }
    std::size_t pendingCount() {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }
    std::size_t runAll() {
        std::size_t ran = 0;
        for (;;) {
            support::Closure work;
            {
                std::lock_guard lock(mutex_);
                if (pending_.empty()) return ran;
                work = std::move(pending_.front());
                pending_.pop_front();
            }
            work();
            ++ran;
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<support::Closure> pending_;
};

/// A clock shared with the model without being owned by it.
inline std::shared_ptr<support::Clock> unowned(support::Clock& clock) {
    return std::shared_ptr<support::Clock>(&clock, [](support::Clock*) {});
}

/// Two processors, memory, one wired interface with a default route, and two processes.
struct Machine {
    system_monitor_tests::FixtureRoot root;
    support::ManualClock clock;
    std::uint64_t received = 0;
    std::uint64_t sent = 0;

    Machine() {
        stat(0);
        root.write("/proc/meminfo", "MemTotal: 4000 kB\nAnonPages: 1000 kB\nCached: 500 kB\n");
        root.write("/sys/devices/system/cpu/online", "0-1\n");
        root.write("/sys/class/net/eth0/flags", "0x1003\n");
        root.write("/sys/class/net/eth0/type", "1\n");
        root.folder("/sys/class/net/eth0/device");
        counters(0, 0);
        root.write("/proc/net/route",
                   "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\neth0\t00000000\t"
                   "0100A8C0\t0003\t0\t0\t100\t00000000\n");
        root.process({.pid = 10, .comm = "a", .ticks = 1000, .exe = "/opt/a", .residentPages = 1});
        root.process({.pid = 11, .comm = "cron", .ticks = 100, .uid = 0, .exe = "/usr/sbin/cron", .residentPages = 3});
    }
    void stat(std::uint32_t busy) const {
        const auto line = [&](int core) {
            return "cpu" + std::to_string(core) + " " + std::to_string(100 + busy) + " 0 0 " +
                   std::to_string(100 + busy) + " 0 0 0 0\n";
        };
        root.write("/proc/stat", "cpu 0 0 0 0\n" + line(0) + line(1));
    }
    void counters(std::uint64_t r, std::uint64_t s) {
        received = r;
        sent = s;
        root.write("/sys/class/net/eth0/statistics/rx_bytes", std::to_string(r) + "\n");
        root.write("/sys/class/net/eth0/statistics/tx_bytes", std::to_string(s) + "\n");
    }
    system_monitor::SystemSampler::Environment samplerEnvironment() {
        system_monitor::SystemSampler::Environment environment;
        environment.root = root.path();
        environment.clock = &clock;
        environment.currentUser = 1000;
        environment.home = root.path() + "/home";
        environment.processReader.ticksPerSecond = 100;
        return environment;
    }
};

inline system_monitor::ProcessUsage usage(std::string id, std::string name, std::optional<double> cpu,
                                          std::uint64_t memory,
                                          std::optional<system_monitor::ProcessFamily> family = std::nullopt,
                                          std::vector<std::string> processNames = {}) {
    system_monitor::ProcessUsage p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.path = "/usr/bin/" + p.name;
    p.cpu = cpu;
    p.memory = memory;
    p.family = family;
    p.processNames = processNames.empty() ? std::vector<std::string>{p.name} : std::move(processNames);
    p.processCount = static_cast<std::int64_t>(p.processNames.size());
    return p;
}

inline system_monitor::CPUInfo cpuInfo(std::optional<std::string> name, std::int64_t logicalCores,
                                       std::optional<std::int64_t> performance = std::nullopt,
                                       std::optional<std::int64_t> efficiency = std::nullopt) {
    system_monitor::CPUInfo info;
    info.name = std::move(name);
    info.logicalCores = logicalCores;
    info.performanceCores = performance;
    info.efficiencyCores = efficiency;
    return info;
}

inline system_monitor::SystemSample sampleAt(support::Date date) {
    system_monitor::SystemSample s;
    s.date = date;
    return s;
}

/// Runs a test in English (United States) and puts the locale back after.
using EnglishTest = system_monitor_tests::EnglishLocale;

}  // namespace app::monitor_tests
