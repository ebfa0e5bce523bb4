#include "node-model/SnapshotFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "node-model/SnapshotFileDetail.h"
#include "platform/PrivateFiles.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "platform/WriteFile.h"
#include "platform/files/PathCalls.h"
#include "platform/fsops/FileOps.h"
#include "support/SideBySide.h"

static_assert(std::endian::native == std::endian::little,
              "the snapshot columns are written and read straight from memory as little-endian arrays");

namespace node_model {

namespace {

constexpr std::array<char, 8> magic{'Q', 'Z', 'D', 'S', 'C', 'A', 'N', '\0'};
constexpr std::uint32_t freeableFlag = 0x1;

constexpr std::uint64_t roundUp16(std::uint64_t value) {
    return (value + 15) & ~std::uint64_t{15};
}

template <class T>
void putLE(std::uint8_t* out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
template <class T>
T getLE(const std::uint8_t* in) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(in[i]) << (8 * i);
    return value;
}

// The largest table read whatever the file stores (holes included).
constexpr std::uint64_t largestUnstoredTable = 1 << 20;

// ---- writing ----

// Writes sections one after the other, each followed by zero bytes up to a 16-byte boundary.
using Written = support::Result<void, platform::SystemError>;

class SectionWriter {
public:
    explicit SectionWriter(platform::FileSink& out) : out_(out) {}

    Written section(const void* data, std::size_t size) {
        if (size == 0) return {};
        if (auto written = out_.write(data, size); !written) return written;
        const std::uint64_t padding = roundUp16(out_.written()) - out_.written();
        if (padding == 0) return {};
        static constexpr std::array<std::uint8_t, 16> zeros{};
        return out_.write(zeros.data(), padding);
    }
    template <class T>
    Written column(const Column<T>& values) {
        return section(values.data(), values.size() * sizeof(T));
    }

private:
    platform::FileSink& out_;
};

Written writeBody(SectionWriter& out, const DiskScan& scan, const std::string& json) {
    const NodeTable::Columns& c = scan.tree.columns();
    const bool freeable = scan.tree.tracksFreeable();

    std::array<std::uint8_t, SnapshotFile::headerSize> header{};
    std::memcpy(header.data(), magic.data(), magic.size());
    putLE<std::uint32_t>(header.data() + 8, SnapshotFile::formatVersion);
    putLE<std::uint32_t>(header.data() + 12, freeable ? freeableFlag : 0);
    putLE<std::uint64_t>(header.data() + 16, c.parents.size());
    putLE<std::uint64_t>(header.data() + 24, c.names.size());
    putLE<std::uint64_t>(header.data() + 32, json.size());
    putLE<std::uint64_t>(header.data() + 40, 0);

    Written result = out.section(header.data(), header.size());
    if (result) result = out.section(json.data(), json.size());
    if (result) result = out.column(c.parents);
    if (result) result = out.column(c.nameOffsets);
    if (result) result = out.column(c.nameLengths);
    if (result) result = out.column(c.kinds);
    if (result) result = out.column(c.flagBits);
    if (result) result = out.column(c.firstChildren);
    if (result) result = out.column(c.childCounts);
    if (result) result = out.column(c.allocatedSizes);
    if (result) result = out.column(c.logicalSizes);
    if (result && freeable) result = out.column(c.freeableSizes);
    if (result) result = out.column(c.modifiedTimes);
    if (result) result = out.column(c.names);
    return result;
}

// ---- reading ----

using ReadResult = support::Result<DiskScan, SnapshotFile::Error>;

// Positioned reads with the reading rule: every read is checked against the file size before
// its buffer is allocated; after a read the position moves to the next 16-byte boundary.
class SectionReader {
public:
    SectionReader(int fd, std::uint64_t fileSize) : fd_(fd), fileSize_(fileSize) {}

    bool fits(std::uint64_t size) const { return size <= fileSize_ && position_ <= fileSize_ - size; }

    bool read(void* into, std::uint64_t size) {
        if (!fits(size)) return false;
        auto* bytes = static_cast<std::uint8_t*>(into);
        std::uint64_t done = 0;
        while (done < size) {
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, 1u << 30));
            const auto got = platform::readAt(fd_, bytes + done, chunk, position_ + done);
            if (!got || *got == 0) return false;
            done += *got;
        }
        position_ = roundUp16(position_ + size);
        return true;
    }

    /// Sizes the column and takes its place in the file, to be read by readPlanned.
    template <class T>
    bool plan(Column<T>& out, std::uint64_t count) {
        out.clear();
        if (count == 0) return true;
        const std::uint64_t size = count * sizeof(T);  // count * 8 cannot overflow: checked against the header
        if (!fits(size)) return false;
        out.resize(static_cast<std::size_t>(count));
        planned_.push_back({reinterpret_cast<std::uint8_t*>(out.data()), size, position_});
        position_ = roundUp16(position_ + size);
        return true;
    }

    /// Reads every planned column, in pieces of at most 8 MiB on up to 8 threads at once: the
    /// pages of a large table are filled by the copy from the file, which goes faster shared out.
    bool readPlanned() {
        constexpr std::uint64_t pieceSize = std::uint64_t(8) << 20;
        std::vector<Planned> pieces;
        for (const Planned& p : planned_)
            for (std::uint64_t done = 0; done < p.size; done += pieceSize)
                pieces.push_back({p.into + done, std::min(pieceSize, p.size - done), p.position + done});
        planned_.clear();
        std::atomic<bool> failed{false};
        support::sideBySide(pieces.size(), support::processorsUpTo(8), [&](std::size_t i) {
            if (failed.load(std::memory_order_relaxed)) return;
            const Planned& piece = pieces[i];
            std::uint64_t done = 0;
            while (done < piece.size) {
                const auto got = platform::readAt(fd_, piece.into + done, static_cast<std::size_t>(piece.size - done),
                                                  piece.position + done);
                if (!got || *got == 0) {
                    failed.store(true);
                    return;
                }
                done += *got;
            }
        });
        return !failed.load();
    }

    bool text(std::string& out, std::uint64_t size) {
        out.clear();
        if (size == 0) return true;
        if (!fits(size)) return false;
        out.resize(static_cast<std::size_t>(size));
        return read(out.data(), size);
    }

private:
    int fd_;
    std::uint64_t fileSize_;
    std::uint64_t position_ = 0;
    struct Planned {
        std::uint8_t* into;
        std::uint64_t size;
        std::uint64_t position;
    };
    std::vector<Planned> planned_;
};

// The first fault of the nodes [from, to) of a table whose column lengths are sound, by node and
// then in the order of the checks; adds their child counts to `childSum`.
struct NodeFault {
    std::size_t node = 0;
    const char* what = nullptr;
};
std::optional<NodeFault> nodeFault(const NodeTable::Columns& c, std::size_t from, std::size_t to,
                                   std::uint64_t& childSum) {
    const std::size_t n = c.parents.size();
    const std::uint64_t namesLength = c.names.size();
    std::uint64_t sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += c.childCounts[i];
    childSum += sum;
    for (std::size_t i = from; i < to; ++i) {
        if (!nodeKindFromRaw(c.kinds[i])) return NodeFault{i, "node kind"};
        if (std::uint64_t{c.nameOffsets[i]} + c.nameLengths[i] > namesLength) return NodeFault{i, "names"};
        if (std::uint64_t{c.firstChildren[i]} + c.childCounts[i] > n) return NodeFault{i, "children"};
        if (i > 0) {
            const std::uint32_t p = c.parents[i];
            if (p >= i) return NodeFault{i, "parent order"};
            const std::uint64_t first = c.firstChildren[p];
            if (i < first || i >= first + c.childCounts[p]) return NodeFault{i, "parent links"};
        }
    }
    return std::nullopt;
}

}  // namespace

namespace detail {

std::optional<std::string> structuralFault(const NodeTable::Columns& c, std::size_t nodesPerThread) {
    const std::size_t n = c.parents.size();
    if (n == 0 || c.nameOffsets.size() != n || c.nameLengths.size() != n || c.kinds.size() != n ||
        c.flagBits.size() != n || c.firstChildren.size() != n || c.childCounts.size() != n ||
        c.allocatedSizes.size() != n || c.logicalSizes.size() != n || c.modifiedTimes.size() != n)
        return "column lengths";
    if (!c.freeableSizes.empty() && c.freeableSizes.size() != n) return "freeable column";
    if (c.parents[0] != NodeID::none.value) return "root";

    // The nodes in stretches, checked at the same time on as many threads (at most 8): the
    // checks of a large table take longer than reading it. A thread that cannot be started
    // leaves its stretch to this one.
    nodesPerThread = std::max<std::size_t>(nodesPerThread, 1);
    const std::size_t stretches =
        std::clamp<std::size_t>((n + nodesPerThread - 1) / nodesPerThread, 1, support::processorsUpTo(8));
    const std::size_t length = (n + stretches - 1) / stretches;
    std::vector<std::optional<NodeFault>> faults(stretches);
    std::vector<std::uint64_t> sums(stretches, 0);
    auto check = [&](std::size_t s) { faults[s] = nodeFault(c, s * length, std::min(n, (s + 1) * length), sums[s]); };
    support::sideBySide(stretches, stretches, check);
    std::uint64_t childSum = 0;
    for (auto sum : sums) childSum += sum;
    if (childSum != n - 1) return "child counts";
    for (const auto& fault : faults)
        if (fault) return std::string(fault->what);
    return std::nullopt;
}

}  // namespace detail

namespace {}  // namespace

// ---- Error ----

std::string SnapshotFile::Error::description() const {
    struct Describe {
        std::string operator()(const UnsupportedVersion& e) const {
            return "Snapshot format version " + std::to_string(e.version) + " isn't supported.";
        }
        std::string operator()(const Corrupt& e) const { return "The snapshot file is damaged (" + e.detail + ")."; }
        std::string operator()(const FileAccess& e) const {
            return "Couldn't " + e.operation + " the snapshot: " + platform::errnoText(e.reason.code) + ".";
        }
        std::string operator()(const NotASnapshot&) const { return "The file isn't a scan snapshot."; }
        std::string operator()(const Truncated&) const { return "The snapshot file is incomplete."; }
    };
    return std::visit(Describe{}, value);
}

// ---- the system calls ----

namespace detail {

support::Result<void, SnapshotFile::WriteError> writeSnapshot(const DiskScan& scan, const std::string& path,
                                                              const SnapshotSystem& system) {
    auto json = support::json::encode(scan.info, {.escapeSlashes = true, .indent = -1});
    if (!json) return support::unexpected(SnapshotFile::WriteError{std::move(json).error()});

    // When the folder cannot be synced the new file is in place, but a crash could still bring back
    // the old one: the save is reported as failed so that the caller knows it may not last.
    auto written =
        platform::replaceFile(path,
                              [&](platform::FileSink& sink) {
                                  SectionWriter out(sink);
                                  return writeBody(out, scan, *json);
                              },
                              {.permissions = platform::privateFileMode, .calls = &system, .beforeReplacing = {}});
    if (!written) {
        const char* operation = written.error().operation == "open" ? "create" : "save";
        return support::unexpected(
            SnapshotFile::WriteError{SnapshotFile::Error::fileAccess(operation, std::move(written).error())});
    }
    return {};
}

}  // namespace detail

// ---- SnapshotFile ----

support::Result<void, SnapshotFile::WriteError> SnapshotFile::write(const DiskScan& scan, const std::string& path) {
    return detail::writeSnapshot(scan, path, platform::FileCalls::live());
}

support::Result<DiskScan, SnapshotFile::Error> SnapshotFile::read(const std::string& path) {
    auto fail = [](Error error) { return support::unexpected(std::move(error)); };

    // Never waits on what is there (a pipe opened for reading waits for a writer) and never
    // follows a link: only a regular file is a snapshot.
    auto opened = platform::openFileAt(platform::workingFolder, path.c_str());
    if (!opened) return fail(Error::fileAccess("open", std::move(opened).error()));
    platform::UniqueFd file = std::move(opened).value();
    const auto status = platform::statusOf(file.get());
    if (!status) return fail(Error::fileAccess("read", {status.error().operation, path, status.error().code}));
    if (status->type != platform::ItemStatus::Type::regular) return fail(Error::notASnapshot());
    const std::uint64_t fileSize = status->size > 0 ? static_cast<std::uint64_t>(status->size) : 0;
    if (fileSize < headerSize) return fail(Error::notASnapshot());

    SectionReader in(file.get(), fileSize);
    std::array<std::uint8_t, headerSize> header{};
    if (!in.read(header.data(), header.size())) return fail(Error::truncated());
    if (std::memcmp(header.data(), magic.data(), magic.size()) != 0) return fail(Error::notASnapshot());
    const auto version = getLE<std::uint32_t>(header.data() + 8);
    if (version != formatVersion) return fail(Error::unsupportedVersion(version));

    constexpr std::uint64_t largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const bool freeable = (getLE<std::uint32_t>(header.data() + 12) & freeableFlag) != 0;
    const std::uint64_t nodeCount = std::min(getLE<std::uint64_t>(header.data() + 16), largest);
    const std::uint64_t namesLength = std::min(getLE<std::uint64_t>(header.data() + 24), largest);
    const std::uint64_t metadataLength = std::min(getLE<std::uint64_t>(header.data() + 32), largest);
    const std::uint64_t bytesPerNode = freeable ? 48 : 40;
    if (nodeCount > largest / bytesPerNode) return fail(Error::truncated());
    if (fileSize < nodeCount * bytesPerNode || fileSize < namesLength || fileSize < metadataLength)
        return fail(Error::truncated());

    std::string json;
    if (!in.text(json, metadataLength)) return fail(Error::truncated());
    auto info = support::json::decode<ScanInfo>(json);
    if (!info) return fail(Error::corrupt("scan info"));
    json = std::string();

    // A table holds fewer than 2^32 nodes; identifiers are 32-bit.
    if (nodeCount > 0xFFFFFFFFu) return fail(Error::corrupt("column lengths"));

    // A file with holes reads its holes as zeros: a header that claims far more than the file
    // stores would have every load allocate it. The writer never leaves holes; a file system that
    // compresses stores a table in less, but never in a 64th of it.
    const std::uint64_t tableBytes = nodeCount * bytesPerNode + namesLength;
    const std::uint64_t stored = status->allocated;
    if (tableBytes > largestUnstoredTable && tableBytes / 64 > stored) return fail(Error::truncated());

    NodeTable::Columns c;
    const bool complete = in.plan(c.parents, nodeCount) && in.plan(c.nameOffsets, nodeCount) &&
                          in.plan(c.nameLengths, nodeCount) && in.plan(c.kinds, nodeCount) &&
                          in.plan(c.flagBits, nodeCount) && in.plan(c.firstChildren, nodeCount) &&
                          in.plan(c.childCounts, nodeCount) && in.plan(c.allocatedSizes, nodeCount) &&
                          in.plan(c.logicalSizes, nodeCount) && in.plan(c.freeableSizes, freeable ? nodeCount : 0) &&
                          in.plan(c.modifiedTimes, nodeCount) && in.plan(c.names, namesLength) && in.readPlanned();
    if (!complete) return fail(Error::truncated());
    file.reset();

    if (auto fault = detail::structuralFault(c)) return fail(Error::corrupt(*fault));
    // An issue must name a node of the table: later readers look its node up without a check.
    for (const ScanIssue& issue : info->issues)
        if (issue.node.value >= nodeCount) return fail(Error::corrupt("scan info"));

    return DiskScan{NodeTable(std::move(c)), std::move(*info)};
}

}  // namespace node_model
