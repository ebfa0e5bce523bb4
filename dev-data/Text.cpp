/*
 * Cuts UTF-8 text to its first or last user-perceived characters, orders texts with digit runs
 * taken as numbers, and reads small regular files. Both cutting functions return short text whole
 * and otherwise slice at byte offsets from one shared ICU-based boundary finder. Comparison and
 * file reading use neither ICU nor each other.
 */
#include "dev-data/Text.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/ReadFile.h"
#include "support/Unicode.h"

namespace dev_data::text {

namespace {

/// The grapheme boundaries of a text, as byte offsets (0 and the size included).
std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
    std::vector<std::size_t> offsets;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without an iterator, each byte counts as one character, so the offsets still run from 0 to
    // the size.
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
            char32_t c = support::scalarAt(text, byte, length);
            byte += length;
            // ICU counts UTF-16 units, where a scalar above U+FFFF takes two. For "é😀" the
            // boundaries 1 and 3 become byte offsets 2 and 6.
            unit += c > 0xFFFF ? 2 : 1;
        }
        offsets.push_back(byte);
    }
    if (offsets.back() != text.size()) offsets.push_back(text.size());
    return offsets;
}

}  // namespace

std::string firstCharacters(std::string_view text, std::size_t count) {
    // A character takes at least one byte, so text of at most `count` bytes needs no segmentation.
    // Empty text also ends here.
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
    // With 5 characters and a count of 2, the slice starts at offsets[3]. A count of 0 starts at
    // the final offset, the size, and gives an empty string.
    return std::string(text.substr(offsets[characters - count]));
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
            // With leading zeros gone, the longer run is the larger number, so no conversion can
            // overflow: "10" beats "9" by length. Equal lengths compare as text, and "07" equals
            // "7".
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
            continue;
        }
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up with no difference found; the one with bytes left sorts later.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace dev_data::text

namespace dev_data::files {

support::Result<std::string, platform::SystemError> readRegularFile(const std::string& path) {
    return platform::readFile(path, {.limit = regularFileReadLimit, .regularOnly = true});
}

}  // namespace dev_data::files
