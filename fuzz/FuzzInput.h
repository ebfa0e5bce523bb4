#pragma once
// Small helpers the fuzz programs share to cut one input into several.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pardle_fuzz {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

/// The pieces of the text between NUL bytes (a text file never holds one), empty pieces kept.
inline std::vector<std::string_view> splitAtNul(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t at = text.find('\0');
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

}  // namespace pardle_fuzz
