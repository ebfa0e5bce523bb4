// The process reader on an arbitrary listing from ps, and the rows the process view groups it into.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "system-monitor/ProcessReader.h"
#include "system-monitor/ProcessUsage.h"

using namespace system_monitor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto readings = ProcessReader::parseOutput(pardle_fuzz::asText(data, size));
    std::unordered_map<std::int32_t, double> shares;
    for (const ProcessReading& reading : readings) {
        if (!std::isfinite(reading.cpuTime) || reading.cpuTime < 0) std::abort();
        (void)reading.name();
        shares[reading.pid] = 0.25;
    }
    const auto rows = ProcessUsage::group(
        readings, shares, [](const std::string& path) { return path; }, 1000);
    for (const ProcessUsage& row : rows)
        if (row.cpu && !(*row.cpu >= 0 && *row.cpu <= 1)) std::abort();
    return 0;
}
