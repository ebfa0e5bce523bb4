#include "support/Json.h"

namespace support::json {

std::string dump(const Json& value, DumpOptions options) {
    std::string text = value.dump(options.indent, ' ', false, Json::error_handler_t::replace);
    if (!options.escapeSlashes) return text;
    // "/" appears in JSON text only inside strings, so every one of them is escaped.
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

Result<Json, Failure> parse(std::string_view text) {
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return unexpected(Failure{"the data isn't valid JSON"});
    return parsed;
}

}  // namespace support::json
