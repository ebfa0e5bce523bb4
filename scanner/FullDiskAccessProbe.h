#pragma once
// Whether this program may open the privacy-protected folders of a home, found out by trying a
// few of them where the system has an app-level privacy gate (platform/PrivacyGate.h); and the
// folders a scan skips without that access. Where there is no gate (Linux) access is granted: the
// folders a user cannot read are reported one by one by the scan.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/ScanOptions.h"

namespace scanner::FullDiskAccessProbe {

enum class Status { granted, denied, unknown };

/// The folders tried, relative to the home, in order.
inline constexpr std::array<std::string_view, 4> probePaths{"Library/Safari", "Library/Mail", "Library/Messages",
                                                            "Library/Cookies"};

/// Granted on a system without a privacy gate; else the answer of `probe`.
Status status(const std::string& home, const std::vector<std::string>& relativePaths);
/// `status` with `probePaths`.
Status status(const std::string& home);

/// The probe itself: the first path that opens answers granted, the first refused by permission
/// denied; else unknown.
Status probe(const std::string& home, const std::vector<std::string>& relativePaths);

/// The privacy-protected folders of a home.
PathSet protectedFolders(std::string_view home);

}  // namespace scanner::FullDiskAccessProbe
