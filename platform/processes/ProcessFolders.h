#pragma once
// The kernel's folders of the running processes (/proc/<pid>), read with the few calls a sample of
// every process needs: the folder is opened once and each process's small files are read relative
// to it (one open, one read and one close each), or kept open and read again from their start (one
// call each), so that reading 600 processes costs a few milliseconds. Tests point it at a fixture
// tree under another root.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "support/Result.h"

namespace platform {

class ProcessFolders {
public:
    /// Opens <root>/proc ("/" or "" is this machine).
    static support::Result<ProcessFolders, SystemError> open(std::string_view root = "/");

    /// The ids of the processes (the numeric entries; threads are not listed), in ascending order.
    support::Result<std::vector<std::int32_t>, SystemError> processIds() const;
    /// Reads the process's file `name` ("stat", "statm", "cmdline") into `buffer`, as much as fits;
    /// what was read. A process that ended in between gives a missing-file error.
    support::Result<std::string_view, SystemError> read(std::int32_t pid, std::string_view name,
                                                        std::span<char> buffer) const;
    /// The target of the process's link `name` ("exe").
    support::Result<std::string, SystemError> link(std::int32_t pid, std::string_view name) const;
    /// The process's file `name`, open to be read again and again with `readAgain`: the kernel
    /// writes it afresh at each read, without the cost of finding it by its path. The descriptor
    /// stays the process's: once it has ended, reading it fails (also when its id is taken again).
    support::Result<UniqueFd, SystemError> openFile(std::int32_t pid, std::string_view name) const;
    /// What an open process file says now, read from its start into `buffer`, as much as fits.
    static support::Result<std::string_view, SystemError> readAgain(int descriptor, std::span<char> buffer);

private:
    explicit ProcessFolders(UniqueFd folder, std::string path) : folder_(std::move(folder)), path_(std::move(path)) {}
    UniqueFd folder_;
    std::string path_;
};

/// The kernel's clock ticks per second, in which process times are counted (100 on Linux).
std::int64_t processClockTicksPerSecond() noexcept;
/// The size of a memory page in bytes.
std::uint64_t memoryPageSize() noexcept;
/// How many files this program may have open at once (its soft limit).
std::size_t openFileLimit() noexcept;

}  // namespace platform
