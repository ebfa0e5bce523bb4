/*
 * Converts two enums to names and back for JSON, and does the arithmetic on scan tallies. Writing
 * goes through toString, while reading looks the name up in the enum's array of values and reports
 * an unknown name through json::fail. Sums and differences of ScanCounts walk the fields
 * registered in the header, with the member type choosing signed or unsigned handling.
 */
#include "node-model/ScanInfo.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "support/EnumStrings.h"
#include "support/Precondition.h"

namespace node_model {

namespace json = support::json;

// ---- CloneAccounting ----

std::string_view toString(CloneAccounting value) {
    switch (value) {
        case CloneAccounting::countedOnce:
            return "countedOnce";
        case CloneAccounting::countedPerPath:
            return "countedPerPath";
        case CloneAccounting::notChecked:
            return "notChecked";
    }
    // Reached when the value is none of the enumerators, for example after a cast from an integer.
    return "notChecked";
}

std::optional<CloneAccounting> cloneAccountingFromString(std::string_view text) {
    return support::enumFromString<CloneAccounting>(allCloneAccountings, text);
}

void to_json(json::Json& j, CloneAccounting value) {
    j = std::string(toString(value));
}
void from_json(const json::Json& j, CloneAccounting& value) {
    auto text = json::read<std::string>(j);
    auto parsed = cloneAccountingFromString(text);
    // The next line dereferences parsed, so this relies on json::fail not returning.
    if (!parsed) json::fail("no clone accounting is named \"" + text + "\"");
    value = *parsed;
}

// ---- ScanCounts ----

namespace {

std::int64_t checkedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    PARDLE_PRECONDITION_MSG(!__builtin_add_overflow(a, b, &sum), "a scan tally overflows");
    return sum;
}

// A negative tally (possible only in a hand-made value) also clamps to zero.
std::int64_t clampedSubtract(std::int64_t a, std::int64_t b) {
    std::int64_t d = 0;
    // Overflow with a positive a means b is negative and the true difference is too large, so 5
    // minus the smallest int64 gives the largest one. Without overflow, 3 - 5 gives -2, which the
    // last line raises to 0.
    if (__builtin_sub_overflow(a, b, &d)) return a > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    return std::max<std::int64_t>(d, 0);
}

// Compares before subtracting, because 2 - 5 in unsigned arithmetic would wrap to a huge size
// instead of going below zero.
std::uint64_t clampedSubtract(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

}  // namespace

ScanCounts ScanCounts::adding(const ScanCounts& o) const {
    ScanCounts r;
    support::fields::forEachField<ScanCounts>([&](const auto& f) {
        using M = typename std::remove_cvref_t<decltype(f)>::Member;
        if constexpr (std::is_signed_v<M>)
            r.*f.member = checkedAdd(this->*f.member, o.*f.member);
        else
            r.*f.member = this->*f.member + o.*f.member;  // bytes wrap
    });
    return r;
}

// The sum is complete before the assignment, so a tally can also be added to itself.
void ScanCounts::add(const ScanCounts& other) {
    *this = adding(other);
}

ScanCounts ScanCounts::subtractingClamped(const ScanCounts& o) const {
    ScanCounts r;
    support::fields::forEachField<ScanCounts>(
        [&](const auto& f) { r.*f.member = clampedSubtract(this->*f.member, o.*f.member); });
    return r;
}

// ---- ScanIssue ----

std::string_view toString(ScanIssue::Reason reason) {
    using R = ScanIssue::Reason;
    switch (reason) {
        case R::permissionDenied:
            return "permissionDenied";
        case R::hiddenOrRemoved:
            return "hiddenOrRemoved";
        case R::readError:
            return "readError";
        case R::needsPermission:
            return "needsPermission";
        case R::mountPoint:
            return "mountPoint";
        case R::firmlinkDuplicate:
            return "firmlinkDuplicate";
        case R::managedByMacOS:
            return "managedByMacOS";
    }
    // The fallback for a value outside the enum matches the default of ScanIssue::reason.
    return "readError";
}

std::optional<ScanIssue::Reason> scanIssueReasonFromString(std::string_view text) {
    return support::enumFromString<ScanIssue::Reason>(ScanIssue::allReasons, text);
}

void to_json(json::Json& j, ScanIssue::Reason value) {
    j = std::string(toString(value));
}
void from_json(const json::Json& j, ScanIssue::Reason& value) {
    auto text = json::read<std::string>(j);
    auto parsed = scanIssueReasonFromString(text);
    if (!parsed) json::fail("no issue reason is named \"" + text + "\"");
    value = *parsed;
}

// ---- ScanInfo ----

double ScanInfo::entriesPerSecond() const {
    // The negated test also catches a NaN duration, which "duration <= 0" would let through. 500
    // entries in 2 seconds give 250.
    if (!(duration > 0)) return 0;
    return static_cast<double>(counts.entries) / duration;
}

}  // namespace node_model
