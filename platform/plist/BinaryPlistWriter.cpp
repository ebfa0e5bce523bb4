/*
 * Collects objects in one list and serialises them in a single pass. The adding methods append to
 * objects_ and return the new index, which dictionaries then use to refer to keys and values.
 * Nothing is encoded into the final layout until finish, because the width of a reference depends
 * on how many objects there are in the end. finish writes header, objects, offset table and
 * trailer in that order, noting where each object starts as it goes. References are not checked,
 * so they must come from the same writer.
 */
#include "platform/plist/BinaryPlistWriter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "support/Unicode.h"

namespace platform {

namespace {

// Counts down from the highest byte: 0x1234 in 2 bytes gives 0x12, then 0x34. Higher bytes that do
// not fit are dropped, so callers pick the width with bytesFor or use a fixed one.
void appendBigEndian(std::string& out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = bytes; i-- > 0;) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The widths are powers of two because an integer marker stores the exponent, not the size.
std::size_t bytesFor(std::uint64_t value) {
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFF) return 4;
    return 8;
}

/// A type marker with a count: the count in the low nibble, or 0xF and an integer object after it.
void appendMarker(std::string& out, unsigned type, std::size_t count) {
    // 15 itself must take the long form, as a low nibble of 0xF announces an integer. A dictionary
    // of 300 entries gives 0xDF, 0x11, 0x01, 0x2C.
    if (count < 15) {
        out.push_back(static_cast<char>((type << 4) | count));
        return;
    }
    out.push_back(static_cast<char>((type << 4) | 0xF));
    const auto size = bytesFor(count);
    out.push_back(static_cast<char>(0x10 | std::countr_zero(size)));
    appendBigEndian(out, count, size);
}

}  // namespace

BinaryPlistWriter::Ref BinaryPlistWriter::string(std::string_view text) {
    Text made;
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        made.bytes = std::string(text);
        made.length = text.size();
    } else {
        made.wide = true;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t length = 0;
            char32_t code = support::scalarAt(text, at, length);
            at += length;
            if (code >= 0x10000) {
                // Beyond 16 bits a character becomes a surrogate pair: U+1F600 leaves 0xF600,
                // giving 0xD83D and 0xDE00. It adds 2 to the length, which counts units and not
                // characters.
                code -= 0x10000;
                appendBigEndian(made.bytes, 0xD800 + (code >> 10), 2);
                appendBigEndian(made.bytes, 0xDC00 + (code & 0x3FF), 2);
                made.length += 2;
            } else {
                appendBigEndian(made.bytes, code, 2);
                ++made.length;
            }
        }
    }
    objects_.emplace_back(std::move(made));
    return objects_.size() - 1;
}

BinaryPlistWriter::Ref BinaryPlistWriter::unsignedInteger(std::uint64_t value) {
    objects_.emplace_back(value);
    return objects_.size() - 1;
}

BinaryPlistWriter::Ref BinaryPlistWriter::date(double secondsSinceReferenceDate) {
    objects_.emplace_back(Date{secondsSinceReferenceDate});
    return objects_.size() - 1;
}

BinaryPlistWriter::Ref BinaryPlistWriter::dictionary(std::vector<std::pair<Ref, Ref>> entries) {
    objects_.emplace_back(std::move(entries));
    return objects_.size() - 1;
}

std::string BinaryPlistWriter::finish(Ref top) const {
    // The count is at least one more than the highest index, so each valid reference fits this
    // width.
    const std::size_t refSize = bytesFor(objects_.size());
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    offsets.reserve(objects_.size());
    for (const auto& object : objects_) {
        offsets.push_back(out.size());
        if (const auto* text = std::get_if<Text>(&object)) {
            appendMarker(out, text->wide ? 0x6 : 0x5, text->length);
            out += text->bytes;
        } else if (const auto* value = std::get_if<std::uint64_t>(&object)) {
            // An 8-byte integer is read as signed, so larger values need the wider form.
            if (*value > static_cast<std::uint64_t>(INT64_MAX)) {
                out.push_back(static_cast<char>(0x14));  // 16 bytes, read back as unsigned
                appendBigEndian(out, 0, 8);
                appendBigEndian(out, *value, 8);
            } else {
                const auto size = bytesFor(*value);
                out.push_back(static_cast<char>(0x10 | std::countr_zero(size)));
                appendBigEndian(out, *value, size);
            }
        } else if (const auto* date = std::get_if<Date>(&object)) {
            out.push_back(static_cast<char>(0x33));
            appendBigEndian(out, std::bit_cast<std::uint64_t>(date->seconds), 8);
        } else {
            const auto& entries = std::get<std::vector<std::pair<Ref, Ref>>>(object);
            appendMarker(out, 0xD, entries.size());
            // All keys come first, then all values in the same order; a reader pairs them by
            // position.
            for (const auto& entry : entries) appendBigEndian(out, entry.first, refSize);
            for (const auto& entry : entries) appendBigEndian(out, entry.second, refSize);
        }
    }
    const std::uint64_t tableOffset = out.size();
    // The table starts after the last object, so a width that holds its offset holds each object's
    // offset as well.
    const std::size_t offsetSize = bytesFor(tableOffset);
    for (auto offset : offsets) appendBigEndian(out, offset, offsetSize);
    // The trailer is 32 bytes: 6 zeros, the two widths, then object count, top index and table
    // offset in 8 bytes each.
    out.append(6, '\0');
    out.push_back(static_cast<char>(offsetSize));
    out.push_back(static_cast<char>(refSize));
    appendBigEndian(out, objects_.size(), 8);
    appendBigEndian(out, top, 8);
    appendBigEndian(out, tableOffset, 8);
    return out;
}

}  // namespace platform
