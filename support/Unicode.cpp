/*
 * Reads UTF-8 byte by byte and, on top of that, repairs, escapes, normalises, compares, lowercases
 * and counts text. sequenceLength decides what is well formed; scalarAt, isValidUTF8 and
 * repairedUTF8 build on it, so they agree on where a bad sequence ends. Functions that hand
 * non-ASCII text to ICU repair it first, and several answer pure ASCII without ICU, which must
 * give the same result as the long way. Missing ICU data is treated as a broken precondition,
 * while a failed normalisation or comparison falls back to a plainer result.
 */
#include "support/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>

#include "support/Precondition.h"

namespace support {
namespace {

// Length of the well-formed sequence starting at i, or 0 when it is ill-formed; `maximal`
// receives the length of its maximal subpart (at least 1), which one U+FFFD replaces.
size_t sequenceLength(std::string_view s, size_t i, size_t& maximal) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    maximal = 1;
    if (c < 0x80) return 1;
    size_t need;
    // Bounds for the second byte alone. The cases narrow them to refuse overlong forms (after E0
    // and F0), surrogates (after ED) and values above U+10FFFF (after F4).
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        need = 1;
    else if (c == 0xE0)
        need = 2, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC)
        need = 2;
    else if (c == 0xED)
        need = 2, hi = 0x9F;
    else if (c >= 0xEE && c <= 0xEF)
        need = 2;
    else if (c == 0xF0)
        need = 3, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3)
        need = 3;
    else if (c == 0xF4)
        need = 3, hi = 0x8F;
    else
        return 0;
    for (size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return 0;
        unsigned char b = byte(i + k);
        unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return 0;
        // Grows with each byte that fits: E2 82 41 stops at 41 with maximal 2, so one U+FFFD
        // stands for E2 82 and the 41 is read on its own.
        maximal = k + 1;
    }
    return need + 1;
}

bool isASCII(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

const icu::Normalizer2& nfcInstance() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    PARDLE_PRECONDITION_MSG(n != nullptr && U_SUCCESS(status), "ICU's normalisation data is missing");
    return *n;
}

}  // namespace

// Needs at < text.size(), as the first byte is read unchecked. length comes back at least 1, also
// for an ill-formed sequence, so a loop that adds it always ends.
char32_t scalarAt(std::string_view text, std::size_t at, std::size_t& length) noexcept {
    std::size_t maximal = 0;
    length = sequenceLength(text, at, maximal);
    if (length == 0) {
        length = maximal;
        return U'\uFFFD';
    }
    const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[at + k])); };
    if (length == 1) return byte(0);
    // Drops the length bits of the first byte: for E2 82 AC the mask is 0x0F, which leaves 2;
    // adding six bits from each further byte gives 0x82, then 0x20AC.
    char32_t scalar = byte(0) & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) scalar = (scalar << 6) | (byte(k) & 0x3F);
    return scalar;
}

bool isValidUTF8(std::string_view bytes) noexcept {
    size_t i = 0, maximal = 0;
    while (i < bytes.size()) {
        size_t n = sequenceLength(bytes, i, maximal);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string repairedUTF8(std::string_view bytes) {
    if (isValidUTF8(bytes)) return std::string(bytes);
    std::string out;
    // U+FFFD takes three bytes, so a single bad byte grows the text by two; the spare 8 cover four
    // of these before the string must grow.
    out.reserve(bytes.size() + 8);
    size_t i = 0, maximal = 0;
    while (i < bytes.size()) {
        size_t n = sequenceLength(bytes, i, maximal);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i += maximal;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string shownOnOneLine(std::string_view bytes) {
    const std::string valid = repairedUTF8(bytes);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t at = 0; at < valid.size();) {
        std::size_t length = 0;
        const char32_t scalar = scalarAt(valid, at, length);
        // Line breaks and other controls are well-formed UTF-8, so the repair above lets them
        // through. Different controls become the same mark here; escapedOnOneLine keeps them
        // apart.
        const bool control =
            scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || scalar == 0x2028 || scalar == 0x2029;
        if (control)
            out += "\xEF\xBF\xBD";
        else
            out.append(valid, at, length);
        at += length;
    }
    return out;
}

std::string escapedOnOneLine(std::string_view bytes) {
    const std::string valid = repairedUTF8(bytes);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t at = 0; at < valid.size();) {
        std::size_t length = 0;
        const char32_t scalar = scalarAt(valid, at, length);
        char escaped[16];
        switch (scalar) {
            // Doubled so that a backslash followed by n in the text reads differently from a line
            // feed, which becomes \n.
            case U'\\':
                out += "\\\\";
                break;
            case U'\n':
                out += "\\n";
                break;
            case U'\t':
                out += "\\t";
                break;
            case U'\r':
                out += "\\r";
                break;
            default:
                if (scalar < 0x20 || scalar == 0x7F) {
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(scalar));
                    out += escaped;
                } else if ((scalar >= 0x80 && scalar <= 0x9F) || scalar == 0x2028 || scalar == 0x2029) {
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(scalar));
                    out += escaped;
                } else {
                    out.append(valid, at, length);
                }
        }
        at += length;
    }
    return out;
}

std::string nfc(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    std::string valid = repairedUTF8(text);
    const icu::Normalizer2& normalizer = nfcInstance();
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(valid);
    UErrorCode status = U_ZERO_ERROR;
    // Text already in NFC is returned as its repaired bytes, without being converted back from
    // UTF-16.
    if (normalizer.isNormalized(source, status) && U_SUCCESS(status)) return valid;
    status = U_ZERO_ERROR;
    icu::UnicodeString normalized = normalizer.normalize(source, status);
    if (U_FAILURE(status)) return valid;
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

int compareUnicode(std::string_view a, std::string_view b) {
    // NFC leaves ASCII as it is, so this gives the same order as the path below: by byte, "Z"
    // before "a".
    if (isASCII(a) && isASCII(b)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    std::string na = nfc(a), nb = nfc(b);
    int c = na.compare(nb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool equalUnicode(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Both must be ASCII: NFC can turn other text into ASCII, such as U+212A, the Kelvin sign,
    // into K.
    if (isASCII(a) && isASCII(b)) return false;
    return nfc(a) == nfc(b);
}

bool pathHasPrefix(std::string_view path, std::string_view prefix) {
    std::string p = nfc(path), q = nfc(prefix);
    if (p.size() < q.size() || p.compare(0, q.size(), q) != 0) return false;
    if (p.size() == q.size()) return true;
    if (!q.empty() && q.back() == '/') return true;
    // The match must end at a path part: "/a" is a prefix of "/a/b" but not of "/ab". An empty
    // prefix gets here too, and matches a path that starts with a slash.
    return p[q.size()] == '/';
}

std::string lowercased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    const std::string repaired = repairedUTF8(text);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(repaired);
    // The root locale keeps the result the same for all users; under a Turkish one "I" would
    // become a dotless i.
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

int compareForDisplay(std::string_view a, std::string_view b) {
    // One collator per thread: a collator is not safe to share between threads.
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        PARDLE_PRECONDITION_MSG(made != nullptr && U_SUCCESS(status), "ICU's collation data is missing");
        made->setStrength(icu::Collator::TERTIARY);
        // Digits compare by value: "file2" comes before "file10".
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return made;
    }();
    UErrorCode status = U_ZERO_ERROR;
    const std::string left = repairedUTF8(a), right = repairedUTF8(b);
    const UCollationResult result = collator->compareUTF8(left, right, status);
    if (U_FAILURE(status)) return left.compare(right);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

std::size_t graphemeCount(std::string_view text) {
    if (isASCII(text)) {
        // A carriage return followed by a line feed is one character.
        std::size_t count = text.size();
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '\r' && text[i + 1] == '\n') --count;
        return count;
    }
    const std::string repaired = repairedUTF8(text);
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(repaired);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    PARDLE_PRECONDITION_MSG(breaks != nullptr && U_SUCCESS(status), "ICU's break data is missing");
    breaks->setText(unicode);
    std::size_t count = 0;
    // Each next() gives the boundary after one character, so "e" followed by U+0301 counts once;
    // the boundary at 0 is not visited.
    for (int32_t position = breaks->next(); position != icu::BreakIterator::DONE; position = breaks->next()) ++count;
    return count;
}

}  // namespace support
