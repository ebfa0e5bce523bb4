#pragma once
// The system's app-level privacy gate in front of a user's own folders: a gate that refuses a
// program a folder whatever its file permissions say, until the user lets the program in. Where a
// system has one, whether this program is let in is found out by trying folders that the gate
// guards.
//
// Linux has no such gate: what a program may read is decided by file permissions alone, and a
// scan reports each folder it could not read. On this system the gate does not exist.

#include <string>

namespace platform {

/// Whether this system has an app-level privacy gate.
bool hasPrivacyGate();

/// What opening a folder showed about the gate: it opened; it was refused by permission (EPERM or
/// EACCES); or nothing (missing, not a folder, any other error).
enum class FolderProbe { opened, refused, inconclusive };

/// Opens the folder read-only (symbolic links followed) and closes it again.
FolderProbe probeFolder(const std::string& path);

}  // namespace platform
