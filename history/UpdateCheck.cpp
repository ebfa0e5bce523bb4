/*
 * Finds system updates that wait to be installed and works out their download sizes from two
 * independent sources. One path parses a property list, keeps the entries that look like system
 * updates and sorts them by version. The other runs a tool under a deadline, splits its output
 * into lines and reads a title, a size and perhaps a version from each. The two meet in
 * listedSize, which matches an update against the listed entries; storing the size it finds in the
 * update is left to the caller, and requiredBytes gives nothing until that is done.
 */
#include "history/UpdateCheck.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/ProcessLauncher.h"
#include "support/Text.h"
#include "support/Unicode.h"

namespace history {

namespace json = support::json;

std::optional<std::int64_t> WaitingUpdate::requiredBytes() const noexcept {
    if (!downloadBytes) return std::nullopt;
    std::int64_t r = 0;
    // On overflow the sign of the download picks the end of the range to saturate to, so a size
    // above half the int64 maximum yields that maximum and not a wrapped negative number.
    if (__builtin_mul_overflow(*downloadBytes, std::int64_t{2}, &r))
        return *downloadBytes > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return r;
}

std::optional<std::int64_t> WaitingUpdate::listedSize(const WaitingUpdate& update,
                                                      const std::vector<UpdateCheck::Listed>& listed) {
    // The order of the list decides before the kind of match does: an earlier entry that matches
    // by title wins over a later one whose version is equal. Versions are compared as exact text
    // here, so "26.1" and "26.01" differ.
    for (const auto& entry : listed) {
        if (update.version && entry.version && *update.version == *entry.version) return entry.bytes;
        if (entry.title.find(update.name) != std::string::npos) return entry.bytes;
        if (update.name.find(entry.title) != std::string::npos) return entry.bytes;
    }
    return std::nullopt;
}

// The key names must stay the same as those from_json reads, or stored updates no longer load.
void to_json(json::Json& j, const WaitingUpdate& u) {
    j = json::Json::object();
    j["productKey"] = u.productKey;
    j["name"] = u.name;
    json::putOptional(j, "version", u.version);
    json::putOptional(j, "downloadBytes", u.downloadBytes);
    json::putOptional(j, "checkedAt", u.checkedAt, [](support::Date d) { return json::dateValue(d); });
}

void from_json(const json::Json& j, WaitingUpdate& u) {
    u.productKey = json::field<std::string>(j, "productKey");
    u.name = json::field<std::string>(j, "name");
    u.version = json::optionalField<std::string>(j, "version");
    u.downloadBytes = json::optionalField<std::int64_t>(j, "downloadBytes");
    u.checkedAt = json::optionalField<support::Date>(j, "checkedAt");
}

namespace UpdateCheck {

// Walks both texts in step, taking a whole digit run at a time where both have one. For "26.10"
// and "26.9" the runs 26 and the dots are equal, then 10 has more digits than 9, so the result is
// 1. Digits are never converted to an integer, so a run of any length works.
int compareVersions(std::string_view a, std::string_view b) {
    std::size_t i = 0, k = 0;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && k < b.size()) {
        if (isDigit(a[i]) && isDigit(b[k])) {
            std::size_t ei = i, ek = k;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ek < b.size() && isDigit(b[ek])) ++ek;
            auto da = a.substr(i, ei - i), db = b.substr(k, ek - k);
            // Compare as numbers: without leading zeros, the longer is larger.
            auto strip = [](std::string_view d) {
                // A run of zeros becomes empty, which makes "0" equal to "00" and smaller than any
                // other number. As a result, 0 can be returned for texts that differ, such as
                // "1.02" and "1.2".
                auto nz = d.find_first_not_of('0');
                return nz == std::string_view::npos ? std::string_view() : d.substr(nz);
            };
            auto sa = strip(da), sb = strip(db);
            if (sa.size() != sb.size()) return sa.size() < sb.size() ? -1 : 1;
            if (int c = sa.compare(sb); c != 0) return c < 0 ? -1 : 1;
            i = ei;
            k = ek;
            continue;
        }
        // Compared as unsigned bytes, so that non-ASCII bytes sort after ASCII whether or not char
        // is signed.
        if (a[i] != b[k]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[k]) ? -1 : 1;
        ++i;
        ++k;
    }
    // At most one text has anything left here, and the longer one is larger: "26.0" comes after
    // "26".
    if (i < a.size()) return 1;
    if (k < b.size()) return -1;
    return 0;
}

std::optional<WaitingUpdate> waitingUpdate(const platform::PlistDictionary& entry) {
    // A value of another type counts as absent, the same as a missing key.
    auto text = [&](std::string_view key) -> std::optional<std::string> {
        auto it = entry.find(key);
        if (it == entry.end() || !it->second.string()) return std::nullopt;
        return *it->second.string();
    };
    // Identifier stands in only when Product Key is absent or not a string; a Product Key that is
    // present but empty is kept, and the entry is then refused below.
    std::string productKey = text("Product Key").value_or(text("Identifier").value_or(""));
    std::string name = text("Display Name").value_or("");
    bool isSystemUpdate = false;
    // A flag that is false does not rule the entry out: the prefixes of the key and the name are
    // still tried.
    if (auto it = entry.find("MobileSoftwareUpdate");
        it != entry.end() && it->second.boolean() && *it->second.boolean())
        isSystemUpdate = true;
    else if (productKey.rfind("MSU_UPDATE_", 0) == 0)
        isSystemUpdate = true;
    else if (name.rfind("macOS", 0) == 0)
        isSystemUpdate = true;
    if (!isSystemUpdate || productKey.empty() || name.empty()) return std::nullopt;
    // The download size and the time of the check are not taken from the entry, so both start out
    // empty.
    return WaitingUpdate{std::move(productKey), std::move(name), text("Display Version"), std::nullopt, std::nullopt};
}

std::vector<WaitingUpdate> pendingUpdates(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto root = platform::parsePropertyList(buffer.str());
    if (!root || !root->dictionary()) return {};
    auto recommended = root->dictionary()->find("RecommendedUpdates");
    if (recommended == root->dictionary()->end() || !recommended->second.array()) return {};
    std::vector<WaitingUpdate> out;
    // This pass comes before any conversion because a single item that is not a dictionary makes
    // the whole array count as malformed, giving an empty result and not a partial one.
    for (const auto& item : *recommended->second.array()) {
        if (!item.dictionary()) return {};
    }
    for (const auto& item : *recommended->second.array())
        if (auto update = waitingUpdate(*item.dictionary())) out.push_back(std::move(*update));
    // Swapping the usual sign gives descending order. A missing version compares as empty text and
    // so sorts last, and updates with equal versions keep their order in the file.
    std::stable_sort(out.begin(), out.end(), [](const WaitingUpdate& a, const WaitingUpdate& b) {
        return compareVersions(a.version.value_or(""), b.version.value_or("")) > 0;
    });
    return out;
}

std::optional<std::string> list(const std::string& toolPath, const ListOptions& options) {
    support::Clock& clock = options.clock ? *options.clock : support::SystemClock::shared();
    platform::ProcessRequest request;
    request.executable = toolPath;
    request.arguments = {"--list"};
    request.standardOutput = platform::OutputTarget::captured(options.outputLimit);
    request.standardError = platform::OutputTarget::discarded();
    request.terminationGrace = options.grace;

    // The deadline runs on the clock; when it passes, the run is stopped: asked to end, killed
    // after the grace, and reaped.
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable_any done;
    bool finished = false;
    const auto deadline = clock.deadlineAfter(options.deadline);
    // The run below blocks this thread, so a second one watches the clock. It wakes either because
    // finished was set, and then does nothing, or because the deadline passed, and then requests
    // the stop that the run observes through its token.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        auto result = clock.waitUntil(lock, done, deadline, {}, [&] { return finished; });
        if (result == support::WaitResult::timedOut) stop.request_stop();
    });
    auto result = platform::ProcessLauncher::run(request, stop.get_token());
    {
        // The flag is set under the mutex so that the watchdog can't miss it between testing the
        // predicate and going to sleep. The join must follow before returning, since the thread
        // refers to locals of this function.
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_all();
    watchdog.join();
    if (!result || result->timedOut || !result->termination.succeeded()) return std::nullopt;
    return support::repairedUTF8(result->standardOutput);
}

namespace {

std::string_view trimmed(std::string_view s) {
    return support::trimmedSpaces(s, support::Spaces::horizontal);
}

}  // namespace

std::vector<Listed> parseList(std::string_view text) {
    std::vector<Listed> out;
    for (auto line : support::lines(text, {.breaks = support::LineBreaks::unicode, .empty = support::EmptyLines::drop}))
        if (auto entry = parseLine(line)) out.push_back(std::move(*entry));
    return out;
}

// Reads comma-separated "key: value" pieces, whatever their order. "Title: A, Version: 26.1, Size:
// 5KiB" gives title A, version 26.1 and 5120 bytes. Title and a readable Size are required,
// Version is optional, and other keys are ignored.
std::optional<Listed> parseLine(std::string_view line) {
    std::map<std::string, std::string, std::less<>> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        auto comma = line.find(',', start);
        auto piece = line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // Without a further comma, start moves past the end to stop the loop. After a trailing
        // comma it equals the size, which yields one last empty piece that is skipped.
        start = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
        if (piece.empty()) continue;
        auto first = piece.find_first_not_of(':');
        if (first == std::string_view::npos) continue;
        // The search starts after any leading colons and ends at the first one behind the key, so
        // later colons stay part of the value.
        auto colon = piece.find(':', first);
        if (colon == std::string_view::npos) continue;
        auto key = piece.substr(first, colon - first);
        auto value = piece.substr(colon + 1);
        if (value.empty()) continue;
        // When a key occurs twice in a line, the last value wins.
        fields.insert_or_assign(std::string(trimmed(key)), std::string(trimmed(value)));
    }
    auto title = fields.find("Title");
    auto size = fields.find("Size");
    if (title == fields.end() || size == fields.end()) return std::nullopt;
    auto bytes = parseSize(size->second);
    if (!bytes) return std::nullopt;
    std::optional<std::string> version;
    if (auto v = fields.find("Version"); v != fields.end()) version = v->second;
    return Listed{title->second, version, *bytes};
}

std::optional<std::int64_t> parseSize(std::string_view text) {
    // The leading run of number characters (any Unicode number), which must all be ASCII digits.
    std::size_t at = 0, runEnd = 0, length = 0;
    bool allDecimal = true;
    while (at < text.size()) {
        const char32_t c = support::scalarAt(text, at, length);
        if ((U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) == 0) break;
        if (c < '0' || c > '9') allDecimal = false;
        at += length;
        runEnd = at;
    }
    // Text that doesn't begin with a number is refused here, and that includes a minus sign, so a
    // parsed size is never negative.
    if (runEnd == 0 || !allDecimal) return std::nullopt;
    const auto parsed = support::parseInteger<std::int64_t>(text.substr(0, runEnd));
    if (!parsed) return std::nullopt;
    const std::int64_t number = *parsed;
    // The unit is all that follows the digits and must match in full, in either case: "12K" gives
    // 12 * 1024 = 12,288, while "5 KiB" leaves " kib" and is refused.
    const std::string unit = support::lowercased(text.substr(runEnd));
    std::int64_t factor = 0;
    if (unit.empty())
        factor = 1;
    else if (unit == "kib" || unit == "k" || unit == "kb")
        factor = 1024;
    else if (unit == "mib" || unit == "m" || unit == "mb")
        factor = 1024 * 1024;
    else
        return std::nullopt;
    std::int64_t result = 0;
    if (__builtin_mul_overflow(number, factor, &result)) return std::nullopt;
    return result;
}

}  // namespace UpdateCheck

}  // namespace history
