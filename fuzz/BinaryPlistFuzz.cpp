// The binary property-list writer and the property-list value model together, on arbitrary input
// cut at NUL bytes into (key, value) pairs; the first byte of a value picks its type ('i' an
// integer, 'd' a date, anything else a string of the whole piece). The dictionary written parses
// back to the same values: UTF-8 keys and strings as they were, integers as their bit pattern,
// dates to the microsecond the reader keeps (with their sign from a second before 2001 on).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/plist/BinaryPlistWriter.h"
#include "platform/plist/PropertyList.h"
#include "support/Unicode.h"

namespace {

using Written = std::variant<std::string, std::uint64_t, double>;

std::uint64_t eightBytes(std::string_view bytes) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto pieces = pardle_fuzz::splitAtNul(pardle_fuzz::asText(data, size));
    platform::BinaryPlistWriter writer;
    std::vector<std::pair<platform::BinaryPlistWriter::Ref, platform::BinaryPlistWriter::Ref>> entries;
    std::vector<std::pair<std::string, Written>> written;
    std::set<std::string_view> keys;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        const std::string_view key = pieces[i], value = pieces[i + 1];
        if (!keys.insert(key).second) continue;
        Written item;
        platform::BinaryPlistWriter::Ref ref;
        if (!value.empty() && value.front() == 'i') {
            const std::uint64_t number = eightBytes(value.substr(1));
            item = number;
            ref = writer.unsignedInteger(number);
        } else if (!value.empty() && value.front() == 'd') {
            double seconds = 0;
            const std::uint64_t bits = eightBytes(value.substr(1));
            std::memcpy(&seconds, &bits, sizeof seconds);
            item = seconds;
            ref = writer.date(seconds);
        } else {
            item = std::string(value);
            ref = writer.string(value);
        }
        entries.emplace_back(writer.string(key), ref);
        written.emplace_back(std::string(key), std::move(item));
    }
    const auto top = writer.dictionary(std::move(entries));
    const auto parsed = platform::parsePropertyList(writer.finish(top));
    if (!parsed || !parsed->dictionary()) std::abort();
    const auto& dictionary = *parsed->dictionary();
    if (dictionary.size() > written.size()) std::abort();

    for (const auto& [key, item] : written) {
        // A key that is not UTF-8 is written with U+FFFD in it, and may then equal another key.
        if (!support::isValidUTF8(key) || key.find("\xEF\xBF\xBD") != std::string::npos) continue;
        const auto found = dictionary.find(key);
        if (found == dictionary.end()) std::abort();
        const platform::PlistValue& value = found->second;
        if (const auto* text = std::get_if<std::string>(&item)) {
            if (!value.string()) std::abort();
            if (support::isValidUTF8(*text) && *value.string() != *text) std::abort();
            if (!support::isValidUTF8(*value.string())) std::abort();
        } else if (const auto* number = std::get_if<std::uint64_t>(&item)) {
            if (!value.integer() || *value.integer() != static_cast<std::int64_t>(*number)) std::abort();
        } else {
            const double seconds = std::get<double>(item);
            if (!value.date()) std::abort();
            // Less than a second before 2001, libplist loses the sign.
            const double read =
                seconds > -1 && seconds < 0 ? -value.date()->sinceReferenceDate : value.date()->sinceReferenceDate;
            if (std::isfinite(seconds) && std::fabs(seconds) < 2.0e9 && std::fabs(read - seconds) > 1e-5) std::abort();
        }
    }
    return 0;
}
