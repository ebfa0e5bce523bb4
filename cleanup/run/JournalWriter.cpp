#include "cleanup/run/JournalWriter.h"

#include <unistd.h>

#include <cerrno>

#include "platform/trash/TrashCalls.h"

namespace cleanup {

ssize_t JournalFileCalls::write(int descriptor, const void* bytes, size_t count) {
    return ::write(descriptor, bytes, count);
}
int JournalFileCalls::fsync(int descriptor) {
    return ::fsync(descriptor);
}
int JournalFileCalls::fstat(int descriptor, struct stat* status) {
    return ::fstat(descriptor, status);
}
ssize_t JournalFileCalls::pread(int descriptor, void* bytes, size_t count, off_t offset) {
    return ::pread(descriptor, bytes, count, offset);
}

int JournalFileCalls::lock(int descriptor) {
    return platform::errorCode(platform::lockExclusiveNoWait(descriptor));
}

std::shared_ptr<JournalFileCalls> JournalFileCalls::system() {
    static const auto calls = std::make_shared<JournalFileCalls>();
    return calls;
}

JournalWriter::JournalWriter(std::string runID, int descriptor, std::shared_ptr<JournalFileCalls> calls)
    : runID_(std::move(runID)),
      descriptor_(descriptor),
      calls_(calls ? std::move(calls) : JournalFileCalls::system()) {}

JournalWriter::~JournalWriter() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

int JournalWriter::lockError() {
    return calls_->lock(descriptor_);
}

bool JournalWriter::needsLeadingNewline() {
    struct stat status {};
    if (calls_->fstat(descriptor_, &status) != 0) return false;
    if (status.st_size <= 0) return false;
    char last = 0;
    ssize_t got = calls_->pread(descriptor_, &last, 1, status.st_size - 1);
    return got == 1 && last != '\n';
}

support::Result<void, TrashError> JournalWriter::write(const JournalLine& line) {
    auto encoded = encodeJournalLine(line);
    if (!encoded) return support::unexpected(TrashError::systemCall("encode", runID_, EINVAL));
    std::string bytes;
    bytes.reserve(encoded->size() + 2);
    if (needsLeadingNewline()) bytes.push_back('\n');
    bytes += *encoded;
    bytes.push_back('\n');

    ssize_t written;
    do {
        written = calls_->write(descriptor_, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);  // nothing was written: try the same line again
    if (written != static_cast<ssize_t>(bytes.size())) {
        int error = written < 0 ? errno : EIO;  // a short write sets no errno of its own
        return support::unexpected(TrashError::systemCall("write", runID_, error));
    }
    if (calls_->fsync(descriptor_) != 0) {
        return support::unexpected(TrashError::systemCall("fsync", runID_, errno));
    }
    return {};
}

}  // namespace cleanup
