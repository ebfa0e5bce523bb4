#include "agent/core/AgentArguments.h"

#include <charconv>

namespace agent {

LaunchMode LaunchMode::of(const std::vector<std::string>& arguments) {
    LaunchMode launch;
    std::size_t next = 1;
    if (arguments.size() > 1 && arguments[1] == "--measure") {
        launch.mode = Mode::measure;
        next = 2;
    } else if (arguments.size() > 1 && arguments[1] == "--leftovers") {
        launch.mode = Mode::leftovers;
        next = 2;
        if (arguments.size() > 2) {
            launch.subject = arguments[2];
            next = 3;
        }
    }
    for (std::size_t i = next; i < arguments.size(); ++i) launch.options.push_back(arguments[i]);
    return launch;
}

std::optional<std::int64_t> parseSignedDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Parsed with its sign so that the most negative value is in range.
    std::string signedText = negative ? "-" + std::string(text) : std::string(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
    return value;
}

}  // namespace agent
