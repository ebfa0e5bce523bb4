#pragma once
// Pictures of the local snapshots page over fixture reports of a Mac, in light and dark: the
// listing, the failure, the empty state, a table of mixed makers with seconds, each helper notice,
// both confirmations, the outcome and a running deletion.

#include <filesystem>

namespace app_bench {

bool writeSnapshotsScreenshots(const std::filesystem::path& out);

}  // namespace app_bench
