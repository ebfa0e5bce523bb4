#pragma once
// A plain-text account of a space report and its breakdown, for the command-line programs.

#include <string>

#include "space-accounting/SpaceBreakdown.h"
#include "space-accounting/SpaceReport.h"

namespace space_accounting {

/// Several lines, each ending in "\n": the volume, its capacities, the container and snapshots,
/// then every part of the breakdown with its volumes, the purgeable space and the scan's coverage.
std::string spaceSummary(const SpaceReport& report, const SpaceBreakdown& breakdown);

}  // namespace space_accounting
