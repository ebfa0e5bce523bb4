/*
 * Splits text into lines, trims it and reads it as Unicode scalars. Lines and trimmed text are
 * views into the caller's buffer, so they stay valid only while it does; scalars are copied out.
 * The Unicode-aware loops step with scalarAt, which reports how many bytes it read, so ill-formed
 * input still moves them forward.
 */
#include "support/Text.h"

#include "support/Unicode.h"

namespace support {

std::vector<std::string_view> lines(std::string_view text, LineOptions options) {
    std::vector<std::string_view> out;
    std::size_t start = 0, at = 0;
    // Ends the line at end and moves both cursors past the break, to next; an empty line goes in
    // only under EmptyLines::keep.
    const auto cut = [&](std::size_t end, std::size_t next) {
        if (end > start || options.empty == EmptyLines::keep) out.push_back(text.substr(start, end - start));
        start = at = next;
    };
    while (at < text.size()) {
        if (options.breaks == LineBreaks::newline) {
            const auto end = text.find('\n', at);
            if (end == std::string_view::npos) break;
            cut(end, end + 1);
            continue;
        }
        std::size_t length = 0;
        const char32_t scalar = scalarAt(text, at, length);
        if (!isLineBreak(scalar)) {
            at += length;
            continue;
        }
        // CR LF counts as one break: in "a\r\nb" the cut is at 1 and the next line starts at 3,
        // with no empty line between.
        const bool crlf = scalar == U'\r' && at + 1 < text.size() && text[at + 1] == '\n';
        cut(at, at + length + (crlf ? 1 : 0));
    }
    // Text after the last break; "a\n" leaves start at 2, the size, so no empty line follows.
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

std::string_view trimmed(std::string_view text, std::string_view characters) noexcept {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return text.substr(text.size());
    const auto last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

bool isHorizontalSpace(char32_t c) noexcept {
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isLineBreak(char32_t c) noexcept {
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string_view trimmedSpaces(std::string_view text, Spaces spaces) noexcept {
    const auto blank = [&](char32_t c) {
        return isHorizontalSpace(c) || (spaces == Spaces::andLineBreaks && isLineBreak(c));
    };
    std::size_t begin = 0, length = 0;
    while (begin < text.size() && blank(scalarAt(text, begin, length))) begin += length;
    // The end: after the last scalar that is not blank, found going forward (an ill-formed
    // sequence cannot be read backwards).
    std::size_t end = begin;
    for (std::size_t at = begin; at < text.size();) {
        const bool isBlank = blank(scalarAt(text, at, length));
        at += length;
        if (!isBlank) end = at;
    }
    return text.substr(begin, end - begin);
}

std::vector<char32_t> scalars(std::string_view text) {
    std::vector<char32_t> out;
    // A scalar takes at least one byte, so the byte count is enough room.
    out.reserve(text.size());
    for (std::size_t at = 0, length = 0; at < text.size(); at += length) out.push_back(scalarAt(text, at, length));
    return out;
}

}  // namespace support
