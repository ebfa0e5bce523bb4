/*
 * Lets one thread sleep on several descriptors and another thread end that sleep. A wake puts a
 * byte in a pipe whose read end the caller lists among the polled descriptors. The waiter drains
 * the pipe afterwards, or the next wait would return at once.
 */
#include "platform/services/InputWait.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

WakeSignal::WakeSignal() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        reader_.reset(ends[0]);
        writer_.reset(ends[1]);
    }
}

void WakeSignal::wake() const noexcept {
    const char byte = 1;
    // A full pipe makes this write fail, which loses nothing: the read end is then readable
    // already.
    [[maybe_unused]] const auto written = ::write(writer_.get(), &byte, 1);
}

void WakeSignal::drain() const noexcept {
    char drained[64];
    // Several wakes collapse into one here; the non-blocking read ends the loop with -1 once the
    // pipe is empty.
    while (::read(reader_.get(), drained, sizeof drained) > 0) {
    }
}

support::Result<std::vector<bool>, SystemError> waitForInput(std::span<const int> descriptors,
                                                             std::optional<std::chrono::milliseconds> timeout) {
    std::vector<pollfd> polled;
    polled.reserve(descriptors.size());
    for (int descriptor : descriptors) polled.push_back(pollfd{descriptor, POLLIN, 0});
    const int milliseconds = timeout ? static_cast<int>(timeout->count()) : -1;
    int ready;
    do {
        ready = ::poll(polled.data(), polled.size(), milliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return support::unexpected(SystemError::fromErrno("poll"));
    std::vector<bool> answer(polled.size());
    // POLLHUP, POLLERR and POLLNVAL arrive unasked and count as ready too; after a time-out every
    // answer is false.
    for (std::size_t i = 0; i < polled.size(); ++i) answer[i] = polled[i].revents != 0;
    return answer;
}

}  // namespace platform
