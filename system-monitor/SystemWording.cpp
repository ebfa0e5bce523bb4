#include "system-monitor/SystemWording.h"

#include <algorithm>

#include "support/Translation.h"

namespace system_monitor::SystemWording {

namespace {

using Row = std::pair<std::string_view, std::string_view>;

// "macOS" → "the system", "your Mac", "this Mac", "the Mac" → "this computer", "the computer",
// "Activity Monitor" → "other system monitors", "Low Power Mode" → "Power saver", the startup disk
// → the system disk; the process kind reads "System" (the meters' facts are written in these words
// where they are made). Of the process catalog, the families a
// Linux process name reaches (building code, JavaScript, Python, Java, Ollama, virtual machines)
// are worded without the Mac.
const std::vector<Row> rows = {
    // Processor, memory, network and power status.
    {"Apps may feel slower, and the Mac may warm up until the work is done.",
     PARDLE_TR_NOOP("SystemMonitor", "Apps may feel slower, and the computer may warm up until the work is done.")},
    {"macOS keeps spare memory busy as a cache, so a high Used number is fine. Pressure is what matters.",
     PARDLE_TR_NOOP(
         "SystemMonitor",
         "The system keeps spare memory busy as a cache, so a high Used number is fine. Pressure is what matters.")},
    {"macOS didn't say how memory is used.",
     PARDLE_TR_NOOP("SystemMonitor", "The system didn't say how memory is used.")},
    {"Your Mac isn't on a network.", PARDLE_TR_NOOP("SystemMonitor", "This computer isn't on a network.")},
    {"macOS is slowing your Mac down a little to cool it. It speeds up again once it's cooler.",
     PARDLE_TR_NOOP(
         "SystemMonitor",
         "The system is slowing this computer down a little to cool it. It speeds up again once it's cooler.")},
    {"This Mac has no battery.", PARDLE_TR_NOOP("SystemMonitor", "This computer has no battery.")},
    {"macOS is working out the time left.",
     PARDLE_TR_NOOP("SystemMonitor", "The system is working out the time left.")},
    {"macOS is working out when it'll be full.",
     PARDLE_TR_NOOP("SystemMonitor", "The system is working out when it'll be full.")},
    {"On power. macOS may be holding the charge to look after the battery.",
     PARDLE_TR_NOOP("SystemMonitor", "On power. The system may be holding the charge to look after the battery.")},
    // Kinds of process row.
    {"macOS", PARDLE_TR_NOOP("SystemMonitor", "System")},
    {"Low Power Mode", PARDLE_TR_NOOP("SystemMonitor", "Power saver")},
    // The process catalog's families that Linux process names reach.
    {"A virtual machine, such as Docker's or a Linux or macOS one. It keeps its memory while it runs.",
     PARDLE_TR_NOOP(
         "SystemMonitor",
         "A virtual machine, such as Docker's or one running another system. It keeps its memory while it runs.")},
    {"Compiles software for Xcode, a package manager or another developer tool.",
     PARDLE_TR_NOOP("SystemMonitor", "Compiles software for a package manager, an editor or another developer tool.")},
};

const std::vector<Row>& sorted() {
    static const std::vector<Row> byText = [] {
        auto copy = rows;
        std::sort(copy.begin(), copy.end());
        return copy;
    }();
    return byText;
}

}  // namespace

std::string_view text(std::string_view source) {
    const auto& table = sorted();
    const auto found = std::lower_bound(table.begin(), table.end(), source,
                                        [](const Row& row, std::string_view key) { return row.first < key; });
    if (found != table.end() && found->first == source) return found->second;
    return source;
}

std::string shown(std::string_view source) {
    return support::translated("SystemMonitor", text(source));
}

const std::vector<std::pair<std::string_view, std::string_view>>& table() {
    return rows;
}

}  // namespace system_monitor::SystemWording
