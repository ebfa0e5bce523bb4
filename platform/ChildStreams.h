#pragma once
// The streams of a child program the parent runs for a result: the child writes its answer whole to
// its standard output or error, and the parent keeps the child's standard error in a scratch file,
// which outlasts a child that is ended before it finishes. The scratch file is anonymous memory
// (memfd_create), so it needs no writable temporary folder.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

/// Writes all of the bytes to this process's standard output; false when it stops taking them.
bool writeStandardOutput(std::string_view bytes);
/// Writes all of the bytes to this process's standard error; false when it stops taking them.
bool writeStandardError(std::string_view bytes);

/// An unnamed file in memory, gone once closed, for a child's output to go to.
class ScratchFile {
public:
    ScratchFile();
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    /// Whether the file could be made.
    bool valid() const noexcept { return descriptor_ >= 0; }
    /// Its descriptor, open for writing (for a child's stream; closed in other programs this one
    /// starts unless given to them as a stream); -1 when not valid.
    int descriptor() const noexcept { return descriptor_; }
    /// What it holds from its start, up to `limit` bytes.
    std::string read(std::size_t limit) const;

private:
    int descriptor_;
};

}  // namespace platform
