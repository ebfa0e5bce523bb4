#pragma once
// A writer of binary property lists ("bplist00") for large dictionaries: objects are added one by
// one and referred to by the index they get, and `finish` lays them out with the offset table and
// the trailer. Strings that are not ASCII are written as UTF-16 (bytes that are not UTF-8 become
// U+FFFD). libplist reads what it writes; unlike libplist's own encoder, it takes linear time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class BinaryPlistWriter {
public:
    using Ref = std::size_t;

    Ref string(std::string_view text);
    Ref unsignedInteger(std::uint64_t value);
    /// Seconds since 2001-01-01 00:00:00 UTC.
    Ref date(double secondsSinceReferenceDate);
    /// A dictionary of (key, value) references; the keys must be strings.
    Ref dictionary(std::vector<std::pair<Ref, Ref>> entries);

    /// The property list with `top` as its top object.
    std::string finish(Ref top) const;

private:
    struct Text {
        std::string bytes;  ///< ASCII, or UTF-16 big-endian
        bool wide = false;
        std::size_t length = 0;  ///< characters or UTF-16 units
    };
    struct Date {
        double seconds = 0;
    };
    using Object = std::variant<Text, std::uint64_t, Date, std::vector<std::pair<Ref, Ref>>>;
    std::vector<Object> objects_;
};

}  // namespace platform
