// The pages of the user's own files at size: the Large & Old Files page over 100,000 candidate
// files of which 5,000 pass the size and change tests (bar 50 ms, at most 5,000 questions to the
// desktop's record of opened files, a real record of 2,000 files), and the Messages page over
// 100,000 attachment files of mixed kinds (bar 100 ms). Both run off the GUI thread in the app.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/hubs/HubBuilder.h"
#include "platform/recent/RecentlyUsed.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace app;
using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

const support::Date now = support::Date::fromUnix(1'800'000'000);
constexpr std::uint64_t MB = 1'000'000;

/// Below /Users/bob/<top>: `folders` folders of `filesEach` files named by `name`, sized and dated
/// by `facts`; every file of the rule's pattern is an item (or the top folder is one item).
std::shared_ptr<const ScanDocument> document(const std::string& top, int folders, int filesEach, rules::Rule rule,
                                             const std::function<std::string(int)>& name,
                                             const std::function<std::pair<std::uint64_t, std::uint32_t>(int)>& facts) {
    NodeTable table("/Users/bob", NodeKind::directory, NodeSizes{}, 0, true);
    table.reserveCapacity(static_cast<std::size_t>(folders) * (filesEach + 1) + 8, 4'000'000);
    NodeID parent = NodeID::root;
    std::size_t start = 0;
    while (start < top.size()) {
        const auto end = std::min(top.find('/', start), top.size());
        NodeBatch one;
        one.append(top.substr(start, end - start), NodeKind::directory, {}, {}, 0);
        parent = *table.appendChildren(one, parent).begin();
        start = end + 1;
    }
    NodeBatch batch;
    for (int f = 0; f < folders; ++f) batch.append("d" + std::to_string(f), NodeKind::directory, {}, {}, 0);
    const auto made = table.appendChildren(batch, parent);
    int n = 0;
    for (const NodeID folder : made) {
        batch.removeAll();
        for (int i = 0; i < filesEach; ++i, ++n) {
            const auto [bytes, modified] = facts(n);
            batch.append(name(n), NodeKind::file, {}, NodeSizes{bytes, bytes, 0}, modified);
        }
        table.appendChildren(batch, folder);
    }
    table.rollUpSizes();
    node_model::DiskScan scan{std::move(table), {}};
    scan.info.rootPath = "/Users/bob";
    return std::make_shared<const ScanDocument>(ScanDocument::make(
        std::move(scan), rules::testing::makeMatcher({std::move(rule)}, rules::testing::bob, now), 1, now));
}

/// 100,000 files in 1,000 folders: a twentieth large and old, the rest too small or too recent.
const std::shared_ptr<const ScanDocument>& candidates() {
    static const auto made = [] {
        auto rule = rules::testing::makeRule("other.files.large-and-old", {"~/Files/**/*"});
        rule.group = "large-files";
        rule.match.kind = rules::RuleMatchOptions::Kind::file;
        auto doc = document(
            "Files", 1000, 100, rule, [](int n) { return "file" + std::to_string(n) + ".bin"; },
            [](int n) -> std::pair<std::uint64_t, std::uint32_t> {
                if (n % 20 == 0) return {600 * MB + static_cast<std::uint64_t>(n), 1'500'000'000};  // passes
                if (n % 2 == 0) return {200 * MB, 1'500'000'000};                                   // too small
                return {700 * MB, 1'799'000'000};                                                   // too recent
            });
        if (doc->itemsForRule("other.files.large-and-old", SizeMode::allocated).size() != 100'000) std::abort();
        return doc;
    }();
    return made;
}

void BM_LargeFilesPageOf100000Candidates(benchmark::State& state) {
    // The desktop's record: 2,000 files, a quarter of them passing files opened last month.
    support::testing::TempFolder folder("pardle-own-files-bench");
    std::string record =
        "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\" "
        "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n";
    for (int i = 0; i < 2000; ++i) {
        const int n = i % 4 == 0 ? i * 20 : 1'000'000 + i;
        record += "<bookmark href=\"file:///Users/bob/Files/d" + std::to_string(n / 100) + "/file" + std::to_string(n) +
                  ".bin\" added=\"2026-01-01T00:00:00Z\" visited=\"2027-01-01T00:00:00Z\"><info/></bookmark>\n";
    }
    record += "</xbel>\n";
    const std::string path = folder.write("recently-used.xbel", record);
    platform::RecentlyUsed recentlyUsed(path);
    std::atomic<std::int64_t> questions = 0;
    AppleDataInputs inputs{{500 * MB, 1}, true, now, [&](const std::string& file) {
                               ++questions;
                               return recentlyUsed.lastOpened(file);
                           }};
    const HubBuilder builder{candidates(), rules::testing::bob, SizeMode::allocated};
    std::size_t listed = 0;
    for (auto _ : state) {
        questions = 0;
        const HubPage page = builder.largeFilesPage(inputs);
        listed = 0;
        for (const auto& group : page.rows) listed += group.children->size();
        if (questions > 5000 || page.notices.empty()) std::abort();
        benchmark::DoNotOptimize(page);
    }
    state.counters["questions"] = static_cast<double>(questions.load());
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_LargeFilesPageOf100000Candidates)->Unit(benchmark::kMillisecond);

/// The same without the record: the page's own part.
void BM_LargeFilesPageOf100000CandidatesWithoutRecord(benchmark::State& state) {
    const HubBuilder builder{candidates(), rules::testing::bob, SizeMode::allocated};
    const AppleDataInputs inputs{
        {500 * MB, 1}, true, now, [](const std::string&) { return std::optional<support::Date>(); }};
    for (auto _ : state) benchmark::DoNotOptimize(builder.largeFilesPage(inputs));
}
BENCHMARK(BM_LargeFilesPageOf100000CandidatesWithoutRecord)->Unit(benchmark::kMillisecond);

void BM_MessagesPageOf100000Attachments(benchmark::State& state) {
    static const auto doc = [] {
        auto rule = rules::testing::makeRule("apple-apps.messages.attachments", {"~/Library/Messages/Attachments"});
        rule.group = "messages";
        rule.removal.method = rules::RuleRemoval::Method::manual;
        rule.removal.instructions = "Delete large attachments in Messages.";
        const char* extensions[] = {".jpg", ".heic", ".mov", ".mp4", ".mp3", ".m4a", ".pdf", ".txt", "", ".zzq"};
        return document(
            "Library/Messages/Attachments", 1000, 100, rule,
            [&](int n) { return "IMG_" + std::to_string(n) + extensions[n % 10]; },
            [](int n) -> std::pair<std::uint64_t, std::uint32_t> {
                return {static_cast<std::uint64_t>((n * 7919) % 100'000) + 1, 1'700'000'000};
            });
    }();
    const HubBuilder builder{doc, rules::testing::bob, SizeMode::allocated};
    for (auto _ : state) {
        const HubPage page = builder.messagesPage(AppleDataInputs{{}, true, now, {}});
        if (page.rows.size() != 4) std::abort();
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_MessagesPageOf100000Attachments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
