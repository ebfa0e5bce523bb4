#include "dev-data/Text.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <charconv>
#include <memory>

#include "platform/ReadFile.h"

namespace dev_data::text {

namespace {

/// The scalar at `i` and its length in bytes (1 for an invalid byte, read as U+FFFD).
char32_t decodeAt(std::string_view text, std::size_t i, std::size_t& length) {
    UChar32 c = 0;
    int32_t offset = static_cast<int32_t>(i);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    U8_NEXT(bytes, offset, static_cast<int32_t>(text.size()), c);
    length = static_cast<std::size_t>(offset) - i;
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

bool isHorizontalSpace(char32_t c) {
    if (c == U'\t' || c == U' ') return true;
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string_view trimming(std::string_view text, bool lineBreaksToo) {
    auto trimmed = [&](char32_t c) { return isHorizontalSpace(c) || (lineBreaksToo && isLineBreak(c)); };
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!trimmed(decodeAt(text, begin, length))) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t length = 0;
        char32_t c = decodeAt(text, start, length);
        if (start + length != end || !trimmed(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

/// The grapheme boundaries of a text, as byte offsets (0 and the size included).
std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
    std::vector<std::size_t> offsets;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        for (std::size_t i = 0; i <= text.size(); ++i) offsets.push_back(i);
        return offsets;
    }
    it->setText(unicode);
    // Map UTF-16 offsets back to UTF-8 byte offsets by walking both encodings together.
    std::size_t byte = 0;
    int32_t unit = 0;
    offsets.push_back(0);
    for (int32_t boundary = it->next(); boundary != icu::BreakIterator::DONE; boundary = it->next()) {
        while (unit < boundary && byte < text.size()) {
            std::size_t length = 0;
            char32_t c = decodeAt(text, byte, length);
            byte += length;
            unit += c > 0xFFFF ? 2 : 1;
        }
        offsets.push_back(byte);
    }
    if (offsets.back() != text.size()) offsets.push_back(text.size());
    return offsets;
}

}  // namespace

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 0;
        char32_t c = decodeAt(text, i, length);
        if (isLineBreak(c)) {
            if (i > start) result.push_back(text.substr(start, i - start));
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == '\n') length = 2;
            i += length;
            start = i;
        } else {
            i += length;
        }
    }
    if (start < text.size()) result.push_back(text.substr(start));
    return result;
}

std::string_view trimmingSpaces(std::string_view text) {
    return trimming(text, false);
}

std::string_view trimmingSpacesAndLines(std::string_view text) {
    return trimming(text, true);
}

std::string firstCharacters(std::string_view text, std::size_t count) {
    if (text.size() <= count) return std::string(text);
    auto offsets = graphemeBoundaries(text);
    if (offsets.size() - 1 <= count) return std::string(text);
    return std::string(text.substr(0, offsets[count]));
}

std::string lastCharacters(std::string_view text, std::size_t count) {
    if (text.size() <= count) return std::string(text);
    auto offsets = graphemeBoundaries(text);
    std::size_t characters = offsets.size() - 1;
    if (characters <= count) return std::string(text);
    return std::string(text.substr(offsets[characters - count]));
}

std::vector<char32_t> scalars(std::string_view text) {
    std::vector<char32_t> result;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        result.push_back(decodeAt(text, i, length));
        i += length;
    }
    return result;
}

bool parseInt64(std::string_view text, std::int64_t& value) {
    if (text.empty()) return false;
    std::string_view digits = text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    if (negative) {
        // Parse with the sign so that the smallest value fits.
        std::string withSign = "-" + std::string(digits);
        auto [end, error] = std::from_chars(withSign.data(), withSign.data() + withSign.size(), value);
        return error == std::errc() && end == withSign.data() + withSign.size();
    }
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
}

int compareNumerically(std::string_view a, std::string_view b) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t si = i, sj = j;
            while (i < a.size() && isDigit(a[i])) ++i;
            while (j < b.size() && isDigit(b[j])) ++j;
            std::string_view x = a.substr(si, i - si), y = b.substr(sj, j - sj);
            while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
            while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
            continue;
        }
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace dev_data::text

namespace dev_data::files {

std::optional<std::string> readRegularFile(const std::string& path) {
    auto content = platform::readFile(path, {.limit = regularFileReadLimit, .regularOnly = true});
    if (!content) return std::nullopt;
    return std::move(*content);
}

}  // namespace dev_data::files
