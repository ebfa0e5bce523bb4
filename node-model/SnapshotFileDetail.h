#pragma once
// The snapshot writer behind the table of system calls it makes, so that tests can make one of
// them fail in ways a real file system rarely does.

#include <string>

#include "node-model/SnapshotFile.h"
#include "platform/WriteFile.h"

namespace node_model::detail {

using SnapshotSystem = platform::FileCalls;

/// SnapshotFile::write through the given calls.
support::Result<void, SnapshotFile::WriteError> writeSnapshot(const DiskScan& scan, const std::string& path,
                                                              const SnapshotSystem& system);

}  // namespace node_model::detail
