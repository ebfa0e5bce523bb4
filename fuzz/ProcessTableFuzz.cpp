// The process reader's per-process files on arbitrary texts, and the rows the process view groups
// their readings into over two readings: the input is "stat" texts separated by NUL, the first half
// one reading and the second half the next; each text also goes through the smaller files' readers.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "system-monitor/ProcessReader.h"
#include "system-monitor/ProcessUsage.h"
#include "system-monitor/SystemFiles.h"

using namespace system_monitor;

namespace {

std::vector<ProcessReading> readingsOf(const std::vector<std::string_view>& texts) {
    std::vector<ProcessReading> readings;
    for (const std::string_view text : texts) {
        (void)ProcessReader::ownResidentPages(text);
        (void)ProcessReader::effectiveUser(text);
        (void)ProcessReader::executablePath(text);
        const auto stat = ProcessReader::parseStat(text);
        if (!stat) continue;
        if (stat->pid < 1 || stat->comm.size() > text.size()) std::abort();
        ProcessReading reading;
        reading.pid = stat->pid;
        reading.uid = stat->pid % 3 == 0 ? 0 : 1000;
        reading.cpuTime = static_cast<double>(stat->cpuTicks) / 100.0;
        reading.memory = files::saturatingMultiply(stat->residentPages, 4096);
        reading.isKernelThread = stat->isKernelThread();
        reading.startTime = stat->startTime;
        if (auto path = ProcessReader::commandPath(text, stat->comm)) {
            reading.path = std::move(*path);
        } else {
            reading.path = std::string(stat->comm);
        }
        if (reading.isKernelThread) reading.processName = std::string(stat->comm);
        readings.push_back(std::move(reading));
    }
    return readings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto pieces = pardle_fuzz::splitAtNul(pardle_fuzz::asText(data, size));
    const std::size_t half = (pieces.size() + 1) / 2;
    const auto middle = pieces.begin() + static_cast<std::ptrdiff_t>(half);
    const auto first = readingsOf(std::vector<std::string_view>(pieces.begin(), middle));
    const auto second = readingsOf(std::vector<std::string_view>(middle, pieces.end()));
    const DesktopApps apps;
    ProcessTracker tracker;
    const auto names = [](const std::string& path) { return path; };
    const auto start = support::SteadyTime{};
    (void)tracker.update(first, start, 4, names, 1000, &apps);
    const auto rows = tracker.update(second, start + std::chrono::seconds(2), 4, names, 1000, &apps);
    for (const ProcessUsage& row : rows)
        if (row.cpu && !(*row.cpu >= 0 && *row.cpu <= 1)) std::abort();
    for (const auto& [pid, share] : tracker.shares)
        if (!(share >= 0 && share <= 1)) std::abort();
    return 0;
}
