// The readers of the kernel's text files (/proc and /sys) on arbitrary texts: the first byte picks
// the file, the rest is its contents.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "system-monitor/CPUReader.h"
#include "system-monitor/MemoryReader.h"
#include "system-monitor/NetworkReader.h"
#include "system-monitor/ProcessReader.h"
#include "system-monitor/SystemFiles.h"

using namespace system_monitor;

namespace {

// Both ends count, so an idle core (0) and a fully busy one (1) pass, while NaN or an infinity
// from a division by zero ticks fails.
bool isShare(double value) {
    return std::isfinite(value) && value >= 0 && value <= 1;
}

}  // namespace

// An empty input has no byte to choose a reader with, so it ends first. An input of one byte is
// still run, as that reader on an empty file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = pardle_fuzz::asText(data + 1, size - 1);
    // The remainder gives every byte a reader: 3 and 14 both reach the IPv4 route table. The seed
    // writer puts these case numbers in front of its seeds, so renumbering a case means changing
    // them there too.
    switch (data[0] % 11) {
        case 0: {  // /proc/stat: two readings, split at a NUL, and the load between them
            const auto pieces = pardle_fuzz::splitAtNul(text);
            auto previous = CPUReader::parseStat(pieces[0]);
            // pieces[0] exists even for empty text, since the split keeps empty pieces. Without a
            // NUL the one text serves as both readings, which tries a load over an interval in
            // which no counter moved.
            auto current = CPUReader::parseStat(pieces.size() > 1 ? pieces[1] : pieces[0]);
            if (previous && current) {
                if (auto load = CPUReader::load(*previous, *current)) {
                    if (!isShare(load->total) || !isShare(load->user) || !isShare(load->system)) std::abort();
                    for (double core : load->cores)
                        if (!isShare(core)) std::abort();
                }
            }
            break;
        }
        case 1: {  // /proc/meminfo, then /proc/pressure/memory after a NUL
            const auto pieces = pardle_fuzz::splitAtNul(text);
            // Without a NUL the pressure file counts as absent (nullopt). With a NUL at the very
            // end it is present but empty, which is a different input to the reader.
            auto usage = MemoryReader::fromMeminfo(
                pieces[0], pieces.size() > 1 ? std::optional<std::string_view>(pieces[1]) : std::nullopt);
            if (usage) (void)usage->free();
            break;
        }
        case 2:
            (void)MemoryReader::pressureFromStall(text);
            break;
        case 3:
            (void)NetworkReader::defaultRouteInterfaceIPv4(text);
            break;
        case 4:
            (void)NetworkReader::defaultRouteInterfaceIPv6(text);
            break;
        case 5:  // /proc/<pid>/statm
            (void)ProcessReader::ownResidentPages(text);
            break;
        case 6:  // /sys/devices/system/cpu/online
            // A list that cannot be counted may give no value, and a count of 0 is accepted; only
            // a negative count aborts.
            if (auto count = files::countProcessorList(text); count && *count < 0) std::abort();
            break;
        case 7:  // the number readers every file goes through
            for (std::string_view line : files::lines(text)) {
                for (std::string_view field : files::fields(line)) {
                    (void)files::parseUnsignedSaturating(field);
                    (void)files::parseSigned(field);
                    // Fields such as "inf" or "nan", or digits too large for a double, may be
                    // refused but must not come back as a value that is not finite.
                    if (auto value = files::parseDecimal(field); value && !std::isfinite(*value)) std::abort();
                }
            }
            break;
        case 8:  // /proc/<pid>/stat
            if (auto stat = ProcessReader::parseStat(text); stat && stat->pid < 1) std::abort();
            break;
        case 9:  // /proc/<pid>/cgroup
            // The file has one line per hierarchy, so a newline in the result would mean that the
            // path ran on into the next line.
            if (auto group = ProcessReader::controlGroupOf(text); group && group->find('\n') != std::string::npos)
                std::abort();
            break;
        case 10:  // /proc/<pid>/smaps_rollup
            (void)ProcessReader::proportionalShare(text);
            break;
    }
    return 0;
}
