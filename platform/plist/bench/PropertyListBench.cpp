// Reading a large property list: a binary list of two dictionaries of 100,000 sizes by path each
// (the shape of the growth baselines), parsed by libplist alone, walked node by node as a reader
// over libplist would, and converted into the value model. The value model should cost no more
// than the walk over libplist's nodes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/plist/BinaryPlistWriter.h"
#include "platform/plist/PlistNesting.h"
#include "platform/plist/PlistValues.h"
#include "platform/plist/PropertyList.h"

namespace {

constexpr int entries = 100'000;

const std::string& sizesList() {
    static const std::string bytes = [] {
        platform::BinaryPlistWriter writer;
        using Ref = platform::BinaryPlistWriter::Ref;
        std::vector<Ref> keys;
        std::vector<std::string> paths;
        for (int i = 0; i < entries; ++i)
            paths.push_back("/data/d" + std::to_string(i / 100) + "/folder " + std::to_string(i % 100));
        std::sort(paths.begin(), paths.end());
        for (const auto& path : paths) keys.push_back(writer.string(path));
        const auto sizes = [&](std::uint64_t scale) {
            std::vector<std::pair<Ref, Ref>> items;
            for (std::size_t i = 0; i < keys.size(); ++i)
                items.emplace_back(keys[i], writer.unsignedInteger(10'000'000 + i * scale));
            return writer.dictionary(std::move(items));
        };
        std::vector<std::pair<Ref, Ref>> root;
        root.emplace_back(writer.string("rootPath"), writer.string("/data"));
        root.emplace_back(writer.string("date"), writer.date(800'000'000.5));
        root.emplace_back(writer.string("allocated"), sizes(4096));
        root.emplace_back(writer.string("logical"), sizes(4000));
        return writer.finish(writer.dictionary(std::move(root)));
    }();
    return bytes;
}

void BM_LibplistParseOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(platform::parsePlistBytes(sizesList()));
    state.counters["bytes"] = static_cast<double>(sizesList().size());
}
BENCHMARK(BM_LibplistParseOnly)->Unit(benchmark::kMillisecond);

/// The sizes read from libplist's nodes directly, each key through the safe reader.
std::map<std::string, std::uint64_t> walkedSizes(plist_t dictionary) {
    std::map<std::string, std::uint64_t> sizes;
    for (const auto& [path, value] : platform::plistDictionaryEntries(dictionary)) {
        std::uint64_t size = 0;
        if (plist_get_node_type(value) == PLIST_UINT) plist_get_uint_val(value, &size);
        sizes.emplace(path, size);
    }
    return sizes;
}

void BM_LibplistNodesToSizes(benchmark::State& state) {
    std::size_t count = 0;
    for (auto _ : state) {
        const auto root = platform::parsePlistBytes(sizesList());
        const auto allocated = walkedSizes(plist_dict_get_item(root.get(), "allocated"));
        const auto logical = walkedSizes(plist_dict_get_item(root.get(), "logical"));
        count = allocated.size() + logical.size();
    }
    if (count != 2 * entries) state.SkipWithError("wrong count");
}
BENCHMARK(BM_LibplistNodesToSizes)->Unit(benchmark::kMillisecond);

void BM_ParsePropertyList(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(platform::parsePropertyList(sizesList()));
}
BENCHMARK(BM_ParsePropertyList)->Unit(benchmark::kMillisecond);

/// The sizes taken out of the value model as the growth baselines take them: keys moved, the
/// emptied entries freed together at the end.
std::map<std::string, std::uint64_t> modelSizes(platform::PlistValue& dictionary) {
    auto& entries = std::get<platform::PlistDictionary>(dictionary.value);
    std::map<std::string, std::uint64_t> sizes;
    std::vector<platform::PlistDictionary::node_type> emptied;
    emptied.reserve(entries.size());
    while (!entries.empty()) {
        auto entry = entries.extract(entries.begin());
        const auto* size = entry.mapped().integer();
        sizes.emplace_hint(sizes.end(), std::move(entry.key()), size ? static_cast<std::uint64_t>(*size) : 0);
        emptied.push_back(std::move(entry));
    }
    return sizes;
}

void BM_PropertyListToSizes(benchmark::State& state) {
    std::size_t count = 0;
    for (auto _ : state) {
        auto root = platform::parsePropertyList(sizesList());
        auto& top = std::get<platform::PlistDictionary>(root->value);
        const auto allocated = modelSizes(top.find("allocated")->second);
        const auto logical = modelSizes(top.find("logical")->second);
        count = allocated.size() + logical.size();
    }
    if (count != 2 * entries) state.SkipWithError("wrong count");
}
BENCHMARK(BM_PropertyListToSizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
