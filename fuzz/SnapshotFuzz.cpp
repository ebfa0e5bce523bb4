// The scan snapshot reader on arbitrary file contents; a snapshot it accepts must hold up to the
// table's own look-ups. The input is a regular file read by its path, as the application reads
// "last.scan" (the reader opens no link, pipe or other kind of file).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "node-model/SnapshotFile.h"

using namespace node_model;

namespace {

/// A folder of this run's own, removed when the program ends.
struct RunFolder {
    std::string path = (std::filesystem::temp_directory_path() / "fuzz-snapshot-XXXXXX").string();
    RunFolder() {
        if (::mkdtemp(path.data()) == nullptr) std::abort();
    }
    ~RunFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

/// The file each input is written to: "last.scan" in that folder.
const std::string& inputPath() {
    static const RunFolder folder;
    static const std::string path = folder.path + "/last.scan";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = inputPath();
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) std::abort();
    const bool written = size == 0 || ::write(file, data, size) == static_cast<ssize_t>(size);
    ::close(file);
    if (!written) std::abort();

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
