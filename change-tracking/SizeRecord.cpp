/*
 * Converts size records to JSON and back, and computes the fingerprints that decide whether two
 * records or two rule sizes may be compared. The small to_json and from_json pairs serve the
 * nested parts, and the record's own pair combines them. A decoding error is thrown with a dotted
 * path to the field at fault. The fingerprints are stored in the record as text, so a change to
 * the order or separators of the hashed bytes makes new records differ from stored ones.
 */
#include "change-tracking/SizeRecord.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "rules/PathContext.h"
#include "support/Hash.h"

namespace change_tracking {

namespace json = support::json;
using json::Json;

// Lower-case digits without leading zeros, so the length varies: a value of 255 gives "ff".
std::string Fnv1a::hex() const {
    return fmt::format("{:x}", value);
}

SizeRecord::Unreadable SizeRecord::Unreadable::fingerprintOf(const std::vector<std::string>& paths) {
    struct Keyed {
        std::string key;
        // Points into the caller's vector, which stays in place for the whole call.
        const std::string* path;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(paths.size());
    for (const auto& p : paths) keyed.push_back({rules::unicodeKey(p), &p});
    // Sorting first makes the fingerprint independent of the order in which the folders were
    // found.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        return *a.path < *b.path;
    });
    Fnv1a hash;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        // Without a separator the lists "a", "bc" and "ab", "c" would feed the same bytes.
        if (i > 0) hash.addByte('\n');
        // The key only sets the order; what is hashed is the path as it was spelled.
        hash.add(*keyed[i].path);
    }
    return Unreadable{static_cast<std::int64_t>(paths.size()), hash.hex()};
}

std::int64_t SizeRecord::Space::used() const noexcept {
    std::int64_t result = 0;
    if (__builtin_sub_overflow(capacity, available, &result)) {
        // Only a negative available beyond any real volume gets here: the difference is huge.
        return available < 0 ? INT64_MAX : 0;
    }
    // More available than capacity counts as nothing used: capacity 100 and available 120 give 0,
    // not -20.
    return result < 0 ? 0 : result;
}

std::string SizeRecord::catalogSignature(const std::vector<rules::Rule>& rules) {
    Fnv1a hash;
    // The closing byte keeps neighbouring fields apart, so "ab" then "c" differs from "a" then
    // "bc".
    auto feed = [&](std::string_view field) {
        hash.add(field);
        hash.addByte(0x1F);
    };
    // The order of the rules, and of the entries inside each rule, is part of the signature.
    // Feeding a further field here changes the signature of a catalog that has not changed, and
    // isComparable then refuses records stored with the old one.
    for (const auto& rule : rules) {
        feed(rule.id);
        for (const auto& p : rule.paths) feed(p);
        feed(rules::toString(rule.match.kind));
        for (const auto& s : rule.match.siblings) feed(s);
        for (const auto& s : rule.match.contains) feed(s);
        for (const auto& s : rule.match.exclude) feed(s);
        // The label tells the two optional numbers apart: a bare 30 could mean either. An absent
        // value feeds nothing.
        if (rule.match.minSize) feed("minSize=" + std::to_string(*rule.match.minSize));
        if (rule.match.unchangedDays) feed("unchangedDays=" + std::to_string(*rule.match.unchangedDays));
    }
    return hash.hex();
}

bool SizeRecord::isComparable(const SizeRecord& a, const SizeRecord& b) {
    // The source is not compared, so a scan and a locations record can be paired. Rules that only
    // one of them holds are then left out by Comparison::make.
    if (!rules::unicodeEqual(a.root, b.root)) return false;
    if (a.fullDiskAccess != b.fullDiskAccess) return false;
    // A signature on only one side rules the pair out, as nothing shows that both used the same
    // rules.
    if (a.catalog.has_value() != b.catalog.has_value()) return false;
    if (a.catalog && *a.catalog != *b.catalog) return false;
    // Less strict than the catalog test: a volume id missing on either side does not prevent the
    // comparison; only two different ids do.
    if (a.volumeUUID && b.volumeUUID && *a.volumeUUID != *b.volumeUUID) return false;
    return true;
}

std::string_view toString(SizeRecord::Source source) {
    return source == SizeRecord::Source::scan ? "scan" : "locations";
}

// Accepts exactly the two words that toString writes, case included. Changing either word makes
// stored records fail to decode with "unknown source".
std::optional<SizeRecord::Source> sizeRecordSourceFromString(std::string_view text) {
    if (text == "locations") return SizeRecord::Source::locations;
    if (text == "scan") return SizeRecord::Source::scan;
    return std::nullopt;
}

// ---- JSON ----

void to_json(Json& j, const SizeRecord::Size& v) {
    j = Json::object();
    j["allocated"] = v.allocated;
    j["logical"] = v.logical;
    j["items"] = v.items;
}
void from_json(const Json& j, SizeRecord::Size& v) {
    v.allocated = json::field<std::uint64_t>(j, "allocated");
    v.logical = json::field<std::uint64_t>(j, "logical");
    v.items = json::field<std::int64_t>(j, "items");
}
void to_json(Json& j, const SizeRecord::Unreadable& v) {
    j = Json::object();
    j["folders"] = v.folders;
    j["fingerprint"] = v.fingerprint;
}
void from_json(const Json& j, SizeRecord::Unreadable& v) {
    v.folders = json::field<std::int64_t>(j, "folders");
    v.fingerprint = json::field<std::string>(j, "fingerprint");
}
void to_json(Json& j, const SizeRecord::Space& v) {
    j = Json::object();
    j["capacity"] = v.capacity;
    j["available"] = v.available;
}
void from_json(const Json& j, SizeRecord::Space& v) {
    v.capacity = json::field<std::int64_t>(j, "capacity");
    v.available = json::field<std::int64_t>(j, "available");
}

namespace {

template <class T>
std::map<std::string, T> readMap(const Json& object, std::string_view key) {
    if (!object.is_object()) json::fail("expected an object");
    auto it = object.find(key);
    // The key is required even for an empty map, which must be stored as an empty object.
    if (it == object.end()) throw json::DecodeError(std::string(key), "missing key");
    if (!it->is_object()) throw json::DecodeError(std::string(key), "expected an object");
    std::map<std::string, T> out;
    for (auto entry = it->begin(); entry != it->end(); ++entry) {
        try {
            // The end hint saves a search when keys arrive in ascending order; in another order
            // the map still comes out right.
            out.emplace_hint(out.end(), entry.key(), json::read<T>(entry.value()));
        } catch (const json::DecodeError& inner) {
            // Puts the outer names before the inner path: a bad "items" in rule "a" is reported as
            // "rules.a.items". With an empty inner path it is "rules.a", without a trailing dot.
            throw json::DecodeError(std::string(key) + "." + entry.key() + (inner.path.empty() ? "" : "." + inner.path),
                                    inner.reason);
        }
    }
    return out;
}

}  // namespace

void to_json(Json& j, const SizeRecord& r) {
    j = Json::object();
    j["date"] = json::dateValue(r.date);
    j["source"] = std::string(toString(r.source));
    j["root"] = r.root;
    json::putOptional(j, "volumeUUID", r.volumeUUID);
    j["fullDiskAccess"] = r.fullDiskAccess;
    // Written even when there are no rules, because readMap rejects a record without the key. The
    // same holds for "unreadable" and "folders" below.
    Json rulesJson = Json::object();
    for (const auto& [id, size] : r.rules) rulesJson[id] = json::toJson(size);
    j["rules"] = std::move(rulesJson);
    Json unreadableJson = Json::object();
    for (const auto& [id, u] : r.unreadable) unreadableJson[id] = json::toJson(u);
    j["unreadable"] = std::move(unreadableJson);
    json::putOptional(j, "catalog", r.catalog);
    Json foldersJson = Json::object();
    for (const auto& [path, bytes] : r.folders) foldersJson[path] = bytes;
    j["folders"] = std::move(foldersJson);
    j["folderThreshold"] = r.folderThreshold;
    // Left out when the list is absent but written as an empty array when it is empty, so the two
    // states survive a round trip.
    if (r.unreadableFolders) j["unreadableFolders"] = *r.unreadableFolders;
    if (r.space) j["space"] = json::toJson(*r.space);
    // JSON has no way to write infinity or NaN, so the duration is not stored directly.
    j["duration"] = json::finiteValue(r.duration);
}

void from_json(const Json& j, SizeRecord& r) {
    // Fields are assigned one after another, so an exception partway leaves r half filled, and the
    // caller must not use it.
    r.date = json::field<support::Date>(j, "date");
    auto source = sizeRecordSourceFromString(json::field<std::string>(j, "source"));
    if (!source) throw json::DecodeError("source", "unknown source");
    r.source = *source;
    r.root = json::field<std::string>(j, "root");
    r.volumeUUID = json::optionalField<std::string>(j, "volumeUUID");
    r.fullDiskAccess = json::field<bool>(j, "fullDiskAccess");
    r.rules = readMap<SizeRecord::Size>(j, "rules");
    r.unreadable = readMap<SizeRecord::Unreadable>(j, "unreadable");
    r.catalog = json::optionalField<std::string>(j, "catalog");
    r.folders = readMap<std::uint64_t>(j, "folders");
    r.folderThreshold = json::field<std::uint64_t>(j, "folderThreshold");
    auto list = j.find("unreadableFolders");
    // A missing key and an explicit null both mean that the record has no such list.
    if (list != j.end() && !list->is_null()) {
        try {
            r.unreadableFolders = json::readArray<std::string>(*list);
        } catch (const json::DecodeError& inner) {
            throw json::DecodeError("unreadableFolders" + (inner.path.empty() ? "" : "." + inner.path), inner.reason);
        }
    } else {
        // r may already hold a list from earlier use, which would otherwise survive into the
        // decoded record.
        r.unreadableFolders.reset();
    }
    // Read in place, not through the JSON library's reader: clang 14 judges the record's nested
    // `Space` while the record is incomplete, and then finds it cannot be made from nothing.
    auto space = j.find("space");
    if (space != j.end() && !space->is_null()) {
        try {
            SizeRecord::Space value;
            // Fills a local value first, so r.space is not touched when one of its fields fails to
            // decode.
            from_json(*space, value);
            r.space = value;
        } catch (const json::DecodeError& inner) {
            throw json::DecodeError("space" + (inner.path.empty() ? "" : "." + inner.path), inner.reason);
        }
    } else {
        r.space.reset();
    }
    r.duration = json::field<double>(j, "duration");
}

support::Result<std::string, json::Failure> encodeSizeRecord(const SizeRecord& record) {
    return json::encode(record);
}

support::Result<SizeRecord, json::Failure> decodeSizeRecord(std::string_view text) {
    return json::decode<SizeRecord>(text);
}

// The hashes of a record's parts, which support::hashValues finds beside their types.
static std::size_t hashValue(const SizeRecord::Size& s) {
    return support::hashValues(s.allocated, s.logical, s.items);
}
static std::size_t hashValue(const SizeRecord::Unreadable& u) {
    return support::hashValues(u.folders, u.fingerprint);
}
static std::size_t hashValue(const SizeRecord::Space& s) {
    return support::hashValues(s.capacity, s.available);
}

// Takes in the same fields that to_json writes. Equal records must give equal hashes, so a field
// that equality ignores must not be added here.
std::size_t hashValue(const SizeRecord& r) {
    return support::hashValues(r.date, r.source, r.root, r.volumeUUID, r.fullDiskAccess, r.rules, r.unreadable,
                               r.catalog, r.folders, r.folderThreshold, r.unreadableFolders, r.space, r.duration);
}

}  // namespace change_tracking
