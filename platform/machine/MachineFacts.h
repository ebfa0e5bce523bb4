#pragma once
// What a support message says about the computer: its model name as the firmware gives it and the
// processor's model name.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct MachineFacts {
    /// The product name of /sys/class/dmi/id/product_name; none when unreadable or blank.
    static std::optional<std::string> hardwareModel();
    /// The processor's model name from /proc/cpuinfo; none when it names none.
    static std::optional<std::string> processorName();

    /// The first "model name" of a /proc/cpuinfo text (else its "Hardware" or "Processor" line),
    /// trimmed; none when there is none or it is blank.
    static std::optional<std::string> processorNameFromCpuinfo(std::string_view cpuinfo);
    /// A one-line firmware value trimmed of white space; none when blank.
    static std::optional<std::string> firmwareValue(std::string_view text);
};

}  // namespace platform
