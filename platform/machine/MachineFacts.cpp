/*
 * Reads the computer's model and processor names from two kernel text files. The two public
 * readers fetch a file and hand its text to a parser that touches no file, so the parsing can be
 * tested with given texts. A file that can't be opened and a blank value both end as none.
 */
#include "platform/machine/MachineFacts.h"

#include <fstream>
#include <sstream>

#include "support/Text.h"

namespace platform {

namespace {

std::optional<std::string> readSmallFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // Reads at most 64 KiB into a fixed buffer, since files under /proc report no useful size;
    // gcount then cuts the text to what was read.
    std::string text(64 * 1024, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

}  // namespace

std::optional<std::string> MachineFacts::firmwareValue(std::string_view text) {
    const auto value = support::trimmed(text.substr(0, text.find('\n')));
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> MachineFacts::processorNameFromCpuinfo(std::string_view cpuinfo) {
    std::optional<std::string> fallback;
    for (const std::string_view line : support::lines(cpuinfo)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto key = support::trimmed(line.substr(0, colon));
        const auto value = support::trimmed(line.substr(colon + 1));
        // A blank "model name" is passed over, so a later line can still give the name.
        if (value.empty()) continue;
        if (key == "model name") return std::string(value);
        if (!fallback && (key == "Hardware" || key == "Processor")) fallback = std::string(value);
    }
    return fallback;
}

std::optional<std::string> MachineFacts::hardwareModel() {
    const auto text = readSmallFile("/sys/class/dmi/id/product_name");
    return text ? firmwareValue(*text) : std::nullopt;
}

std::optional<std::string> MachineFacts::processorName() {
    const auto text = readSmallFile("/proc/cpuinfo");
    return text ? processorNameFromCpuinfo(*text) : std::nullopt;
}

}  // namespace platform
