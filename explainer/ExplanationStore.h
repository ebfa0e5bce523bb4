#pragma once
// The explanation cache: every explanation written, keyed by the item's path exactly as the caller
// gives it, in one JSON file ("Explanations.json" in the support folder for the programs), keeping
// the newest `limit` entries.
//
// The store works on its own serial queue: operations run one at a time and return futures. The
// file is read once, by the first operation; from then on memory is authoritative and every change
// rewrites the whole file atomically (a temporary file in the same folder moved over the old one).
// Nothing here reports failure: an unreadable file gives an empty cache, a record that cannot be
// read is skipped on its own, and a failed write leaves the change in memory for the next save.
//
// The file: one compact JSON object from path to record, keys in byte order at both levels, "/"
// written as "\/", dates as ISO-8601 UTC in whole seconds with "Z".

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "explainer/Explanation.h"
#include "support/Future.h"
#include "support/SerialQueue.h"

namespace explainer {

class ExplanationStore {
public:
    /// Touches no file. `limit` must be 0 or more.
    ExplanationStore(std::filesystem::path fileURL, std::int64_t limit);
    /// Finishes the operations already asked for.
    ~ExplanationStore();
    ExplanationStore(const ExplanationStore&) = delete;
    ExplanationStore& operator=(const ExplanationStore&) = delete;

    const std::filesystem::path& fileURL() const noexcept { return fileURL_; }
    std::int64_t limit() const noexcept { return limit_; }

    /// The record stored under exactly this path, or none.
    support::Future<std::optional<Explanation>> explanation(std::string path);
    /// Inserts or replaces the record for the path, keeps the newest `limit` records and saves. The
    /// date is kept in whole seconds, as the file holds it; a record whose date is not a finite
    /// number is not kept.
    support::Future<void> store(Explanation explanation, std::string path);
    /// Removes the path's record and saves; does nothing (and writes nothing) when there is none.
    support::Future<void> remove(std::string path);

    /// The file's bytes for a set of records (what a save writes); none when a record has no form.
    static std::optional<std::string> encodeFile(const std::map<std::string, Explanation>& entries);
    /// The records of a file's bytes: empty for text that is not a JSON object; a member that is
    /// not a readable record is skipped on its own.
    static std::map<std::string, Explanation> decodeFile(std::string_view bytes);

private:
    std::map<std::string, Explanation>& load();
    void save(const std::map<std::string, Explanation>& entries) const;

    const std::filesystem::path fileURL_;
    const std::int64_t limit_;
    std::optional<std::map<std::string, Explanation>> entries_;
    support::SerialQueue queue_{"explainer.store"};  // last: stops before the state it works on goes
};

}  // namespace explainer
