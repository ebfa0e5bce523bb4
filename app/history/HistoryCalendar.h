#pragma once
// The calendar the history pages count days with: the current locale's calendar in the current
// time zone (or a given zone and locale, for tests), and the date texts of those pages by
// pattern skeleton. Days are found and stepped as the calendar does it, so a day across a
// daylight-saving change is 23 or 25 hours long.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/Date.h"

namespace app {

class HistoryCalendar {
public:
    /// The calendar of the current locale in the current time zone.
    static HistoryCalendar current();
    /// The calendar of a locale ("en_US") in a time zone ("Europe/Berlin").
    HistoryCalendar(std::string_view timeZone, std::string_view locale);

    /// The first instant of the day of the date; none when the calendar cannot compute it.
    std::optional<support::Date> startOfDay(support::Date date) const;
    /// The date moved by whole calendar days (negative: back), without wrapping the other fields.
    std::optional<support::Date> addingDays(support::Date date, int days) const;
    /// The date moved by whole calendar years (negative: back), without wrapping the other fields;
    /// none when the calendar cannot compute it.
    std::optional<support::Date> addingYears(support::Date date, int years) const;
    /// Whether the calendar puts both dates on the same day.
    bool isSameDay(support::Date a, support::Date b) const;

    /// The date by an ICU pattern skeleton ("EEEEdMMMM", "EEEjmm", "EEE", "dMMM").
    std::string format(support::Date date, std::string_view skeleton) const;
    /// The date in the abbreviated date style with the short time style ("Dec 17, 2026, 10:11 AM").
    std::string dateAndTime(support::Date date) const;

    /// The ICU calendar inside (known only to the implementation).
    struct Holder;

private:
    HistoryCalendar(std::shared_ptr<const Holder> calendar, std::string locale);
    /// The date with an amount added to one ICU calendar field.
    std::optional<support::Date> adding(support::Date date, int field, int amount) const;

    std::shared_ptr<const Holder> calendar_;
    std::string locale_;
};

}  // namespace app
