#pragma once
// This system's services behind the model's launch, scans and scan locations: the mounted volumes
// as scan locations, the watch on the mount table, and the standard environment's fill of them.

#include <functional>
#include <string>
#include <vector>

#include "app/core/ModelTypes.h"
#include "app/scan/ScanEnvironment.h"
#include "platform/volumes/MountedVolumes.h"

namespace app {

/// The volumes as `volume` locations (the flag: removable), sorted by name the way file browsers
/// sort names (digit runs by value); equal names keep their order.
std::vector<ScanLocation> volumeLocations(const std::vector<platform::MountedVolume>& volumes);
/// The mounted volumes of this system as locations. Blocking.
std::vector<ScanLocation> mountedVolumeLocations();
/// Watches the process's mount table on the main thread; the result stops the watch.
std::function<void()> watchProcessMountTable(std::function<void()> changed);

/// Fills the launch, scanning and location services of the environment with this system's own:
/// the bundled catalog, the change journal, the scanner, the mounted volumes and the mount-table
/// watch.
void fillScanServices(ScanEnvironment& scan);
/// Whether this program may read the home's privacy-protected folders (the settings' access probe).
FullDiskAccessStatus probeFullDiskAccess(const std::string& home);

}  // namespace app
