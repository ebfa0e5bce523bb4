/*
 * Writes one journal line as a JSON object and reads it back. Event and date are always there,
 * while each payload has its own key and is written only when set. On reading, the payload helper
 * turns a missing key into an empty optional and puts the key in front of inner errors, so a
 * failure names its place in the line. Paths go through putPath and readPath, which keep bytes
 * that are not valid UTF-8. Which payload belongs to which event is not checked here. The RunID
 * functions stand apart: they make and check the identifiers of runs.
 */
#include "cleanup/values/JournalLine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include "support/EnumStrings.h"
#include "support/Unicode.h"

namespace cleanup {

namespace json = support::json;
using json::Json;

namespace {

// This table and the two below are indexed by the value of their enumeration, so a name's position
// must equal that of its case. The names are also what decoding accepts: after a change, lines
// written with the old name no longer decode.
constexpr std::array<std::string_view, 3> cleanupKindNames{"cleanup", "emptyTrash", "uninstall"};
constexpr std::array<std::string_view, 6> outcomeNames{"restored", "goneFromTrash",      "replacedInTrash",
                                                       "occupied", "needsAdministrator", "failed"};
constexpr std::array<std::string_view, 9> eventNames{"started",  "moving",  "trashed",      "skipped",    "command",
                                                     "finished", "putBack", "emptiedTrash", "puttingBack"};

// NaN and infinity have no ISO-8601 text, so they stop the encoding instead of producing a line
// that readDate would refuse.
Json dateText(support::Date date) {
    if (!std::isfinite(date.sinceReferenceDate)) throw json::EncodeError("a date is not a finite number");
    return support::formatISO8601(date);
}

support::Date readDate(const Json& object, std::string_view key) {
    auto text = json::field<std::string>(object, key);
    auto date = support::parseISO8601(text);
    if (!date) throw json::DecodeError(std::string(key), "not an ISO-8601 date");
    return *date;
}

constexpr std::string_view base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four digits of six bits. The single byte "M"
// (0x4D) gives the word 0x4D0000, whose first digits are 19 and 16, so the text is "TQ==".
std::string base64(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 = 2 groups, or 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char matters for bytes from 0x80 up: where char is signed they
        // would be negative and fill the higher bits with ones.
        std::uint32_t word = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) word |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) word |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(base64Digits[(word >> 18) & 63]);
        out.push_back(base64Digits[(word >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? base64Digits[(word >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? base64Digits[word & 63] : '=');
    }
    return out;
}

// Strict reading: the length must be a multiple of four, and line breaks or other foreign
// characters are refused. Empty text gives empty bytes, not a failure.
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
            // Padding counts only in the last two places of the last group, so "TQ==" is accepted
            // and "T===" is not. A padded place adds six zero bits to the word.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++padding;
            } else {
                // Once padding has begun, no digit may follow, as in "TQ=A".
                if (padding > 0) return std::nullopt;
                auto at = base64Digits.find(c);
                if (c == '=' || at == std::string_view::npos) return std::nullopt;
                digit = static_cast<std::uint32_t>(at);
            }
            word = (word << 6) | digit;
        }
        // Each padding character takes one byte off the group: "TQ==" gives one byte, a group with
        // a single "=" gives two, and a full group three.
        out.push_back(static_cast<char>((word >> 16) & 0xFF));
        if (padding < 2) out.push_back(static_cast<char>((word >> 8) & 0xFF));
        if (padding < 1) out.push_back(static_cast<char>(word & 0xFF));
    }
    return out;
}

/// A path field: the text as it is, and for a path that is not valid UTF-8 (whose text can only be
/// written with U+FFFD in place of the bad bytes) also "<key>Base64", the exact bytes.
void putPath(Json& j, const std::string& key, const std::string& path) {
    j[key] = path;
    // For a path made of a slash and the byte 0xFF, the extra field holds "L/8=".
    if (!support::isValidUTF8(path)) j[key + "Base64"] = base64(path);
}

/// A path field as putPath wrote it: the exact bytes where they were recorded, else the text.
std::string readPath(const Json& j, const std::string& key) {
    // The exact bytes take precedence over the text. If they are damaged the line is refused
    // rather than read from the text, where replaced characters could name a different file.
    if (auto exact = json::optionalField<std::string>(j, key + "Base64")) {
        auto bytes = fromBase64(*exact);
        if (!bytes) throw json::DecodeError(key + "Base64", "not base64");
        return *bytes;
    }
    return json::field<std::string>(j, key);
}

void putIdentity(Json& j, const std::optional<FileIdentity>& identity) {
    if (identity) j["identity"] = json::toJson(*identity);
}

}  // namespace

std::string_view toString(CleanupKind kind) noexcept {
    return cleanupKindNames[static_cast<size_t>(kind)];
}
std::optional<CleanupKind> cleanupKindFromString(std::string_view text) noexcept {
    return support::enumFromName<CleanupKind>(cleanupKindNames, text);
}
std::string_view toString(PutBackOutcome outcome) noexcept {
    return outcomeNames[static_cast<size_t>(outcome)];
}
std::optional<PutBackOutcome> putBackOutcomeFromString(std::string_view text) noexcept {
    return support::enumFromName<PutBackOutcome>(outcomeNames, text);
}
std::string_view toString(JournalLine::Event event) noexcept {
    return eventNames[static_cast<size_t>(event)];
}
std::optional<JournalLine::Event> journalEventFromString(std::string_view text) noexcept {
    return support::enumFromName<JournalLine::Event>(eventNames, text);
}

void to_json(Json& j, CleanupKind kind) {
    j = std::string(toString(kind));
}
void from_json(const Json& j, CleanupKind& kind) {
    auto value = cleanupKindFromString(json::read<std::string>(j));
    if (!value) json::fail("unknown cleanup kind");
    kind = *value;
}
void to_json(Json& j, PutBackOutcome outcome) {
    j = std::string(toString(outcome));
}
void from_json(const Json& j, PutBackOutcome& outcome) {
    auto value = putBackOutcomeFromString(json::read<std::string>(j));
    if (!value) json::fail("unknown put-back outcome");
    outcome = *value;
}

// Starting from an empty object drops whatever the target held before. Optional fields that are
// unset must stay distinguishable from zero or false when the line is read again.
void to_json(Json& j, const PendingMove& v) {
    j = Json::object();
    putPath(j, "path", v.path);
    putPath(j, "logicalPath", v.logicalPath);
    j["ruleID"] = v.ruleID;
    j["bytes"] = v.bytes;
    j["logicalBytes"] = v.logicalBytes;
    putIdentity(j, v.identity);
    json::putOptional(j, "byAdministrator", v.byAdministrator);
    if (v.trashInfo) {
        Json info = Json::object();
        // This path gets the same treatment as the item's own paths, so its exact bytes survive
        // too.
        putPath(info, "path", v.trashInfo->path);
        info["text"] = v.trashInfo->text;
        info["identity"] = json::toJson(v.trashInfo->identity);
        j["trashInfo"] = std::move(info);
    }
}
// Fields are filled one after another, so an exception can leave the target half read. The payload
// helper avoids exposing that by reading into a new value and returning it only when complete.
void from_json(const Json& j, PendingMove& v) {
    v.path = readPath(j, "path");
    v.logicalPath = readPath(j, "logicalPath");
    v.ruleID = json::field<std::string>(j, "ruleID");
    v.bytes = json::field<std::uint64_t>(j, "bytes");
    v.logicalBytes = json::field<std::uint64_t>(j, "logicalBytes");
    v.identity = json::optionalField<FileIdentity>(j, "identity");
    v.byAdministrator = json::optionalField<bool>(j, "byAdministrator");
    // Without the reset, a target used before would keep its old record when the key is absent.
    v.trashInfo.reset();
    // Null counts as absent. A record that is present must have its path, text and identity; none
    // of the three is optional.
    if (auto found = j.find("trashInfo"); found != j.end() && !found->is_null()) {
        const Json& info = *found;
        v.trashInfo = TrashInfoRecord{readPath(info, "path"), json::field<std::string>(info, "text"),
                                      json::field<FileIdentity>(info, "identity")};
    }
}

void to_json(Json& j, const TrashedItem& v) {
    j = Json::object();
    // Each of the three paths decides separately whether it needs the extra exact-bytes field.
    putPath(j, "path", v.path);
    putPath(j, "logicalPath", v.logicalPath);
    putPath(j, "trashPath", v.trashPath);
    j["ruleID"] = v.ruleID;
    j["bytes"] = v.bytes;
    j["logicalBytes"] = v.logicalBytes;
    putIdentity(j, v.identity);
    json::putOptional(j, "byAdministrator", v.byAdministrator);
}
void from_json(const Json& j, TrashedItem& v) {
    v.path = readPath(j, "path");
    v.logicalPath = readPath(j, "logicalPath");
    v.trashPath = readPath(j, "trashPath");
    v.ruleID = json::field<std::string>(j, "ruleID");
    v.bytes = json::field<std::uint64_t>(j, "bytes");
    v.logicalBytes = json::field<std::uint64_t>(j, "logicalBytes");
    v.identity = json::optionalField<FileIdentity>(j, "identity");
    v.byAdministrator = json::optionalField<bool>(j, "byAdministrator");
}

void to_json(Json& j, const SkippedItem& v) {
    j = Json::object();
    putPath(j, "path", v.path);
    putPath(j, "logicalPath", v.logicalPath);
    j["ruleID"] = v.ruleID;
    j["bytes"] = v.bytes;
    // The problem is required for a skipped item, whereas a command outcome writes one only when
    // it is set.
    j["problem"] = json::toJson(v.problem);
    json::putOptional(j, "detail", v.detail);
}
void from_json(const Json& j, SkippedItem& v) {
    v.path = readPath(j, "path");
    v.logicalPath = readPath(j, "logicalPath");
    v.ruleID = json::field<std::string>(j, "ruleID");
    v.bytes = json::field<std::uint64_t>(j, "bytes");
    v.problem = json::field<CleanupProblem>(j, "problem");
    v.detail = json::optionalField<std::string>(j, "detail");
}

void to_json(Json& j, const CommandOutcome& v) {
    j = Json::object();
    putPath(j, "path", v.path);
    putPath(j, "logicalPath", v.logicalPath);
    j["ruleID"] = v.ruleID;
    json::putOptional(j, "title", v.title);
    j["argv"] = v.argv;
    json::putOptional(j, "exitCode", v.exitCode);
    j["bytesBefore"] = v.bytesBefore;
    j["bytesAfter"] = v.bytesAfter;
    json::putOptional(j, "logicalBytesAfter", v.logicalBytesAfter);
    j["partial"] = v.partial;
    if (v.problem) j["problem"] = json::toJson(*v.problem);
    j["outputTail"] = v.outputTail;
    json::putOptional(j, "measured", v.measured);
}
void from_json(const Json& j, CommandOutcome& v) {
    v.path = readPath(j, "path");
    v.logicalPath = readPath(j, "logicalPath");
    v.ruleID = json::field<std::string>(j, "ruleID");
    v.title = json::optionalField<std::string>(j, "title");
    auto argv = j.find("argv");
    // The array is fetched by hand instead of through field, so a missing or null list of
    // arguments has to be reported here. An empty array is accepted.
    if (argv == j.end() || argv->is_null()) throw json::DecodeError("argv", "missing key");
    try {
        v.argv = json::readArray<std::string>(*argv);
    } catch (const json::DecodeError& e) {
        // The path of the failing element is joined directly to "argv", without the dot that the
        // payload helper puts between object keys.
        throw json::DecodeError("argv" + e.path, e.reason);
    }
    v.exitCode = json::optionalField<std::int32_t>(j, "exitCode");
    v.bytesBefore = json::field<std::uint64_t>(j, "bytesBefore");
    v.bytesAfter = json::field<std::uint64_t>(j, "bytesAfter");
    v.logicalBytesAfter = json::optionalField<std::uint64_t>(j, "logicalBytesAfter");
    v.partial = json::field<bool>(j, "partial");
    // Absent means that no problem was recorded for the command; an unknown problem string is
    // still an error.
    v.problem = json::optionalField<CleanupProblem>(j, "problem");
    v.outputTail = json::field<std::string>(j, "outputTail");
    v.measured = json::optionalField<bool>(j, "measured");
}

namespace {

Json startJson(const JournalLine::Start& s) {
    Json j = Json::object();
    j["kind"] = json::toJson(s.kind);
    j["source"] = s.source;
    j["itemCount"] = s.itemCount;
    j["plannedBytes"] = s.plannedBytes;
    json::putOptional(j, "subject", s.subject);
    return j;
}
JournalLine::Start readStart(const Json& j) {
    JournalLine::Start s;
    s.kind = json::field<CleanupKind>(j, "kind");
    s.source = json::field<std::string>(j, "source");
    s.itemCount = json::field<std::int64_t>(j, "itemCount");
    s.plannedBytes = json::field<std::uint64_t>(j, "plannedBytes");
    s.subject = json::optionalField<std::string>(j, "subject");
    return s;
}
Json restoreJson(const JournalLine::Restore& r) {
    Json j = Json::object();
    putPath(j, "trashPath", r.trashPath);
    putPath(j, "path", r.path);
    j["outcome"] = json::toJson(r.outcome);
    json::putOptional(j, "detail", r.detail);
    return j;
}
Json pendingPutBackJson(const JournalLine::PendingPutBack& p) {
    Json j = Json::object();
    putPath(j, "trashPath", p.trashPath);
    putPath(j, "path", p.path);
    return j;
}
JournalLine::PendingPutBack readPendingPutBack(const Json& j) {
    // The values are matched to the members by position. Both are strings, so swapping them would
    // still compile and would reverse source and destination.
    return {readPath(j, "trashPath"), readPath(j, "path")};
}
JournalLine::Restore readRestore(const Json& j) {
    // Values in braces are evaluated from left to right, so with several bad fields the first in
    // this order is the one reported.
    return {readPath(j, "trashPath"), readPath(j, "path"), json::field<PutBackOutcome>(j, "outcome"),
            json::optionalField<std::string>(j, "detail")};
}
Json emptiedJson(const JournalLine::Emptied& e) {
    Json j = Json::object();
    j["itemCount"] = e.itemCount;
    j["bytes"] = e.bytes;
    j["failedCount"] = e.failedCount;
    return j;
}
JournalLine::Emptied readEmptied(const Json& j) {
    // Also filled by position, and both counts have the same type, so the order here must follow
    // the declaration of the members.
    return {json::field<std::int64_t>(j, "itemCount"), json::field<std::uint64_t>(j, "bytes"),
            json::field<std::int64_t>(j, "failedCount")};
}

/// A present, non-null payload must be an object; it is read by `read`.
template <class T, class Read>
std::optional<T> payload(const Json& object, std::string_view key, Read read) {
    auto it = object.find(key);
    // Null is treated like a missing key, so both give an empty optional.
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_object()) throw json::DecodeError(std::string(key), "expected an object");
    try {
        return read(*it);
    } catch (const json::DecodeError& inner) {
        // Adds the payload's key in front of the inner path: a bad "bytes" inside "moving" is
        // reported as "moving.bytes".
        throw json::DecodeError(std::string(key) + "." + inner.path, inner.reason);
    }
}

}  // namespace

// Payloads are written independently of one another and of the event, so a line with several set
// carries them all.
void to_json(Json& j, const JournalLine& line) {
    j = Json::object();
    j["event"] = std::string(toString(line.event));
    j["date"] = dateText(line.date);
    if (line.start) j["start"] = startJson(*line.start);
    if (line.moving) j["moving"] = json::toJson(*line.moving);
    if (line.trashed) j["trashed"] = json::toJson(*line.trashed);
    if (line.skipped) j["skipped"] = json::toJson(*line.skipped);
    if (line.command) j["command"] = json::toJson(*line.command);
    if (line.finish) {
        Json f = Json::object();
        f["cancelled"] = line.finish->cancelled;
        j["finish"] = std::move(f);
    }
    if (line.restore) j["restore"] = restoreJson(*line.restore);
    if (line.emptied) j["emptied"] = emptiedJson(*line.emptied);
    if (line.puttingBack) j["puttingBack"] = pendingPutBackJson(*line.puttingBack);
}

void from_json(const Json& j, JournalLine& line) {
    // Checked before any key is looked up, so that an array or a bare value gives one clear error.
    if (!j.is_object()) json::fail("expected an object");
    auto event = journalEventFromString(json::field<std::string>(j, "event"));
    if (!event) throw json::DecodeError("event", "unknown event");
    line.event = *event;
    line.date = readDate(j, "date");
    // Every payload is assigned even when its key is absent, which clears what a reused line held
    // before. Keys not asked for here are not looked at, so extra ones do no harm.
    line.start = payload<JournalLine::Start>(j, "start", readStart);
    line.moving = payload<PendingMove>(j, "moving", [](const Json& p) { return p.get<PendingMove>(); });
    line.trashed = payload<TrashedItem>(j, "trashed", [](const Json& p) { return p.get<TrashedItem>(); });
    line.skipped = payload<SkippedItem>(j, "skipped", [](const Json& p) { return p.get<SkippedItem>(); });
    line.command = payload<CommandOutcome>(j, "command", [](const Json& p) { return p.get<CommandOutcome>(); });
    line.finish = payload<JournalLine::Finish>(
        j, "finish", [](const Json& p) { return JournalLine::Finish{json::field<bool>(p, "cancelled")}; });
    line.restore = payload<JournalLine::Restore>(j, "restore", readRestore);
    line.emptied = payload<JournalLine::Emptied>(j, "emptied", readEmptied);
    line.puttingBack = payload<JournalLine::PendingPutBack>(j, "puttingBack", readPendingPutBack);
}

support::Result<std::string, json::Failure> encodeJournalLine(const JournalLine& line) {
    // An indent of -1 selects the compact form without line breaks. Breaks inside strings, such as
    // those in a command's output, are escaped by JSON, so one record stays on one line.
    return json::encode(line, json::DumpOptions{.escapeSlashes = false, .indent = -1});
}

support::Result<JournalLine, json::Failure> decodeJournalLine(std::string_view bytes) {
    return json::decode<JournalLine>(bytes);
}

namespace RunID {

// Builds a UTC date, a time and six hexadecimal digits, 22 characters in all, which is the length
// isValid requires. Unix time 0 with the random value 0xAB gives "19700101-000000-0000AB".
std::string make(support::Date date, std::uint32_t random) {
    // Rounds down rather than toward zero, so half a second before 1970 falls in the last second
    // of 1969.
    double seconds = std::floor(date.unixTime());
    // Converting NaN or infinity to an integer is undefined, so such dates are taken as 1970.
    if (!std::isfinite(seconds)) seconds = 0;
    // The bounds lie roughly in the years 5 and 9892, which keeps the year positive and at four
    // digits, and so the length fixed.
    std::time_t t = static_cast<std::time_t>(std::clamp(seconds, -6.2e10, 2.5e11));
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[64];
    // The mask limits the last part to six digits; an unmasked 32-bit value could need eight and
    // make the text too long.
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%06X", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, random & 0xFFFFFFu);
    return text;
}

std::string make(support::Date date) {
    // std::random_device reads the system's secure source; masking 24 bits of a uniform 32-bit draw
    // keeps the draw uniform (no modulo bias).
    std::random_device device;
    return make(date, static_cast<std::uint32_t>(device()) & 0xFFFFFFu);
}

// Accepts exactly 22 characters, each a hyphen or a hexadecimal digit of either case, in ASCII or
// fullwidth form. It counts characters, not bytes, so 22 fullwidth digits pass with 66 bytes. The
// places of the hyphens are not examined.
bool isValid(std::string_view text) {
    size_t count = 0;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            bool ok = c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!ok) return false;
            ++i;
        } else if (c == 0xEF && i + 2 < text.size()) {
            // Fullwidth digits U+FF10..FF19, letters U+FF21..FF26 and U+FF41..FF46 (EF BC 90.. / EF BD 81..).
            unsigned char b1 = static_cast<unsigned char>(text[i + 1]);
            unsigned char b2 = static_cast<unsigned char>(text[i + 2]);
            // Joins the payload bits of the three bytes: EF BC 90 gives 0xF000 + 0xF00 + 0x10 =
            // 0xFF10, the fullwidth zero.
            unsigned cp = ((c & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
            // Both following bytes must have the form 10xxxxxx. The masks above drop their top
            // bits, so without this test EF 3C 10 would also come out as 0xFF10.
            if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return false;
            bool ok =
                (cp >= 0xFF10 && cp <= 0xFF19) || (cp >= 0xFF21 && cp <= 0xFF26) || (cp >= 0xFF41 && cp <= 0xFF46);
            if (!ok) return false;
            i += 3;
        } else {
            // Takes in other lead bytes as well as a sequence cut off by the end of the text.
            return false;
        }
        // Stops at the 23rd character, so a very long text is not read to its end.
        if (++count > 22) return false;
    }
    // Shorter texts, the empty one included, get this far and fail here.
    return count == 22;
}

}  // namespace RunID

}  // namespace cleanup
