/*
 * A reader thread drains one pipe into a bounded string, and a byte on a second pipe wakes it to
 * stop. The string needs no lock because only the reader touches it until the join, after which
 * finish() copies it. The thread starts last, so a failed pipe2 leaves nothing to join.
 */
#include "platform/ProcessOutputTail.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

ProcessOutputTail::ProcessOutputTail(std::size_t limit) : limit_(limit) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error_ = SystemError::fromErrno("pipe2");
        return;
    }
    readEnd_.reset(ends[0]);
    writeEnd_.reset(ends[1]);
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error_ = SystemError::fromErrno("pipe2");
        return;
    }
    stopRead_.reset(ends[0]);
    stopWrite_.reset(ends[1]);
    thread_ = std::thread([this] { loop(); });
}

ProcessOutputTail::~ProcessOutputTail() {
    stop();
}

std::string ProcessOutputTail::finish() {
    writeEnd_.reset();
    stop();
    return tail_;
}

void ProcessOutputTail::stop() {
    // Lets the destructor run this again after finish().
    if (!thread_.joinable()) return;
    char byte = 1;
    (void)::write(stopWrite_.get(), &byte, 1);
    thread_.join();
}

void ProcessOutputTail::keep(const char* bytes, std::size_t count) {
    tail_.append(bytes, count);
    // Trimming only past twice the limit makes moving bytes rarer: with a limit of 4096, the tail
    // passes 8192 before it is cut to 4096.
    if (tail_.size() > 2 * limit_) tail_.erase(0, tail_.size() - limit_);
}

void ProcessOutputTail::loop() {
    char buffer[16384];
    bool stopping = false;
    for (;;) {
        pollfd waits[2] = {{readEnd_.get(), POLLIN, 0}, {stopRead_.get(), POLLIN, 0}};
        // Once asked to stop, only what is already in the pipe is read.
        const int ready = ::poll(waits, stopping ? 1 : 2, stopping ? 0 : -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        if (!stopping && (waits[1].revents & POLLIN) != 0) stopping = true;
        // With only the stop byte in, the next poll does not wait and ends the loop if the pipe is
        // empty.
        if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t got = ::read(readEnd_.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        keep(buffer, static_cast<std::size_t>(got));
    }
    if (tail_.size() > limit_) tail_.erase(0, tail_.size() - limit_);
}

}  // namespace platform
