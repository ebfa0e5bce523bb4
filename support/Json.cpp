/*
 * Writes and reads JSON text, and carries paths, which can be any bytes, through JSON strings,
 * which must be UTF-8. A path that isn't valid UTF-8 is stored twice: repaired text under its own
 * key, and the exact bytes in base64 under the key with "Base64" appended. Readers prefer the
 * exact form, so such paths survive a round trip.
 */
#include "support/Json.h"

#include "support/Unicode.h"

namespace support::json {

std::string dump(const Json& value, DumpOptions options) {
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
    // throw.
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
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value.
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) return unexpected(Failure{"the data isn't valid JSON"});
    return parsed;
}

// ---- paths as bytes ----

namespace {
constexpr std::string_view base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

// Packs three bytes into 24 bits and emits four 6-bit digits. A short last group is filled with
// zero bits and marked with "=": "Ma" gives "TWE=".
std::string base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t word = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) word |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) word |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(base64Digits[(word >> 18) & 63]);
        out.push_back(base64Digits[(word >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? base64Digits[(word >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? base64Digits[word & 63] : '=');
    }
    return out;
}

// Strict: the length must be a multiple of four, and characters outside the alphabet, line breaks
// included, give nullopt. Empty text gives an empty string.
std::optional<std::string> fromBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t word = 0;
        int padding = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            std::uint32_t digit = 0;
            // Padding counts only in the last two places of the final group; a digit after it is
            // refused, so "TQ=A" fails.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++padding;
            } else {
                if (padding > 0) return std::nullopt;
                auto at = base64Digits.find(c);
                if (c == '=' || at == std::string_view::npos) return std::nullopt;
                digit = static_cast<std::uint32_t>(at);
            }
            word = (word << 6) | digit;
        }
        out.push_back(static_cast<char>((word >> 16) & 0xFF));
        // Each "=" stands for one missing byte: "TWE=" yields two bytes, "TQ==" one.
        if (padding < 2) out.push_back(static_cast<char>((word >> 8) & 0xFF));
        if (padding < 1) out.push_back(static_cast<char>(word & 0xFF));
    }
    return out;
}

void putPath(Json& object, const std::string& key, const std::string& path) {
    if (support::isValidUTF8(path)) {
        object[key] = path;
        return;
    }
    object[key] = support::repairedUTF8(path);
    object[key + "Base64"] = base64(path);
}

std::string readPath(const Json& object, const std::string& key) {
    // The exact bytes win over the repaired text. Damaged base64 throws, so a wrong path is never
    // returned in its place.
    if (auto exact = optionalField<std::string>(object, key + "Base64")) {
        auto bytes = fromBase64(*exact);
        if (!bytes) throw DecodeError(key + "Base64", "not base64");
        return *bytes;
    }
    return field<std::string>(object, key);
}

void putPaths(Json& object, const std::string& key, const std::vector<std::string>& paths) {
    Json texts = Json::array();
    Json exact = Json::array();
    bool anyBytes = false;
    for (const auto& path : paths) {
        const bool valid = support::isValidUTF8(path);
        anyBytes = anyBytes || !valid;
        texts.push_back(valid ? path : support::repairedUTF8(path));
        // Encoded for valid paths too, because readPaths matches the two arrays by index. The
        // array is written only when at least one path needs it.
        exact.push_back(base64(path));
    }
    object[key] = std::move(texts);
    if (anyBytes) object[key + "Base64"] = std::move(exact);
}

std::vector<std::string> readPaths(const Json& object, const std::string& key) {
    auto texts = field<std::vector<std::string>>(object, key);
    auto exact = optionalField<std::vector<std::string>>(object, key + "Base64");
    // Arrays of different lengths can't be paired, so the plain texts are used alone.
    if (!exact || exact->size() != texts.size()) return texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto bytes = fromBase64((*exact)[i]);
        if (!bytes) throw DecodeError(key + "Base64", "not base64");
        texts[i] = std::move(*bytes);
    }
    return texts;
}

}  // namespace support::json
