#pragma once
// The one way a journal line reaches the disk: each line is one write on a descriptor opened for
// appending, followed by fsync; the line counts as written only when both succeed. A line after a
// torn one starts with a line feed, so a torn piece stays on a line of its own.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cleanup/run/TrashError.h"
#include "cleanup/values/JournalLine.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "support/Result.h"

namespace cleanup {

/// The file calls the writer makes, so tests can make the Nth write fail, write short or fail
/// fsync.
class JournalFileCalls {
public:
    template <class T>
    using Result = support::Result<T, platform::SystemError>;

    virtual ~JournalFileCalls() = default;
    /// One write of the bytes: the count written (fewer when cut short).
    virtual Result<std::size_t> write(int descriptor, std::string_view bytes);
    virtual Result<void> fsync(int descriptor);
    /// The file's last byte; none when it is empty.
    virtual Result<std::optional<char>> lastByte(int descriptor);
    /// An exclusive, non-blocking whole-file lock.
    virtual Result<void> lock(int descriptor);

    /// The real calls.
    static std::shared_ptr<JournalFileCalls> system();
};

class JournalWriter {
public:
    /// Takes ownership of the descriptor (opened read-write and append-only by the journal store).
    JournalWriter(std::string runID, platform::UniqueFd descriptor,
                  std::shared_ptr<JournalFileCalls> calls = JournalFileCalls::system());
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    const std::string& runID() const noexcept { return runID_; }
    int descriptor() const noexcept { return descriptor_.get(); }

    /// One attempt at an exclusive, non-blocking whole-file lock; true when granted. The lock lasts
    /// until the writer is destroyed.
    bool lock() { return tryLock().has_value(); }
    /// The same attempt, with the system's refusal.
    support::Result<void, platform::SystemError> tryLock();

    /// Appends the line and flushes it. Fails with ("write", runID, errno) when the write fails or
    /// is short (EIO), and with ("fsync", runID, errno) when the flush fails; a write interrupted
    /// before any byte was written is tried again.
    support::Result<void, TrashError> write(const JournalLine& line);

    /// The file is not empty and its last byte is not a line feed.
    bool needsLeadingNewline();

private:
    std::string runID_;
    platform::UniqueFd descriptor_;
    std::shared_ptr<JournalFileCalls> calls_;
};

}  // namespace cleanup
