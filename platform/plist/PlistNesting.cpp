#include "platform/plist/PlistNesting.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace platform {

namespace {

// ---- XML ----

bool xmlNestingWithin(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t at = 0;
    auto skipPast = [&](std::string_view end) {
        const std::size_t found = text.find(end, at);
        at = found == std::string_view::npos ? text.size() : found + end.size();
    };
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            at += 4;
            skipPast("-->");
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            at += 9;
            skipPast("]]>");
            continue;
        }
        if (rest.starts_with("<?")) {
            at += 2;
            skipPast("?>");
            continue;
        }
        if (rest.starts_with("<!")) {
            at += 2;
            skipPast(">");
            continue;
        }
        const bool closing = rest.starts_with("</");
        std::size_t nameStart = at + (closing ? 2 : 1);
        std::size_t nameEnd = nameStart;
        while (nameEnd < text.size() && text[nameEnd] != '>' && text[nameEnd] != '/' && text[nameEnd] != ' ' &&
               text[nameEnd] != '\t' && text[nameEnd] != '\n' && text[nameEnd] != '\r')
            ++nameEnd;
        const std::string_view name = text.substr(nameStart, nameEnd - nameStart);
        const std::size_t end = text.find('>', nameEnd);
        const bool selfClosing = end != std::string_view::npos && end > at && text[end - 1] == '/';
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (name != "array" && name != "dict") continue;
        if (closing) {
            if (depth > 0) --depth;
            continue;
        }
        if (depth + 1 > limit) return false;  // an empty, self-closed one is a level as well
        if (!selfClosing) ++depth;
    }
    return true;
}

// ---- binary ----

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool binaryNestingWithin(std::string_view bytes, std::size_t limit) {
    constexpr std::size_t trailerSize = 32;
    if (bytes.size() < 8 + trailerSize) return true;  // not a list libplist reads
    const std::size_t trailer = bytes.size() - trailerSize;
    const std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    const std::size_t referenceSize = static_cast<unsigned char>(bytes[trailer + 7]);
    const std::uint64_t objectCount = bigEndian(bytes, trailer + 8, 8);
    const std::uint64_t topObject = bigEndian(bytes, trailer + 16, 8);
    const std::uint64_t tableOffset = bigEndian(bytes, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8 || tableOffset >= trailer ||
        objectCount > trailer || objectCount * offsetSize > trailer - tableOffset || topObject >= objectCount)
        return true;  // libplist refuses these itself

    auto offsetOf = [&](std::uint64_t object) -> std::size_t {
        return static_cast<std::size_t>(
            bigEndian(bytes, static_cast<std::size_t>(tableOffset + object * offsetSize), offsetSize));
    };
    // The references an object holds: where they start and how many; none for a leaf.
    auto referencesOf = [&](std::uint64_t object, std::size_t& first, std::uint64_t& count) -> bool {
        std::size_t at = offsetOf(object);
        if (at < 8 || at >= trailer) return false;
        const auto marker = static_cast<unsigned char>(bytes[at++]);
        const unsigned kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD) return false;
        count = marker & 0x0F;
        if (count == 0x0F) {
            if (at >= trailer) return false;
            const auto intMarker = static_cast<unsigned char>(bytes[at++]);
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return false;
            const std::size_t width = std::size_t{1} << (intMarker & 0x0F);
            if (at + width > trailer) return false;
            count = bigEndian(bytes, at, width);
            at += width;
        }
        if (kind == 0xD) {
            if (count > std::numeric_limits<std::uint64_t>::max() / 2) return false;
            count *= 2;  // keys, then values
        }
        if (count > (trailer - at) / referenceSize) return false;
        first = at;
        return true;
    };

    struct Frame {
        std::size_t first;
        std::uint64_t count;
        std::uint64_t next;
    };
    std::vector<Frame> stack;
    std::size_t followed = 0;
    const std::size_t budget = bytes.size();
    auto enter = [&](std::uint64_t object) -> bool {
        if (++followed > budget) return false;
        std::size_t first = 0;
        std::uint64_t count = 0;
        if (!referencesOf(object, first, count)) return true;
        if (stack.size() + 1 > limit) return false;
        stack.push_back(Frame{first, count, 0});
        return true;
    };
    if (!enter(topObject)) return false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.count) {
            stack.pop_back();
            continue;
        }
        const std::uint64_t reference =
            bigEndian(bytes, static_cast<std::size_t>(frame.first + frame.next * referenceSize), referenceSize);
        ++frame.next;
        if (reference >= objectCount) continue;  // libplist refuses it
        if (!enter(reference)) return false;
    }
    return true;
}

}  // namespace

bool plistNestingWithin(std::string_view bytes, std::size_t limit) {
    if (bytes.starts_with("bplist00")) return binaryNestingWithin(bytes, limit);
    return xmlNestingWithin(bytes, limit);
}

PlistNode parsePlistBytes(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max() || !plistNestingWithin(bytes))
        return nullptr;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    return PlistNode(root);
}

}  // namespace platform
