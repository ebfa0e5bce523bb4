/*
 * Gathers memory, network, power, processor and process readings into one sample. Sampling, reset
 * and name lookups are submitted to one queue, and what they keep between calls is used inside
 * that work. Processor load, network rate and process shares compare with the previous reading, so
 * a first sample lacks them. Process rows are fitted to the machine's figures twice: memory before
 * grouping, processor shares after it.
 */
#include "system-monitor/SystemSampler.h"

#include <nlohmann/json.hpp>

#include "platform/machine/UserAccounts.h"
#include "support/Json.h"
#include "support/Paths.h"

namespace system_monitor {

SystemSampler::SystemSampler() : SystemSampler(Environment{}) {}

// environment_ has to be initialised before the members built from it; C++ follows the declaration
// order in the class and not this list.
SystemSampler::SystemSampler(Environment environment)
    : environment_(std::move(environment)),
      clock_(environment_.clock ? *environment_.clock : support::SystemClock::shared()),
      currentUser_(environment_.currentUser.value_or(platform::realUser())),
      info_(CPUReader::info(environment_.root)),
      reader_(readerOptions(environment_)),
      queue_("SystemMonitor.sampler") {}

SystemSampler::~SystemSampler() = default;

ProcessReader::Options SystemSampler::readerOptions(const Environment& environment) {
    ProcessReader::Options options = environment.processReader;
    options.root = environment.root;
    return options;
}

support::Future<SystemSample> SystemSampler::sample(Parts parts) {
    return queue_.submit([this, parts] { return sampleOnQueue(parts); });
}

support::Future<void> SystemSampler::reset() {
    return queue_.submit([this] {
        // The next sample is again a first one for rates and shares. The cached application names
        // and the network interface are kept.
        ticks_.reset();
        counters_.reset();
        tracker_ = ProcessTracker{};
        reader_.forget();
        apps_.reset();
    });
}

support::Future<std::string> SystemSampler::appName(std::string path) {
    return queue_.submit([this, path = std::move(path)] { return appNameOnQueue(path); });
}

std::string SystemSampler::appNameOnQueue(const std::string& path) {
    if (const auto found = appNames_.find(path); found != appNames_.end()) return found->second;
    std::string name = environment_.displayName ? environment_.displayName(path) : support::lastPathComponent(path);
    // Stripped whichever source gave the name, so "Editor.app" shows as "Editor"; the cache holds
    // the shortened form.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".app") == 0) name.resize(name.size() - 4);
    appNames_.emplace(path, name);
    return name;
}

SystemSample SystemSampler::sampleOnQueue(Parts parts) {
    SystemSample sample;
    sample.date = clock_.now();
    const std::string& root = environment_.root;

    // The processor's ticks are read last but for the processes, so that both cover one interval.
    if (parts.contains(Parts::memory())) sample.memory = MemoryReader::read(root);
    if (parts.contains(Parts::network())) sampleNetwork(sample);
    if (parts.contains(Parts::power())) sample.power = PowerReader::read(root);
    if (parts.contains(Parts::cpu())) {
        auto current = CPUReader::ticks(root);
        if (ticks_ && current) sample.cpu = CPUReader::load(*ticks_, *current);
        // A failed read leaves the older ticks in place, and the next load then covers the longer
        // interval.
        if (current) ticks_ = std::move(current);
    }
    if (parts.contains(Parts::processes())) {
        const auto now = clock_.steadyNow();
        if (auto readings = reader_.read()) {
            if (environment_.processReader.readsMemory) {
                // When the sample has no memory part, memory is read here for the fitting alone
                // and stays out of the sample.
                const auto memory = sample.memory ? sample.memory : MemoryReader::read(root);
                if (memory) fitMemoryToUse(*readings, memory->app);
            }
            // Loaded on first use and kept until reset, so later samples reuse the same entries.
            if (!apps_) apps_ = DesktopApps::load(environment_.root, environment_.home);
            // Grouping adds up the readings' memory, so they have to be fitted before this. The
            // callback uses appNameOnQueue directly, as this code already runs on the queue.
            sample.processes = tracker_.update(
                *readings, now, info_.logicalCores, [this](const std::string& path) { return appNameOnQueue(path); },
                currentUser_, &*apps_);
            if (sample.cpu) fitToTotal(*sample.processes, sample.cpu->total);
        }
    }
    return sample;
}

void SystemSampler::fitToTotal(std::vector<ProcessUsage>& rows, double total) {
    // Each process's time and the machine's ticks are read a moment apart, and the kernel counts
    // them apart: the rows may add up to a hair more than the total, never to what the page shows.
    double sum = 0;
    for (const auto& row : rows) sum += row.cpu.value_or(0);
    // Written as negations so that a NaN also returns. Beyond this line sum is greater than a
    // total of at least 0, so it cannot be 0 in the division.
    if (!(sum > total) || !(total >= 0)) return;
    // Rows of 0.6 and 0.4 against a total of 0.8 are scaled by 0.8, to 0.48 and 0.32.
    const double scale = total / sum;
    for (auto& row : rows)
        if (row.cpu) *row.cpu *= scale;
}

void SystemSampler::fitMemoryToUse(std::vector<ProcessReading>& readings, std::uint64_t inUse) {
    const auto scaled = [](std::uint64_t bytes, double scale) {
        // An unscaled value skips the trip through double, which is exact for every integer only
        // up to 2^53.
        return scale >= 1 ? bytes : static_cast<std::uint64_t>(static_cast<double>(bytes) * scale);
    };
    double shares = 0;
    double estimates = 0;
    for (const auto& reading : readings)
        (reading.memoryIsShare ? shares : estimates) += static_cast<double>(reading.memory);
    const double limit = static_cast<double>(inUse);
    if (shares + estimates <= limit) return;
    // The estimates count the pages their processes share in each: they take what the shares
    // leave. The shares themselves are read at different moments, so they too may add up to a
    // little more than the memory now in use.
    const double room = limit > shares ? limit - shares : 0;
    // With 100 in use, shares of 60 and estimates of 80 leave room for 40, so the estimates are
    // halved and the shares stay. With shares of 120 the room is 0 and the estimates become 0.
    const double estimateScale = estimates > room ? room / estimates : 1;
    const double shareScale = shares > limit ? limit / shares : 1;
    for (auto& reading : readings)
        reading.memory = scaled(reading.memory, reading.memoryIsShare ? shareScale : estimateScale);
}

void SystemSampler::sampleNetwork(SystemSample& sample) {
    const std::string& root = environment_.root;
    const auto now = clock_.steadyNow();
    if (const auto current = NetworkReader::counters(root)) {
        if (counters_) {
            sample.network =
                NetworkReader::rate(counters_->value, *current, support::secondsOf(now - counters_->instant));
        }
        // Replaced only after a successful read, together with its instant, so after a failure the
        // next rate divides by the whole time since these counters.
        counters_ = Counters{*current, now};
    }
    const auto name = NetworkReader::primaryInterfaceName(root);
    if (!name) {
        interface_.reset();
    } else if (!interface_ || interface_->bsdName != *name) {
        // Looked up only when the primary interface changes or none is held; otherwise the details
        // read earlier are reused.
        interface_ = NetworkReader::interface(*name, root);
    }
    sample.interface = interface_;
}

void to_json(nlohmann::json& j, const SystemSample& value) {
    j = nlohmann::json::object();
    j["date"] = support::json::dateValue(value.date);
    if (value.cpu) j["cpu"] = support::json::toJson(*value.cpu);
    if (value.memory) j["memory"] = support::json::toJson(*value.memory);
    if (value.network) j["network"] = support::json::toJson(*value.network);
    if (value.interface) j["interface"] = support::json::toJson(*value.interface);
    if (value.power) j["power"] = support::json::toJson(*value.power);
    // An empty list is written as an empty array, which differs from processes that were not
    // sampled.
    if (value.processes) {
        auto rows = nlohmann::json::array();
        for (const auto& row : *value.processes) rows.push_back(support::json::toJson(row));
        j["processes"] = std::move(rows);
    }
}

}  // namespace system_monitor
