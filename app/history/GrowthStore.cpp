/*
 * Keeps the sizes of large nodes from one scan so that a later scan can show what grew.
 * makeGrowthBaseline takes the sizes from a node table, the encode and decode functions turn them
 * into a binary property list and back, and classifyGrowth compares a table with an older
 * baseline. GrowthStore keeps two files, the current baseline and the previous one, and a newer
 * scan of the same root moves the current into the previous. Its public save and loadBaseline do
 * their file work on one serial queue, so that the steps of one call don't mix with those of
 * another.
 */
#include "app/history/GrowthStore.h"

#include <cmath>
#include <limits>
#include <system_error>
#include <variant>

#include "platform/PrivateFiles.h"
#include "platform/ReadFile.h"
#include "platform/WriteFile.h"
#include "platform/plist/BinaryPlistWriter.h"
#include "platform/plist/PropertyList.h"

namespace app {

namespace {

using node_model::NodeID;
using node_model::SizeMode;

/// Baseline files larger than this are not read.
constexpr std::size_t readLimit = 512u << 20;

/// The date as a property list keeps it: whole microseconds.
std::optional<std::pair<std::int32_t, std::int32_t>> plistDate(support::Date date) {
    // Flooring keeps the microseconds from being negative before the reference date too: -1.25
    // becomes -2 and 750000. Rounding can fill a whole second: 5.9999997 gives 5 and 1000000,
    // which is carried to 6 and 0. NaN, infinity and seconds beyond 32 bits give none.
    const double seconds = std::floor(date.sinceReferenceDate);
    if (!std::isfinite(seconds) || seconds < std::numeric_limits<std::int32_t>::min() ||
        seconds > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    auto micros = static_cast<std::int32_t>(std::lround((date.sinceReferenceDate - seconds) * 1e6));
    auto whole = static_cast<std::int32_t>(seconds);
    if (micros >= 1'000'000) {
        if (whole == std::numeric_limits<std::int32_t>::max()) return std::nullopt;
        ++whole;
        micros -= 1'000'000;
    }
    return std::pair{whole, micros};
}

/// The date rounded as a stored baseline keeps it, so that a reloaded date compares equal.
support::Date storedDate(support::Date date) {
    const auto parts = plistDate(date);
    if (!parts) return date;
    return support::Date{static_cast<double>(parts->first) + parts->second / 1e6};
}

/// The sizes of a dictionary, taken out of it (its paths moved, not copied); none when it is no
/// dictionary or one of its values is no integer. The file keeps sizes as unsigned integers, which
/// the property list hands over as 64-bit integers of the same bits.
std::optional<std::map<std::string, std::uint64_t>> takeSizes(platform::PlistDictionary& root, std::string_view key) {
    const auto found = root.find(key);
    if (found == root.end()) return std::nullopt;
    auto* entries = std::get_if<platform::PlistDictionary>(&found->second.value);
    if (entries == nullptr) return std::nullopt;
    std::map<std::string, std::uint64_t> sizes;
    // The emptied entries are freed together at the end: freed one by one between the new entries
    // they make the allocator sort its free lists over and over (half again the time).
    std::vector<platform::PlistDictionary::node_type> emptied;
    emptied.reserve(entries->size());
    while (!entries->empty()) {
        auto entry = entries->extract(entries->begin());
        // The pointer looks into the extracted node, so the size must be read before the node
        // moves to the emptied list.
        const std::int64_t* size = entry.mapped().integer();
        if (size == nullptr) return std::nullopt;
        // Both maps order their paths alike: each goes at the end.
        sizes.emplace_hint(sizes.end(), std::move(entry.key()), static_cast<std::uint64_t>(*size));
        emptied.push_back(std::move(entry));
    }
    return sizes;
}

std::string fileIn(const std::filesystem::path& directory, std::string_view name) {
    return (directory / std::string(name)).string();
}

}  // namespace

GrowthBaseline makeGrowthBaseline(const node_model::NodeTable& table, support::Date date) {
    GrowthBaseline baseline;
    baseline.rootPath = table.count() > 0 ? table.rootPath() : std::string();
    baseline.date = storedDate(date);
    for (std::size_t index = 0; index < table.count(); ++index) {
        const NodeID node(static_cast<std::uint32_t>(index));
        const auto sizes = table.sizes(node);
        // A node is left out only when both sizes are under the floor, and otherwise goes into
        // both maps. The maps therefore hold the same paths, which lets the encoder write the keys
        // once, and a size under the floor can still appear in one of them.
        if (sizes.allocated < growthFloor && sizes.logical < growthFloor) continue;
        auto path = table.path(node);
        baseline.allocated.emplace_hint(baseline.allocated.end(), path, sizes.allocated);
        baseline.logical.emplace_hint(baseline.logical.end(), std::move(path), sizes.logical);
    }
    return baseline;
}

std::vector<std::uint8_t> classifyGrowth(const node_model::NodeTable& table, SizeMode mode,
                                         const GrowthBaseline& baseline) {
    const bool logical = mode == SizeMode::logical;
    const auto& old = logical ? baseline.logical : baseline.allocated;
    const SizeMode measured = logical ? SizeMode::logical : SizeMode::allocated;
    std::vector<std::uint8_t> classes(table.count(), 0);
    const auto& parents = table.columns().parents;
    // Nodes are visited by rising index, and a class is taken from a parent only if its index is
    // lower, so the parent's class is already final.
    for (std::size_t index = 0; index < classes.size(); ++index) {
        const NodeID node(static_cast<std::uint32_t>(index));
        const std::uint64_t size = table.size(node, measured);
        // Small nodes aren't looked up, as the baseline may have left them out. They only take
        // over added from their parent, so that the small contents of a new folder count as new;
        // the node at index 0 has no parent to ask.
        if (size < growthFloor) {
            if (index == 0) continue;
            const auto parent = static_cast<std::size_t>(parents[index]);
            if (parent < index && classes[parent] == static_cast<std::uint8_t>(GrowthClass::added))
                classes[index] = static_cast<std::uint8_t>(GrowthClass::added);
            continue;
        }
        const auto found = old.find(table.path(node));
        GrowthClass result = GrowthClass::same;
        // No entry means the path was absent or under the floor in both sizes at the time of the
        // baseline.
        if (found == old.end()) {
            result = GrowthClass::added;
        } else if (size < found->second) {
            if (found->second - size >= 50'000'000) result = GrowthClass::shrank;
        } else {
            const std::uint64_t grew = size - found->second;
            // Growth of 1,000,000,000 counts as a lot whatever the old size. Below that, an old
            // size under 500,000,000 needs 50,000,000 and a larger one needs a tenth of itself:
            // from 600,000,000, growth of 55,000,000 is the same and 60,000,000 is grew. The two
            // rules meet at 500,000,000, whose tenth is 50,000,000.
            if (grew >= 1'000'000'000)
                result = GrowthClass::grewALot;
            else if (found->second < 500'000'000)
                result = grew >= 50'000'000 ? GrowthClass::grew : GrowthClass::same;
            else
                result = grew >= found->second / 10 ? GrowthClass::grew : GrowthClass::same;
        }
        classes[index] = static_cast<std::uint8_t>(result);
    }
    return classes;
}

std::optional<std::string> encodeGrowthBaseline(const GrowthBaseline& baseline) {
    const auto date = plistDate(baseline.date);
    if (!date) return std::nullopt;
    // Written by our own encoder: libplist's takes quadratic time for dictionaries this large.
    platform::BinaryPlistWriter writer;
    using Ref = platform::BinaryPlistWriter::Ref;
    // The two maps hold the same paths: their keys are written once.
    std::vector<Ref> keys;
    const auto sizes = [&](const std::map<std::string, std::uint64_t>& map) {
        // The first call finds no keys and writes them; the second takes them by position, which
        // is right only if both maps hold the same paths in the same order.
        const bool reuse = keys.size() == map.size();
        std::vector<std::pair<Ref, Ref>> entries;
        entries.reserve(map.size());
        std::size_t index = 0;
        for (const auto& [path, size] : map) {
            Ref key = 0;
            if (reuse) {
                key = keys[index++];
            } else {
                key = writer.string(path);
                keys.push_back(key);
            }
            entries.emplace_back(key, writer.unsignedInteger(size));
        }
        return writer.dictionary(std::move(entries));
    };
    const bool sameKeys = baseline.allocated.size() == baseline.logical.size() &&
                          std::equal(baseline.allocated.begin(), baseline.allocated.end(), baseline.logical.begin(),
                                     [](const auto& a, const auto& b) { return a.first == b.first; });
    std::vector<std::pair<Ref, Ref>> root;
    root.emplace_back(writer.string("rootPath"), writer.string(baseline.rootPath));
    root.emplace_back(writer.string("date"), writer.date(static_cast<double>(date->first) + date->second / 1e6));
    root.emplace_back(writer.string("allocated"), sizes(baseline.allocated));
    // Equal counts alone would make the second call reuse the keys, so they are dropped when the
    // paths differ.
    if (!sameKeys) keys.clear();
    root.emplace_back(writer.string("logical"), sizes(baseline.logical));
    const auto top = writer.dictionary(std::move(root));
    return writer.finish(top);
}

std::optional<GrowthBaseline> decodeGrowthBaseline(std::string_view bytes) {
    auto parsed = platform::parsePropertyList(bytes);
    auto* root = parsed ? std::get_if<platform::PlistDictionary>(&parsed->value) : nullptr;
    // A missing or wrongly typed part rejects the whole baseline, so callers never get a partly
    // filled one.
    if (root == nullptr) return std::nullopt;
    GrowthBaseline baseline;
    auto rootPath = platform::plistStringOfKey(*parsed, "rootPath");
    if (!rootPath) return std::nullopt;
    baseline.rootPath = std::move(*rootPath);
    const auto date = root->find("date");
    if (date == root->end() || date->second.date() == nullptr) return std::nullopt;
    baseline.date = support::Date{date->second.date()->sinceReferenceDate};
    auto allocated = takeSizes(*root, "allocated");
    auto logical = takeSizes(*root, "logical");
    if (!allocated || !logical) return std::nullopt;
    baseline.allocated = std::move(*allocated);
    baseline.logical = std::move(*logical);
    return baseline;
}

GrowthStore::GrowthStore(std::filesystem::path directory, Options options)
    : directory_(std::move(directory)),
      options_(std::move(options)),
      queue_(std::make_shared<support::SerialQueue>("app.growth")) {}

std::optional<GrowthBaseline> GrowthStore::read(std::string_view name) const {
    // A file that is missing, too large, not regular or not decodable gives none alike, and
    // callers go on as if there were no baseline.
    auto bytes = platform::readFile(fileIn(directory_, name), {.limit = readLimit, .regularOnly = true});
    if (!bytes) return std::nullopt;
    return decodeGrowthBaseline(*bytes);
}

// Must run on the queue. Stores the baseline as current and returns the one to compare it with, if
// any. With day 1 stored, saving day 2 of the same root makes day 1 the previous file and returns
// it; saving day 2 again leaves the previous file alone, rewrites the current one and returns day
// 1 once more.
support::Result<std::optional<GrowthBaseline>, platform::SystemError> GrowthStore::saveOnQueue(
    const GrowthBaseline& baseline) const {
    if (auto made = platform::makePrivateFolders(directory_.string()); !made) return support::unexpected(made.error());
    std::error_code error;
    const auto write = [this](std::string_view name,
                              const GrowthBaseline& value) -> support::Result<void, platform::SystemError> {
        const auto path = fileIn(directory_, name);
        const auto bytes = encodeGrowthBaseline(value);
        if (!bytes) {
            // fromErrno reads errno, which a failed encoding doesn't set.
            errno = EINVAL;
            return support::unexpected(platform::SystemError::fromErrno("encode", path));
        }
        platform::ReplaceOptions options;
        if (options_.beforeReplacing) options.beforeReplacing = [this, name] { options_.beforeReplacing(name); };
        return platform::replaceFile(path, *bytes, options);
    };
    // The current file is read once: its bytes become the previous file as they are (no second
    // encoding), and its baseline is what a newer scan of the same root compares with (no second
    // reading of the previous file).
    std::string currentBytes;
    if (auto read = platform::readFile(fileIn(directory_, currentName), {.limit = readLimit, .regularOnly = true}))
        currentBytes = std::move(*read);
    auto current = currentBytes.empty() ? std::nullopt : decodeGrowthBaseline(currentBytes);
    const bool sameRoot = current && current->rootPath == baseline.rootPath;
    const bool replacesCurrent = sameRoot && current->date < baseline.date;
    // The previous file is written before the current one is replaced. If the second write fails,
    // the old baseline is still the current file and a later save can repeat both steps.
    if (replacesCurrent) {
        const auto path = fileIn(directory_, previousName);
        platform::ReplaceOptions options;
        if (options_.beforeReplacing) options.beforeReplacing = [this] { options_.beforeReplacing(previousName); };
        if (auto written = platform::replaceFile(path, currentBytes, options); !written)
            return support::unexpected(written.error());
    } else if (!sameRoot) {
        // With another root, or no readable current file, the previous one has nothing to do with
        // this baseline. The error is ignored, as the root is checked again wherever the previous
        // file is used, which turns away a leftover of another root.
        std::filesystem::remove(fileIn(directory_, previousName), error);
    }
    // Swapping with an empty string gives the memory back before the new baseline is encoded;
    // clear() could keep it.
    std::string().swap(currentBytes);
    if (auto written = write(currentName, baseline); !written) return support::unexpected(written.error());
    if (replacesCurrent) return std::optional<GrowthBaseline>(std::move(current));
    // Frees the old baseline's maps before the previous file is read into new ones.
    current.reset();
    auto previous = read(previousName);
    if (previous && previous->rootPath == baseline.rootPath) return previous;
    return std::optional<GrowthBaseline>();
}

support::Result<std::optional<GrowthBaseline>, platform::SystemError> GrowthStore::save(
    const GrowthBaseline& baseline) const {
    return queue_->sync([&] { return saveOnQueue(baseline); });
}

// Gives the baseline to compare this scan with, recording the scan first if it isn't yet. With day
// 1 and day 2 stored, loading day 2 returns day 1 and writes nothing, while loading day 3 stores
// it and returns day 2. None covers a first scan, another root and a failed save alike.
std::optional<GrowthBaseline> GrowthStore::loadBaseline(const node_model::NodeTable& table,
                                                        support::Date startedAt) const {
    return queue_->sync([&]() -> std::optional<GrowthBaseline> {
        // Stored dates are rounded to microseconds. Unrounded, a scan started at 10.0000004 would
        // look newer than its own record at 10.0 and be saved again.
        const auto started = storedDate(startedAt);
        const auto rootPath = table.count() > 0 ? table.rootPath() : std::string();
        const auto current = read(currentName);
        if (current && current->rootPath == rootPath && current->date >= started) {
            // This scan, or a later one, is recorded already: compare with the baseline before it,
            // only when that one is older than this scan (a newer one would show shrinkage as growth).
            auto previous = read(previousName);
            if (previous && previous->rootPath == rootPath && previous->date < started) return previous;
            return std::nullopt;
        }
        // This already runs on the queue, so it calls saveOnQueue directly and not save, which
        // would wait on the same queue.
        auto saved = saveOnQueue(makeGrowthBaseline(table, startedAt));
        if (!saved) return std::nullopt;
        return std::move(*saved);
    });
}

}  // namespace app
