/*
 * Computes days and date texts with one ICU calendar that is fixed when the object is built.
 * Copies of the object share it, and each calculation works on a clone of its own. Dates go to ICU
 * as milliseconds since 1970 and come back as seconds. If ICU could not make the calendar, the
 * shared pointer is null and the operations give no date, false or empty text.
 */
#include "app/history/HistoryCalendar.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>

namespace app {

struct HistoryCalendar::Holder {
    std::unique_ptr<icu::Calendar> calendar;
};

namespace {

// Takes ownership of the calendar at once: on a failed status it is deleted here, and null stands
// for the failure from then on.
std::shared_ptr<const HistoryCalendar::Holder> holding(icu::Calendar* calendar, UErrorCode status) {
    if (U_FAILURE(status) || !calendar) {
        delete calendar;
        return nullptr;
    }
    return std::make_shared<const HistoryCalendar::Holder>(
        HistoryCalendar::Holder{std::unique_ptr<icu::Calendar>(calendar)});
}

double millis(support::Date date) {
    return date.unixTime() * 1000.0;
}

support::Date fromMillis(UDate value) {
    return support::Date::fromUnix(value / 1000.0);
}

// Setting a time or adding to a field changes an ICU calendar in place, so callers get a clone and
// the shared one keeps its state.
std::unique_ptr<icu::Calendar> copy(const std::shared_ptr<const HistoryCalendar::Holder>& holder) {
    if (!holder) return nullptr;
    return std::unique_ptr<icu::Calendar>(holder->calendar->clone());
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

}  // namespace

HistoryCalendar::HistoryCalendar(std::shared_ptr<const Holder> calendar, std::string locale)
    : calendar_(std::move(calendar)), locale_(std::move(locale)) {}

HistoryCalendar HistoryCalendar::current() {
    UErrorCode status = U_ZERO_ERROR;
    auto* calendar =
        icu::Calendar::createInstance(icu::TimeZone::detectHostTimeZone(), icu::Locale::getDefault(), status);
    return HistoryCalendar(holding(calendar, status), icu::Locale::getDefault().getName());
}

HistoryCalendar::HistoryCalendar(std::string_view timeZone, std::string_view locale) : locale_(locale) {
    UErrorCode status = U_ZERO_ERROR;
    // createInstance adopts the zone, so it is not deleted here. An identifier ICU does not know
    // yields a zone that behaves as GMT, not a failure.
    auto* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone));
    calendar_ = holding(icu::Calendar::createInstance(zone, icu::Locale(locale_.c_str()), status), status);
}

std::optional<support::Date> HistoryCalendar::startOfDay(support::Date date) const {
    auto calendar = copy(calendar_);
    if (!calendar || !std::isfinite(date.sinceReferenceDate)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(millis(date), status);
    const auto year = calendar->get(UCAL_EXTENDED_YEAR, status);
    const auto day = calendar->get(UCAL_DAY_OF_YEAR, status);
    if (U_FAILURE(status)) return std::nullopt;
    // Clearing drops the hour and the smaller fields, so year and day of year alone give midnight:
    // 17 December 2026, 10:11 becomes year 2026, day 351, 00:00.
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, year);
    calendar->set(UCAL_DAY_OF_YEAR, day);
    const UDate start = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMillis(start);
}

std::optional<support::Date> HistoryCalendar::adding(support::Date date, int field, int amount) const {
    auto calendar = copy(calendar_);
    if (!calendar || !std::isfinite(date.sinceReferenceDate)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(millis(date), status);
    // Carries into the larger fields and pins a day that does not exist: 30 January plus 3 days is
    // 2 February, and 29 February 2028 plus one year is 28 February 2029.
    calendar->add(static_cast<UCalendarDateFields>(field), amount, status);
    const UDate moved = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMillis(moved);
}

std::optional<support::Date> HistoryCalendar::addingDays(support::Date date, int days) const {
    return adding(date, UCAL_DATE, days);
}

std::optional<support::Date> HistoryCalendar::addingYears(support::Date date, int years) const {
    return adding(date, UCAL_YEAR, years);
}

bool HistoryCalendar::isSameDay(support::Date a, support::Date b) const {
    const auto first = startOfDay(a);
    // Without the first check, two dates the calendar cannot place would both be none and count as
    // the same day.
    return first && first == startOfDay(b);
}

std::string HistoryCalendar::format(support::Date date, std::string_view skeleton) const {
    auto calendar = copy(calendar_);
    if (!calendar) return {};
    UErrorCode status = U_ZERO_ERROR;
    // The format adopts the released clone, and its time zone with it.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton(
        calendar.release(), icu::UnicodeString::fromUTF8(skeleton), icu::Locale(locale_.c_str()), status));
    if (U_FAILURE(status) || !format) return {};
    icu::UnicodeString text;
    format->format(millis(date), text);
    return utf8(text);
}

std::string HistoryCalendar::dateAndTime(support::Date date) const {
    if (!calendar_) return {};
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale(locale_.c_str())));
    if (!format) return {};
    // A format made from a locale alone uses ICU's default zone, so the calendar's zone is set
    // before formatting.
    format->setTimeZone(calendar_->calendar->getTimeZone());
    icu::UnicodeString text;
    format->format(millis(date), text);
    return utf8(text);
}

}  // namespace app
