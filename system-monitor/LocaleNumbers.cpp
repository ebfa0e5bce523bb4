/*
 * Words numbers, units and lists through ICU in the default locale of the moment. A public
 * function folds its kind and digit counts into an integer key, and the calling thread's cache
 * returns the formatter kept under that key or builds it; the format overloads then give UTF-8
 * text. Each cache lookup first compares locale names and drops what was built for another locale.
 * When ICU reports a formatting error the result is an empty string.
 */
#include "system-monitor/LocaleNumbers.h"

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>
#include <unordered_map>

namespace system_monitor::LocaleNumbers {

namespace {

namespace number = icu::number;

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Base values of the cache keys, spaced so that added digits cannot make two kinds meet:
// percentages use 100 to 109, decimals 200 to 299, watts 300 to 309. A new kind must stay clear of
// these ranges.
enum Kind : int {
    integerKind = 1,
    percentKind = 100,
    decimalKind = 200,
    wattsKind = 300,
    hoursKind = 400,
    minutesKind = 401
};

// The formatters of one thread for the locale it last formatted in.
struct Cache {
    std::string locale;
    std::unordered_map<int, number::LocalizedNumberFormatter> formatters;
    std::unique_ptr<icu::ListFormatter> list;

    // Has to run before the formatters or the list are used, since this is where both are emptied
    // after a change of locale.
    const icu::Locale& current() {
        const icu::Locale& now = icu::Locale::getDefault();
        if (locale != now.getName()) {
            locale = now.getName();
            formatters.clear();
            list.reset();
        }
        return now;
    }

    // On a hit `make` is not called, so the key must encode everything that `argument` changes.
    // `make` is a plain function pointer, hence lambdas without captures that get their digits as
    // a parameter. The returned reference survives later insertions but not the clearing in
    // `current`, so use it at once.
    const number::LocalizedNumberFormatter& formatter(int key, number::UnlocalizedNumberFormatter (*make)(int),
                                                      int argument) {
        const icu::Locale& where = current();
        auto found = formatters.find(key);
        if (found == formatters.end()) found = formatters.emplace(key, make(argument).locale(where)).first;
        return found->second;
    }
};

// One instance per thread, so lookups and insertions need no lock.
Cache& cache() {
    thread_local Cache instance;
    return instance;
}

std::string format(const number::LocalizedNumberFormatter& formatter, double value) {
    UErrorCode status = U_ZERO_ERROR;
    auto text = formatter.formatDouble(value, status).toString(status);
    if (U_FAILURE(status)) return {};
    return utf8(text);
}

// Separate from the double overload so that integers beyond 2^53 keep all their digits. One status
// check covers both steps, because ICU calls do nothing once the status holds a failure.
std::string format(const number::LocalizedNumberFormatter& formatter, std::int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    auto text = formatter.formatInt(value, status).toString(status);
    if (U_FAILURE(status)) return {};
    return utf8(text);
}

// Keeps a count within one decimal digit, which the key arithmetic relies on: -1 becomes 0 and 12
// becomes 9.
int clampDigits(int digits) {
    return digits < 0 ? 0 : (digits > 9 ? 9 : digits);
}

}  // namespace

std::string percent(double fraction, int fractionDigits) {
    const int digits = clampDigits(fractionDigits);
    const auto& formatter = cache().formatter(
        percentKind + digits,
        [](int d) {
            // The percent unit only adds the sign; the scale does the multiplying, so 0.25 is
            // shown as 25%.
            return number::NumberFormatter::with()
                .unit(icu::MeasureUnit::getPercent())
                .scale(number::Scale::powerOfTen(2))
                .precision(number::Precision::fixedFraction(d));
        },
        digits);
    return format(formatter, fraction);
}

std::string integer(std::int64_t value) {
    const auto& formatter = cache().formatter(
        integerKind, [](int) { return number::NumberFormatter::with().precision(number::Precision::integer()); }, 0);
    return format(formatter, value);
}

// Both counts travel in one integer: 1 and 3 give argument 13 and key 213, which the lambda splits
// again by 10. A maximum below the minimum is raised to it, so 3 and 1 act as 3 and 3.
std::string decimal(double value, int minDigits, int maxDigits) {
    const int low = clampDigits(minDigits);
    const int high = std::max(low, clampDigits(maxDigits));
    const auto& formatter = cache().formatter(
        decimalKind + low * 10 + high,
        [](int both) {
            return number::NumberFormatter::with().precision(number::Precision::minMaxFraction(both / 10, both % 10));
        },
        low * 10 + high);
    return format(formatter, value);
}

std::string watts(double value, int fractionDigits) {
    const int digits = clampDigits(fractionDigits);
    const auto& formatter = cache().formatter(
        wattsKind + digits,
        [](int d) {
            return number::NumberFormatter::with()
                .unit(icu::MeasureUnit::getWatt())
                .unitWidth(UNUM_UNIT_WIDTH_SHORT)
                .precision(number::Precision::fixedFraction(d));
        },
        digits);
    return format(formatter, value);
}

std::string hours(std::int64_t value) {
    const auto& formatter = cache().formatter(
        hoursKind,
        [](int) {
            return number::NumberFormatter::with().unit(icu::MeasureUnit::getHour()).unitWidth(UNUM_UNIT_WIDTH_SHORT);
        },
        0);
    return format(formatter, value);
}

std::string minutes(std::int64_t value) {
    const auto& formatter = cache().formatter(
        minutesKind,
        [](int) {
            return number::NumberFormatter::with().unit(icu::MeasureUnit::getMinute()).unitWidth(UNUM_UNIT_WIDTH_SHORT);
        },
        0);
    return format(formatter, value);
}

std::string narrowList(const std::vector<std::string>& items) {
    Cache& c = cache();
    const icu::Locale& where = c.current();
    // A failed creation is not remembered: this call joins the items with commas and the next one
    // tries ICU again.
    if (!c.list) {
        UErrorCode status = U_ZERO_ERROR;
        c.list.reset(icu::ListFormatter::createInstance(where, ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_NARROW, status));
        if (U_FAILURE(status)) c.list.reset();
    }
    if (!c.list) {
        std::string joined;
        for (const auto& item : items) joined += (joined.empty() ? "" : ", ") + item;
        return joined;
    }
    std::vector<icu::UnicodeString> parts;
    parts.reserve(items.size());
    for (const auto& item : items) parts.push_back(icu::UnicodeString::fromUTF8(item));
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    c.list->format(parts.data(), static_cast<int32_t>(parts.size()), out, status);
    if (U_FAILURE(status)) return {};
    return utf8(out);
}

}  // namespace system_monitor::LocaleNumbers
