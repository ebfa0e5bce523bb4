// The scan snapshot reader on arbitrary file contents; a snapshot it accepts must hold up to the
// table's own look-ups.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "node-model/SnapshotFile.h"

using namespace node_model;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader takes a path: the input lives in a memory file named through /proc.
    static const int file = ::memfd_create("snapshot", MFD_CLOEXEC);
    if (file < 0) std::abort();
    if (::ftruncate(file, 0) != 0 || ::pwrite(file, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    static const std::string path = "/proc/self/fd/" + std::to_string(file);

    auto scan = SnapshotFile::read(path);
    if (!scan) {
        (void)scan.error().description();
        return 0;
    }
    const NodeTable& table = scan->tree;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < table.count(); ++i) {
        const NodeID node(i);
        const std::string path = table.path(node);
        total +=
            table.depth(node) + table.ownSizes(node).allocated + table.sortedChildren(node, SizeMode::allocated).size();
        (void)table.modifiedDate(node);
        total += table.nodeAtPath(path).has_value();
    }
    (void)scan->issuesWithPaths([](const ScanIssue&) { return true; });
    (void)table.subtreeCounts(NodeID::root, false);
    static volatile std::uint64_t sink = 0;
    sink = sink + total;
    return 0;
}
