#pragma once
// One measurement of how much space each catalog rule occupies, with the conditions it was
// taken under: the measured root, the volume, Full Disk Access, the catalog it was measured with,
// the folders that could not be read, the volume's free space and the time it took. Records are
// stored as JSON and compared pairwise; two records compare only when taken under the same
// conditions (isComparable).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/RuleModel.h"
#include "support/Date.h"
#include "support/Json.h"
#include "support/Result.h"

namespace node_model {
struct DiskScan;
class NodeTable;
}  // namespace node_model
namespace rules {
class RuleAnalysis;
class RuleMatcher;
}  // namespace rules

namespace change_tracking {

/// 64-bit FNV-1a.
struct Fnv1a {
    static constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325ULL;
    static constexpr std::uint64_t prime = 0x100000001b3ULL;

    std::uint64_t value = offsetBasis;

    void add(std::string_view bytes) noexcept {
        for (unsigned char c : bytes) {
            value ^= c;
            value *= prime;
        }
    }
    void addByte(unsigned char byte) noexcept {
        value ^= byte;
        value *= prime;
    }
    /// Lower-case hexadecimal without leading zeros or prefix.
    std::string hex() const;
};

struct SizeRecord {
    enum class Source { locations, scan };

    struct Size {
        std::uint64_t allocated = 0;
        std::uint64_t logical = 0;
        std::int64_t items = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };

    struct Unreadable {
        std::int64_t folders = 0;
        std::string fingerprint;

        /// The count of the paths and the FNV-1a hash of them sorted (canonically equivalent
        /// texts equal, otherwise by scalar values) and joined with line feeds.
        static Unreadable fingerprintOf(const std::vector<std::string>& paths);
        template <class Collection>
        static Unreadable fingerprintOf(const Collection& paths) {
            return fingerprintOf(std::vector<std::string>(paths.begin(), paths.end()));
        }

        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };

    struct Space {
        std::int64_t capacity = 0;
        std::int64_t available = 0;
        /// capacity − available, floored at 0 (never overflows).
        std::int64_t used() const noexcept;
        friend bool operator==(const Space&, const Space&) = default;
    };

    support::Date date;
    Source source = Source::locations;
    std::string root;
    std::optional<std::string> volumeUUID;
    bool fullDiskAccess = false;
    std::map<std::string, Size> rules;
    std::map<std::string, Unreadable> unreadable;
    std::optional<std::string> catalog;
    std::map<std::string, std::uint64_t> folders;
    std::uint64_t folderThreshold = 0;
    std::optional<std::vector<std::string>> unreadableFolders;
    std::optional<Space> space;
    double duration = 0;

    /// The folder threshold the application passes for scan records (decimal, not 512 MiB).
    static constexpr std::uint64_t defaultFolderThreshold = 500'000'000;
    /// The most folders a scan record lists.
    static constexpr std::size_t folderLimit = 4000;

    /// The record of a finished scan and its rule analysis: per-rule sizes of the analysis, the
    /// scan's unreadable folders attributed to the rules whose locations they hide, the large
    /// folders, the catalog signature. Reads the file system only to drop folders reported as
    /// hidden or removed that are gone; changes nothing.
    static SizeRecord initFromScan(const node_model::DiskScan& scan, const rules::RuleAnalysis& analysis,
                                   const rules::RuleMatcher& matcher, bool fullDiskAccess, std::optional<Space> space,
                                   std::uint64_t folderThreshold);

    /// The folders (never the root) whose allocated size is at least the threshold, by path, and
    /// the threshold used: when more than `limit` qualify, it is raised to one more than the size
    /// of the first folder beyond the limit, so every folder tied with it is left out too.
    static std::pair<std::map<std::string, std::uint64_t>, std::uint64_t> largeFolders(
        const node_model::NodeTable& table, std::uint64_t threshold, std::size_t limit);

    /// The signature of what the catalog's rules match, in catalog order.
    static std::string catalogSignature(const std::vector<rules::Rule>& rules);

    /// Whether two records were taken under conditions that allow comparing them.
    static bool isComparable(const SizeRecord& a, const SizeRecord& b);

    friend bool operator==(const SizeRecord&, const SizeRecord&);
};

// Defaulted once the record is complete: clang judges its members' types while defaulting it in the
// class, too early to see that they can be made from nothing.
inline bool operator==(const SizeRecord&, const SizeRecord&) = default;

std::string_view toString(SizeRecord::Source source);
std::optional<SizeRecord::Source> sizeRecordSourceFromString(std::string_view text);

void to_json(support::json::Json& json, const SizeRecord::Size& value);
void from_json(const support::json::Json& json, SizeRecord::Size& value);
void to_json(support::json::Json& json, const SizeRecord::Unreadable& value);
void from_json(const support::json::Json& json, SizeRecord::Unreadable& value);
void to_json(support::json::Json& json, const SizeRecord::Space& value);
void from_json(const support::json::Json& json, SizeRecord::Space& value);
void to_json(support::json::Json& json, const SizeRecord& value);
void from_json(const support::json::Json& json, SizeRecord& value);

/// The compact JSON text of a record; fails for a record whose date or duration is not finite.
support::Result<std::string, support::json::Failure> encodeSizeRecord(const SizeRecord& record);
/// A record from its JSON text; any missing required key or wrong type fails the whole record.
support::Result<SizeRecord, support::json::Failure> decodeSizeRecord(std::string_view text);

std::size_t hashValue(const SizeRecord& record);

}  // namespace change_tracking

template <>
struct std::hash<change_tracking::SizeRecord> {
    std::size_t operator()(const change_tracking::SizeRecord& record) const noexcept {
        return change_tracking::hashValue(record);
    }
};
