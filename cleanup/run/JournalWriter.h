#pragma once
// The one way a journal line reaches the disk: each line is one write on a descriptor opened for
// appending, followed by fsync; the line counts as written only when both succeed. A line after a
// torn one starts with a line feed, so a torn piece stays on a line of its own.

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>

#include "cleanup/run/TrashError.h"
#include "cleanup/values/JournalLine.h"
#include "support/Result.h"

namespace cleanup {

/// The file calls the writer makes, so tests can make the Nth write fail, write short or fail
/// fsync. Each answers like the system call (−1 with errno set on failure).
class JournalFileCalls {
public:
    virtual ~JournalFileCalls() = default;
    virtual ssize_t write(int descriptor, const void* bytes, size_t count);
    virtual int fsync(int descriptor);
    virtual int fstat(int descriptor, struct stat* status);
    virtual ssize_t pread(int descriptor, void* bytes, size_t count, off_t offset);
    /// An exclusive, non-blocking whole-file lock: 0, or the errno.
    virtual int lock(int descriptor);

    /// The real calls.
    static std::shared_ptr<JournalFileCalls> system();
};

class JournalWriter {
public:
    /// Takes ownership of the descriptor (opened read-write and append-only by the journal store).
    JournalWriter(std::string runID, int descriptor,
                  std::shared_ptr<JournalFileCalls> calls = JournalFileCalls::system());
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    const std::string& runID() const noexcept { return runID_; }
    int descriptor() const noexcept { return descriptor_; }

    /// One attempt at an exclusive, non-blocking whole-file lock; true when granted. The lock lasts
    /// until the writer is destroyed.
    bool lock() { return lockError() == 0; }
    /// The same attempt: 0 when granted, else the errno.
    int lockError();

    /// Appends the line and flushes it. Fails with ("write", runID, errno) when the write fails or
    /// is short, and with ("fsync", runID, errno) when the flush fails; a write interrupted before
    /// any byte was written is tried again.
    support::Result<void, TrashError> write(const JournalLine& line);

    /// The file is not empty and its last byte is not a line feed.
    bool needsLeadingNewline();

private:
    std::string runID_;
    int descriptor_;
    std::shared_ptr<JournalFileCalls> calls_;
};

}  // namespace cleanup
