#pragma once
// Whether this program may open the privacy-protected folders of a home, found out by trying a
// few of them; and the folders a scan skips without that access.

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

/// The first path that opens answers granted, the first refused by permission denied; else unknown.
Status status(const std::string& home, const std::vector<std::string>& relativePaths);
Status status(const std::string& home);

/// The privacy-protected folders of a home.
PathSet protectedFolders(std::string_view home);

}  // namespace scanner::FullDiskAccessProbe
