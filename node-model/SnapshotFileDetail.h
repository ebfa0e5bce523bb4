#pragma once
// The system calls the snapshot writer makes, behind a table of function pointers so that
// tests can make one of them fail in ways a real file system rarely does.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "node-model/NodeTable.h"
#include "node-model/SnapshotFile.h"

namespace node_model::detail {

struct SnapshotSystem {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);

    /// The real calls.
    static const SnapshotSystem& live();
};

/// SnapshotFile::write through the given calls.
support::Result<void, SnapshotFile::WriteError> writeSnapshot(const DiskScan& scan, const std::string& path,
                                                              const SnapshotSystem& system);

/// Writes the whole buffer: repeats after EINTR, continues after a partial write. Returns 0, or
/// the errno of the failure; a call that writes no byte counts as ENOSPC (the disk took nothing).
int writeFully(const SnapshotSystem& system, int fd, const void* data, std::size_t size);

/// The first structural fault of a table read from a file ("column lengths", "root", "child counts",
/// "node kind", "names", "children", "parent order", "parent links"), or none when it is sound. The
/// nodes are checked in stretches of about `nodesPerThread` on up to 8 threads; the fault is the
/// one of the lowest node, as a check of one node after the other finds it.
std::optional<std::string> structuralFault(const NodeTable::Columns& columns, std::size_t nodesPerThread = 262'144);

}  // namespace node_model::detail
