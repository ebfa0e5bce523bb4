/*
 * Turns the processor data that Linux exposes under /proc and /sys into core counts, tick counters
 * and load figures. Load needs two samples: ticks() reads the counters of the cores, and load()
 * takes an earlier and a later result and works out the busy share between them. Nothing is kept
 * between calls, so the caller holds the earlier sample. Data that can't be read or parsed gives
 * nullopt, except in info(), which fills in what it can.
 */
#include "system-monitor/CPUReader.h"

#include <nlohmann/json.hpp>

#include "support/Json.h"
#include "support/Unicode.h"
#include "system-monitor/SystemFiles.h"

namespace system_monitor {

namespace CPUReader {

// Lines with another label are skipped, but a damaged line of a core rejects the whole text:
// dropping one core would shift the positions by which load() pairs the samples.
std::optional<std::vector<CoreTicks>> parseStat(std::string_view text) {
    std::vector<CoreTicks> cores;
    for (const auto line : files::lines(text)) {
        const auto columns = files::fields(line);
        if (columns.empty()) continue;
        const std::string_view label = columns[0];
        // "cpu" alone is the sum of all cores; "cpu0", "cpu1"... are the cores.
        if (label.size() <= 3 || label.substr(0, 3) != "cpu") continue;
        if (!files::parseUnsignedSaturating(label.substr(3))) continue;
        // The label and the first four counters, up to idle, are required; later columns that are
        // absent count as 0.
        if (columns.size() < 5) return std::nullopt;
        std::uint64_t value[8] = {};
        for (std::size_t i = 0; i < 8; ++i) {
            if (i + 1 >= columns.size()) break;  // older kernels print fewer columns
            const auto number = files::parseUnsignedSaturating(columns[i + 1]);
            if (!number) return std::nullopt;
            value[i] = *number;
        }
        // Columns: user nice system idle iowait irq softirq steal (guest, guest_nice are inside user, nice).
        const auto low = [](std::uint64_t v) { return static_cast<std::uint32_t>(v & 0xffffffffu); };
        CoreTicks core;
        core.user = low(value[0]);
        core.nice = low(value[1]);
        core.system = low(value[2] + value[5] + value[6] + value[7]);  // modulo 2^64, then 2^32: exact mod 2^32
        // Waiting for I/O counts as idle, so a core that only waits for a disk doesn't look busy.
        core.idle = low(value[3] + value[4]);
        cores.push_back(core);
    }
    return cores;
}

std::optional<std::vector<CoreTicks>> ticks(std::string_view root) {
    const auto text = files::readText(files::rooted(root, "/proc/stat"));
    if (!text) return std::nullopt;
    auto cores = parseStat(*text);
    if (!cores || cores->empty()) return std::nullopt;
    return cores;
}

std::optional<CPULoad> load(const std::vector<CoreTicks>& previous, const std::vector<CoreTicks>& current) {
    // Cores are matched by index, so samples of different length, as after a core went offline,
    // can't be compared.
    if (previous.empty() || previous.size() != current.size()) return std::nullopt;
    CPULoad result;
    double userSum = 0;
    double systemSum = 0;
    double totalSum = 0;
    result.cores.reserve(current.size());
    for (std::size_t i = 0; i < current.size(); ++i) {
        // Subtraction modulo 2^32 gives the right difference across one wrap: from 4294967290 to
        // 10 is 16 ticks. The cast back to 32 bits has to come before the conversion to double.
        const auto du = static_cast<double>(static_cast<std::uint32_t>(current[i].user - previous[i].user));
        const auto dn = static_cast<double>(static_cast<std::uint32_t>(current[i].nice - previous[i].nice));
        const auto ds = static_cast<double>(static_cast<std::uint32_t>(current[i].system - previous[i].system));
        const auto di = static_cast<double>(static_cast<std::uint32_t>(current[i].idle - previous[i].idle));
        const double busyUser = du + dn;
        const double busy = busyUser + ds;
        const double coreTotal = busy + di;
        // A core whose counters didn't move reports 0, which also avoids dividing 0 by 0.
        result.cores.push_back(coreTotal > 0 ? busy / coreTotal : 0);
        userSum += busyUser;
        systemSum += ds;
        totalSum += coreTotal;
    }
    // If no core's counters moved, no time was measured and there is no load to give, not even 0.
    if (!(totalSum > 0)) return std::nullopt;
    // Summing ticks first weighs each core by its own elapsed ticks. With 50 user, 30 system and
    // 120 idle ticks the total is 80 / 200 = 0.4, made up of 0.25 user and 0.15 system.
    result.total = (userSum + systemSum) / totalSum;
    result.user = userSum / totalSum;
    result.system = systemSum / totalSum;
    return result;
}

CPUInfo info(std::string_view root) {
    CPUInfo result;
    if (const auto text = files::readText(files::rooted(root, "/proc/cpuinfo"))) {
        for (const auto line : files::lines(*text)) {
            const auto colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            const auto key = files::fields(line.substr(0, colon));
            // The first such entry decides: the search ends there even if its value is empty and
            // the name stays unset.
            if (key.size() == 2 && key[0] == "model" && key[1] == "name") {
                std::string_view value = line.substr(colon + 1);
                while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
                while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
                // Like a C string: only the bytes before the first zero byte.
                value = value.substr(0, value.find('\0'));
                if (!value.empty()) result.name = support::repairedUTF8(value);
                break;
            }
        }
    }
    // An unreadable list and a count below 1 both come out as nullopt, so a count that is present
    // is at least 1.
    const auto count = [&](std::string_view path) -> std::optional<std::int64_t> {
        const auto line = files::readLine(files::rooted(root, path));
        if (!line) return std::nullopt;
        const auto n = files::countProcessorList(*line);
        if (!n || *n < 1) return std::nullopt;
        return n;
    };
    // The code itself runs on some core, hence the fallback to 1. The two counts below stay empty
    // where the kernel has no such entry.
    result.logicalCores = count("/sys/devices/system/cpu/online").value_or(1);
    result.performanceCores = count("/sys/devices/cpu_core/cpus");
    result.efficiencyCores = count("/sys/devices/cpu_atom/cpus");
    return result;
}

// The first three columns are the averages over 1, 5 and 15 minutes. They are returned in that
// order, all together or not at all.
std::optional<std::vector<double>> loadAverages(std::string_view root) {
    const auto line = files::readLine(files::rooted(root, "/proc/loadavg"));
    if (!line) return std::nullopt;
    const auto columns = files::fields(*line);
    if (columns.size() < 3) return std::nullopt;
    std::vector<double> averages;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto value = files::parseDecimal(columns[i]);
        if (!value) return std::nullopt;
        averages.push_back(*value);
    }
    return averages;
}

}  // namespace CPUReader

}  // namespace system_monitor
