/*
 * Formats percentages and counts as UTF-8 text through ICU, creating a new formatter on each call.
 * When ICU gives no formatter, both functions fall back to plain text that ignores the locale.
 */
#include "support/NumberFormat.h"

#include <fmt/format.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace support {

namespace {

icu::Locale localeNamed(std::string_view name) {
    if (name.empty()) return icu::Locale::getDefault();
    return icu::Locale(std::string(name).c_str());
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string formatPercent(double fraction, int fractionDigits, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(localeNamed(locale), status));
    if (U_FAILURE(status) || !format) {
        // ICU's percent format scales by 100 itself, but this fallback must do it by hand: 0.25
        // with one digit gives "25.0%". A negative digit count becomes 0 because fmt rejects a
        // negative precision.
        return fmt::format("{:.{}f}%", fraction * 100, fractionDigits < 0 ? 0 : fractionDigits);
    }
    // Equal minimum and maximum both pad and round to the requested number of digits.
    format->setMinimumFractionDigits(fractionDigits);
    format->setMaximumFractionDigits(fractionDigits);
    icu::UnicodeString text;
    format->format(fraction, text);
    return utf8(text);
}

std::string formatCount(std::int64_t count, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(localeNamed(locale), status));
    if (!U_SUCCESS(status) || !format) return std::to_string(count);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(count), text);
    return utf8(text);
}

}  // namespace support
