#pragma once
// The type of file-system object that the type bits (S_IFMT) of a mode name, as ObjectStamp::type
// holds them.

#include <sys/types.h>

#include <optional>

namespace platform {

enum class FileType { regular, directory, symlink, fifo, socket, characterDevice, blockDevice };

/// The type the S_IFMT bits of `mode` name (other bits are ignored); none for bits that name no type.
std::optional<FileType> fileTypeOfMode(mode_t mode) noexcept;

}  // namespace platform
