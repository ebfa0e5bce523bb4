// How long the settings store takes to read a domain's file at launch, for files of a few sizes
// and shapes: many short keys, one long string, one data value. A file past the store's read limit
// is not parsed at all (it reads as damaged), so its cost is that of finding out its size.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/defaults/UserDefaults.h"
#include "support/testing/TempFolder.h"

namespace {

enum Shape { manyKeys, longString, dataValue };

/// An XML settings file of about `bytes` bytes in the shape.
std::string settingsText(Shape shape, std::size_t bytes) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n";
    switch (shape) {
        case manyKeys:
            for (std::size_t i = 0; text.size() < bytes; ++i)
                text += "\t<key>key" + std::to_string(i) + "</key>\n\t<string>value</string>\n";
            break;
        case longString:
            text += "\t<key>text</key>\n\t<string>" + std::string(bytes, 'x') + "</string>\n";
            break;
        case dataValue:
            text += "\t<key>data</key>\n\t<data>" + std::string(bytes / 4 * 4, 'A') + "</data>\n";
            break;
    }
    return text + "</dict>\n</plist>\n";
}

void BM_ReadSettings(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const auto bytes = static_cast<std::size_t>(state.range(1));
    support::testing::TempFolder folder{"pardle-defaults-bench"};
    std::ofstream(folder.file("org.example.Bench.plist")) << settingsText(shape, bytes);
    std::size_t keys = 0;
    for (auto _ : state) {
        auto defaults = platform::UserDefaults::suite("org.example.Bench", folder.path());
        keys = defaults->object("key0") || defaults->object("text") || defaults->object("data") ? 1 : 0;
        benchmark::DoNotOptimize(keys);
    }
    state.counters["read"] = static_cast<double>(keys);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_ReadSettings)
    ->ArgNames({"shape", "bytes"})
    // 64 KiB, the largest file read (just within the limit), past it, and 16 MiB.
    ->ArgsProduct({{manyKeys, longString, dataValue},
                   {64 << 10, static_cast<std::int64_t>(platform::UserDefaults::readLimit) - 4096, 4 << 20, 16 << 20}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
