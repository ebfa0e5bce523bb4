#include "platform/machine/MachineFacts.h"

#include <fstream>
#include <sstream>

namespace platform {

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::optional<std::string> readSmallFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text(64 * 1024, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

}  // namespace

std::optional<std::string> MachineFacts::firmwareValue(std::string_view text) {
    const auto value = trimmed(text.substr(0, text.find('\n')));
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> MachineFacts::processorNameFromCpuinfo(std::string_view cpuinfo) {
    std::optional<std::string> fallback;
    while (!cpuinfo.empty()) {
        const auto end = cpuinfo.find('\n');
        const std::string_view line = cpuinfo.substr(0, end);
        cpuinfo = end == std::string_view::npos ? std::string_view{} : cpuinfo.substr(end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const auto key = trimmed(line.substr(0, colon));
        const auto value = trimmed(line.substr(colon + 1));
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
