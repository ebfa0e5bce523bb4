#pragma once
// The snapshot writer behind the table of system calls it makes, so that tests can make one of
// them fail in ways a real file system rarely does.

#include <cstddef>
#include <optional>
#include <string>

#include "node-model/NodeTable.h"
#include "node-model/SnapshotFile.h"
#include "platform/WriteFile.h"

namespace node_model::detail {

using SnapshotSystem = platform::FileCalls;

/// SnapshotFile::write through the given calls.
support::Result<void, SnapshotFile::WriteError> writeSnapshot(const DiskScan& scan, const std::string& path,
                                                              const SnapshotSystem& system);

/// The first structural fault of a table read from a file ("column lengths", "root", "child counts",
/// "node kind", "names", "children", "parent order", "parent links"), or none when it is sound. The
/// nodes are checked in stretches of about `nodesPerThread` on up to 8 threads; the fault is the
/// one of the lowest node, as a check of one node after the other finds it.
std::optional<std::string> structuralFault(const NodeTable::Columns& columns, std::size_t nodesPerThread = 262'144);

}  // namespace node_model::detail
