// The property-list values of the settings store on arbitrary bytes: a list that parses, written
// as XML (how settings are saved), parses again to the same value.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/plist/PropertyList.h"

namespace {

using namespace platform;

// A date as the XML form keeps it: whole seconds in 32 bits.
double wholeSeconds(const PlistDate& date) {
    return std::clamp(std::floor(date.sinceReferenceDate), -2147483648.0, 2147483647.0);
}

// Equality as the XML form keeps values: NaN equals NaN, dates to the whole second within 32 bits,
// and a string that could not be read was written as an empty one.
bool same(const PlistValue& a, const PlistValue& b) {
    if (a.value.index() != b.value.index()) {
        const std::string* written = b.string();
        return std::holds_alternative<PlistUnreadableString>(a.value) && written && written->empty();
    }
    if (const PlistDate* x = a.date()) return wholeSeconds(*x) == wholeSeconds(*b.date());
    if (const double* x = a.real()) {
        const double y = *b.real();
        return (std::isnan(*x) && std::isnan(y)) || *x == y;
    }
    if (const PlistArray* x = a.array()) {
        const PlistArray& y = *b.array();
        if (x->size() != y.size()) return false;
        for (std::size_t i = 0; i < x->size(); ++i)
            if (!same((*x)[i], y[i])) return false;
        return true;
    }
    if (const PlistDictionary* x = a.dictionary()) {
        const PlistDictionary& y = *b.dictionary();
        if (x->size() != y.size()) return false;
        for (auto i = x->begin(), j = y.begin(); i != x->end(); ++i, ++j)
            if (i->first != j->first || !same(i->second, j->second)) return false;
        return true;
    }
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = parsePropertyList(pardle_fuzz::asText(data, size));
    if (!value) return 0;
    const std::string xml = xmlPropertyList(*value);
    auto again = parsePropertyList(xml);
    if (!again || !same(*value, *again)) std::abort();
    return 0;
}
