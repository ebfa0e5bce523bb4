/*
 * Judges the bytes of a property list before libplist parses them. Both public checks look at the
 * "bplist00" header first and then take either a binary path, built on BinaryLayout, or a text
 * path that scans for markup. BinaryLayout::of validates the trailer, and the later reads of
 * offsets and references rely on the bounds it has established. parsePlistBytes ties the nesting
 * check to the parser, so the recursive library code runs after the depth is known to be bounded.
 */
#include "platform/plist/PlistNesting.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

namespace {

// ---- XML ----

bool xmlNestingWithin(std::string_view text, std::size_t limit) {
    // depth counts the array and dict elements open at this point; other elements are passed over
    // without changing it.
    std::size_t depth = 0;
    std::size_t at = 0;
    // An end mark that is missing moves the scan to the end of the text, which finishes the loop.
    auto skipPast = [&](std::string_view end) {
        const std::size_t found = text.find(end, at);
        at = found == std::string_view::npos ? text.size() : found + end.size();
    };
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            // Stepping over the opening first keeps its own dashes from being taken for part of
            // the closing mark.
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
        // This test has to follow those for comments and CDATA, which also begin with "<!" but may
        // hold a ">" inside.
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
        // A slash just before the ">" marks an empty element such as <dict/>, which opens no level
        // that a closing tag would end.
        const bool selfClosing = end != std::string_view::npos && end > at && text[end - 1] == '/';
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (name != "array" && name != "dict") continue;
        if (closing) {
            // A stray closing tag at depth 0 is ignored, since the unsigned counter would wrap
            // around.
            if (depth > 0) --depth;
            continue;
        }
        // With a limit of 1, <array><array/> fails at the second tag: depth is 1, and 1 + 1
        // exceeds the limit.
        if (depth + 1 > limit) return false;  // an empty, self-closed one is a level as well
        if (!selfClosing) ++depth;
    }
    return true;
}

// ---- binary ----

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    // There is no bounds check here: the caller guarantees that at + width lies within the bytes
    // and that width is at most 8.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

/// The trailer of a binary list and its objects' markers, each object's length read as libplist
/// reads it.
struct BinaryLayout {
    // This is a view, so the caller's bytes must outlive the layout.
    std::string_view bytes;
    std::size_t trailer = 0;  ///< where the objects and the offset table end
    std::size_t offsetSize = 0;
    std::size_t referenceSize = 0;
    std::uint64_t objectCount = 0;
    std::uint64_t topObject = 0;
    std::uint64_t tableOffset = 0;

    /// The layout of the bytes; none when libplist would refuse them for their trailer.
    static std::optional<BinaryLayout> of(std::string_view bytes) {
        constexpr std::size_t trailerSize = 32;
        // The smallest size accepted is 40 bytes: the 8-byte header and the trailer.
        if (bytes.size() < 8 + trailerSize) return std::nullopt;
        BinaryLayout layout;
        layout.bytes = bytes;
        layout.trailer = bytes.size() - trailerSize;
        const std::size_t trailer = layout.trailer;
        layout.offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
        layout.referenceSize = static_cast<unsigned char>(bytes[trailer + 7]);
        layout.objectCount = bigEndian(bytes, trailer + 8, 8);
        layout.topObject = bigEndian(bytes, trailer + 16, 8);
        layout.tableOffset = bigEndian(bytes, trailer + 24, 8);
        // The object count is bounded before it is multiplied, so a huge count is refused instead
        // of wrapping to a small product. Passing these tests means that each table entry ends
        // before the trailer. A list with no objects fails too, as no top index is below 0.
        if (layout.offsetSize < 1 || layout.offsetSize > 8 || layout.referenceSize < 1 || layout.referenceSize > 8 ||
            layout.tableOffset >= trailer || layout.objectCount > trailer ||
            layout.objectCount * layout.offsetSize > trailer - layout.tableOffset ||
            layout.topObject >= layout.objectCount)
            return std::nullopt;
        return layout;
    }

    // Valid for an index below objectCount; the result comes from the file and may point anywhere,
    // which is why object() checks it.
    std::size_t offsetOf(std::uint64_t object) const {
        return static_cast<std::size_t>(
            bigEndian(bytes, static_cast<std::size_t>(tableOffset + object * offsetSize), offsetSize));
    }

    // The caller must first have checked that the container's references end before the trailer.
    std::uint64_t reference(std::size_t first, std::uint64_t index) const {
        return bigEndian(bytes, static_cast<std::size_t>(first + index * referenceSize), referenceSize);
    }

    /// The kind (the marker's high half) of an object, its count (the low half, or the integer
    /// after it) and where its contents start; none when these lie outside the objects.
    struct Object {
        unsigned kind = 0;
        std::uint64_t count = 0;
        std::size_t contents = 0;
    };
    // Reads a marker and, if the low half is 0xF, the integer after it. The bytes 0xDF 0x11 0x01
    // 0x2C give kind 0xD, count 300 and contents four bytes after the marker. The count is not
    // compared with the room left; callers do that, since the size of an element depends on the
    // kind.
    std::optional<Object> object(std::uint64_t index) const {
        std::size_t at = offsetOf(index);
        if (at < 8 || at >= trailer) return std::nullopt;
        const auto marker = static_cast<unsigned char>(bytes[at++]);
        Object made{static_cast<unsigned>(marker >> 4), static_cast<std::uint64_t>(marker & 0x0F), 0};
        if (made.count == 0x0F) {
            if (at >= trailer) return std::nullopt;
            const auto intMarker = static_cast<unsigned char>(bytes[at++]);
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return std::nullopt;
            const std::size_t width = std::size_t{1} << (intMarker & 0x0F);
            if (at + width > trailer) return std::nullopt;
            made.count = bigEndian(bytes, at, width);
            at += width;
        }
        made.contents = at;
        return made;
    }
};

// Walks depth first with a stack of its own instead of recursing, so deep input cannot exhaust the
// call stack here.
bool binaryNestingWithin(std::string_view bytes, std::size_t limit) {
    const auto layout = BinaryLayout::of(bytes);
    if (!layout) return true;  // libplist refuses these itself
    const std::size_t trailer = layout->trailer;
    const std::size_t referenceSize = layout->referenceSize;
    const std::uint64_t objectCount = layout->objectCount;

    // The references an object holds: where they start and how many; none for a leaf.
    auto referencesOf = [&](std::uint64_t index, std::size_t& first, std::uint64_t& count) -> bool {
        const auto object = layout->object(index);
        if (!object) return false;
        const unsigned kind = object->kind;
        if (kind != 0xA && kind != 0xC && kind != 0xD) return false;
        count = object->count;
        if (kind == 0xD) {
            // Guards the doubling below against overflow, as the count can be any 64-bit number
            // from the file.
            if (count > std::numeric_limits<std::uint64_t>::max() / 2) return false;
            count *= 2;  // keys, then values
        }
        // Dividing the room avoids the overflow that multiplying the count could cause. A
        // container whose references do not fit is treated as a leaf.
        if (count > (trailer - object->contents) / referenceSize) return false;
        first = object->contents;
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
        // Each visit counts, even to an object seen before, so a cycle or heavy sharing runs out
        // of budget instead of looping on.
        if (++followed > budget) return false;
        std::size_t first = 0;
        std::uint64_t count = 0;
        if (!referencesOf(object, first, count)) return true;
        // The stack holds one frame for each open container, so its size is the current depth.
        // With a limit of 256, the 257th nested container is refused, while leaves are accepted at
        // any depth.
        if (stack.size() + 1 > limit) return false;
        stack.push_back(Frame{first, count, 0});
        return true;
    };
    if (!enter(layout->topObject)) return false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.count) {
            stack.pop_back();
            continue;
        }
        const std::uint64_t reference = layout->reference(frame.first, frame.next);
        // The frame is advanced before enter is called, because enter may push to the vector and
        // leave this reference dangling.
        ++frame.next;
        if (reference >= objectCount) continue;  // libplist refuses it
        if (!enter(reference)) return false;
    }
    return true;
}

/// Whether a string object, as a dictionary key, reads without U+0000: ASCII without a NUL byte, or
/// UTF-16 without a zero unit and with every surrogate paired.
bool binaryKeyFreeOfNul(const BinaryLayout& layout, std::uint64_t index) {
    const auto object = layout.object(index);
    if (!object) return false;
    const std::string_view bytes = layout.bytes;
    const std::size_t room = layout.trailer - object->contents;
    if (object->kind == 0x5) {
        if (object->count > room) return false;
        return bytes.substr(object->contents, static_cast<std::size_t>(object->count)).find('\0') ==
               std::string_view::npos;
    }
    // The count is in 16-bit units, hence half the room.
    if (object->kind != 0x6 || object->count > room / 2) return false;
    bool leadBefore = false;
    for (std::uint64_t i = 0; i < object->count; ++i) {
        const auto unit = bigEndian(bytes, static_cast<std::size_t>(object->contents + 2 * i), 2);
        const bool lead = unit >= 0xD800 && unit <= 0xDBFF;
        const bool trail = unit >= 0xDC00 && unit <= 0xDFFF;
        // One comparison covers both faults: a trail without a lead before it, and a lead not
        // followed by a trail. The pair 0xD83D 0xDE00 passes, while 0xD83D 0x0041 fails at the
        // second unit.
        if (unit == 0 || trail != leadBefore) return false;
        leadBefore = lead;
    }
    // A lead left over at the end has no partner.
    return !leadBefore;
}

bool binaryKeysFreeOfNul(std::string_view bytes) {
    const auto layout = BinaryLayout::of(bytes);
    if (!layout) return false;
    // Goes through the whole object table rather than the tree, so unreachable dictionaries are
    // judged too and cycles do not matter.
    for (std::uint64_t index = 0; index < layout->objectCount; ++index) {
        const auto object = layout->object(index);
        if (!object) return false;
        if (object->kind != 0xD) continue;
        // Room is needed for two references per entry, although the loop below reads just the keys
        // in the first half.
        if (object->count > (layout->trailer - object->contents) / layout->referenceSize / 2) return false;
        for (std::uint64_t key = 0; key < object->count; ++key) {
            const std::uint64_t reference = layout->reference(object->contents, key);
            if (reference >= layout->objectCount || !binaryKeyFreeOfNul(*layout, reference)) return false;
        }
    }
    return true;
}

}  // namespace

bool plistKeysFreeOfNul(std::string_view bytes) {
    if (bytes.starts_with("bplist00")) return binaryKeysFreeOfNul(bytes);
    // Only XML is judged from its text: a list in another text form (a libplist that also reads
    // JSON or OpenStep, where an escape can spell U+0000) has its keys checked each.
    std::string_view text = bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '<') return false;
    // The search covers values as well as keys, so "&#" in a value also gives false, which costs
    // the caller the individual checks but no correctness.
    return bytes.find('\0') == std::string_view::npos && bytes.find("&#") == std::string_view::npos;
}

bool plistNestingWithin(std::string_view bytes, std::size_t limit) {
    if (bytes.starts_with("bplist00")) return binaryNestingWithin(bytes, limit);
    return xmlNestingWithin(bytes, limit);
}

PlistNode parsePlistBytes(std::string_view bytes) {
    // The size is tested because the length is narrowed to 32 bits below, and a longer input would
    // be cut short. The nesting test uses the default limit.
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max() || !plistNestingWithin(bytes))
        return nullptr;
    // Starting from null means that a parse which sets no root yields an empty PlistNode;
    // otherwise the returned node owns the tree and frees it.
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    return PlistNode(root);
}

}  // namespace platform
