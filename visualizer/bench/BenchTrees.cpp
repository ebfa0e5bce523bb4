/*
 * Builds node tables for the benchmarks and pictures, either from a pseudo-random generator or
 * from a real folder. The two tree builders work breadth-first with a queue of folders: take one,
 * collect its children in a batch, append the batch to the table and queue the new folders by the
 * ids that come back. The wide builder needs just one batch under the root. In all three, sizes
 * are rolled up once, after the last append.
 */
#include "visualizer/bench/BenchTrees.h"

#include <deque>
#include <filesystem>
#include <string>
#include <system_error>

namespace visualizer::bench {
namespace {

// A xorshift generator: the same start state gives the same sequence on every run. The state must
// not be zero, since shifts and xors would keep it there, and below() needs n above zero.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
};

}  // namespace

std::shared_ptr<const node_model::NodeTable> generatedTree(std::size_t nodes, std::uint64_t seed) {
    using node_model::NodeKind;
    auto table =
        std::make_shared<node_model::NodeTable>("/generated", NodeKind::directory, node_model::NodeSizes{}, 0, false);
    // Adding 1 gives seed 0 a start state of 1 instead of the stuck zero.
    Random random{seed * 0x9E3779B97F4A7C15ull + 1};
    std::deque<node_model::NodeID> folders{node_model::NodeID::root};
    node_model::NodeBatch batch;
    std::size_t count = 1;
    while (!folders.empty() && count < nodes) {
        const node_model::NodeID folder = folders.front();
        folders.pop_front();
        batch.removeAll();
        // Draws 2 to 60 children, cut to what is still missing, so the table ends at exactly the
        // requested count.
        const std::size_t children = std::min<std::size_t>(2 + random.below(59), nodes - count);
        for (std::size_t i = 0; i < children; ++i) {
            // About 22 in 100 items are folders. When fewer than four folders are waiting, the
            // first child is made one, so the queue cannot run dry before the count is reached.
            const bool isFolder = random.below(100) < 22 || (folders.size() < 4 && i == 0);
            const std::uint64_t magnitude = random.below(8);
            std::uint64_t size = 512 + random.below(4096);
            // Multiplies by 4 up to seven times, so files range from 512 to 75,481,088 bytes.
            // Folders draw these numbers too but use 4096.
            for (std::uint64_t m = 0; m < magnitude; ++m) size *= 4;
            const std::string name = (isFolder ? "folder-" : "file-") + std::to_string(count + i);
            batch.append(name, isFolder ? NodeKind::directory : NodeKind::file, {},
                         node_model::NodeSizes{isFolder ? 4096 : size, isFolder ? 4096 : size, 0}, 0);
        }
        const auto ids = table->appendChildren(batch, folder);
        for (node_model::NodeID id : ids) {
            if (table->kind(id) == NodeKind::directory) folders.push_back(id);
        }
        count += children;
    }
    table->rollUpSizes();
    return table;
}

std::shared_ptr<const node_model::NodeTable> wideFolder(std::size_t children) {
    using node_model::NodeKind;
    auto table =
        std::make_shared<node_model::NodeTable>("/wide", NodeKind::directory, node_model::NodeSizes{}, 0, false);
    Random random{7};
    node_model::NodeBatch batch;
    batch.reserve(children, children * 12);
    for (std::size_t i = 0; i < children; ++i) {
        // The upper limit is a random power of two from 2^4 to 2^23, so small files are far more
        // common than large ones, and no size is zero.
        const std::uint64_t size = 1 + random.below(1u << (4 + random.below(20)));
        batch.append("f" + std::to_string(i), NodeKind::file, {}, node_model::NodeSizes{size, size, 0}, 0);
    }
    table->appendChildren(batch, node_model::NodeID::root);
    table->rollUpSizes();
    return table;
}

std::shared_ptr<const node_model::NodeTable> folderTree(const std::string& path) {
    namespace fs = std::filesystem;
    using node_model::NodeKind;
    auto table = std::make_shared<node_model::NodeTable>(path, NodeKind::directory, node_model::NodeSizes{}, 0, false);
    std::deque<std::pair<node_model::NodeID, fs::path>> folders{{node_model::NodeID::root, fs::path(path)}};
    node_model::NodeBatch batch;
    std::vector<fs::path> childPaths;
    while (!folders.empty()) {
        // Copies the front entry out before pop_front() destroys it.
        auto [id, folder] = folders.front();
        folders.pop_front();
        batch.removeAll();
        childPaths.clear();
        std::error_code ec;
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            // Looks at the entry itself, not at a link's target, so a link to a folder is never
            // walked and cannot cause a loop. An entry whose status fails is skipped; the next
            // successful increment clears ec and the listing goes on.
            const fs::file_status status = it->symlink_status(ec);
            if (ec) continue;
            NodeKind kind = NodeKind::other;
            std::uint64_t size = 0;
            if (fs::is_directory(status)) {
                kind = NodeKind::directory;
            } else if (fs::is_symlink(status)) {
                kind = NodeKind::symlink;
            } else if (fs::is_regular_file(status)) {
                kind = NodeKind::file;
                size = it->file_size(ec);
                if (ec) size = 0;
            }
            batch.append(it->path().filename().native(), kind, {}, node_model::NodeSizes{size, size, 0}, 0);
            // Must stay in step with the batch: path k belongs to the k-th appended child, which
            // is how the new ids find their folders below.
            childPaths.push_back(it->path());
        }
        if (batch.isEmpty()) continue;
        const auto ids = table->appendChildren(batch, id);
        for (std::size_t k = 0; k < childPaths.size(); ++k) {
            // The returned range is indexed from its startIndex, not from zero.
            const node_model::NodeID child = ids[ids.startIndex + static_cast<std::int64_t>(k)];
            if (table->kind(child) == NodeKind::directory) folders.emplace_back(child, childPaths[k]);
        }
    }
    table->rollUpSizes();
    return table;
}

}  // namespace visualizer::bench
