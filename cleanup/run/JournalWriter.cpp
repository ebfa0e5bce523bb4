/*
 * Appends journal lines to an open descriptor and flushes each one before reporting success. A
 * line is encoded, joined to its line feeds, handed over in one write and synced; the first stage
 * to fail ends the call with a TrashError that names the stage and the run. File access goes
 * through a shared JournalFileCalls object, whose own methods pass straight on to the platform
 * functions.
 */
#include "cleanup/run/JournalWriter.h"

#include <cerrno>

#include "platform/fsops/FileOps.h"
#include "platform/trash/TrashCalls.h"

namespace cleanup {

JournalFileCalls::Result<std::size_t> JournalFileCalls::write(int descriptor, std::string_view bytes) {
    return platform::writeOnce(descriptor, bytes);
}
JournalFileCalls::Result<void> JournalFileCalls::fsync(int descriptor) {
    return platform::syncToDisk(descriptor);
}
JournalFileCalls::Result<std::optional<char>> JournalFileCalls::lastByte(int descriptor) {
    return platform::lastByteOf(descriptor);
}
JournalFileCalls::Result<void> JournalFileCalls::lock(int descriptor) {
    return platform::lockExclusiveNoWait(descriptor);
}

// The object is made once, on the first call, even when several threads arrive together; it has no
// fields, so sharing it between writers is harmless.
std::shared_ptr<JournalFileCalls> JournalFileCalls::system() {
    static const auto calls = std::make_shared<JournalFileCalls>();
    return calls;
}

JournalWriter::JournalWriter(std::string runID, platform::UniqueFd descriptor, std::shared_ptr<JournalFileCalls> calls)
    : runID_(std::move(runID)),
      descriptor_(std::move(descriptor)),
      calls_(calls ? std::move(calls) : JournalFileCalls::system()) {}

support::Result<void, platform::SystemError> JournalWriter::tryLock() {
    return calls_->lock(descriptor_.get());
}

bool JournalWriter::needsLeadingNewline() {
    // A last byte that cannot be read is taken for a line feed.
    const auto last = calls_->lastByte(descriptor_.get());
    return last && *last && **last != '\n';
}

support::Result<void, TrashError> JournalWriter::write(const JournalLine& line) {
    auto encoded = encodeJournalLine(line);
    if (!encoded) return support::unexpected(TrashError::of({"encode", runID_, EINVAL}));
    std::string bytes;
    // Room for a line feed at either end: a 40-byte line becomes 41 bytes, or 42 after a torn one.
    bytes.reserve(encoded->size() + 2);
    if (needsLeadingNewline()) bytes.push_back('\n');
    bytes += *encoded;
    bytes.push_back('\n');

    auto written = calls_->write(descriptor_.get(), bytes);
    while (!written && written.error().code == EINTR)  // nothing was written: try the same line again
        written = calls_->write(descriptor_.get(), bytes);
    if (!written) return support::unexpected(TrashError::of("write", runID_, written.error()));
    // The remainder is not sent in a second write; a piece left without a line feed is closed off
    // by the next call's leading one.
    if (*written != bytes.size())  // a short write has no errno of its own
        return support::unexpected(TrashError::of({"write", runID_, EIO}));
    // After this failure the bytes may still be in the file, so an error does not prove that the
    // line is absent.
    if (auto synced = calls_->fsync(descriptor_.get()); !synced)
        return support::unexpected(TrashError::of("fsync", runID_, synced.error()));
    return {};
}

}  // namespace cleanup
