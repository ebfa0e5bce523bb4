#pragma once
// The last bytes a child process writes, kept however much it writes: a pipe whose write end goes
// to the launcher (`OutputTarget::toDescriptor(tail.writeEnd())`) and whose read end a thread of
// its own drains, keeping only the tail. Unlike a capture, what was written survives a run that a
// time-out or a stop ended.
//
//     platform::ProcessOutputTail output(4096);
//     if (!output.valid()) ...  // output.error()
//     request.standardOutput = platform::OutputTarget::toDescriptor(output.writeEnd());
//     ... run ...
//     std::string tail = output.finish();

#include <cstddef>
#include <optional>
#include <string>
#include <thread>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

namespace platform {

class ProcessOutputTail {
public:
    /// Keeps at most `limit` bytes.
    explicit ProcessOutputTail(std::size_t limit);
    ~ProcessOutputTail();
    ProcessOutputTail(const ProcessOutputTail&) = delete;
    ProcessOutputTail& operator=(const ProcessOutputTail&) = delete;

    /// Whether the pipe and its reader are ready; otherwise error() says why ("pipe2").
    bool valid() const { return thread_.joinable(); }
    const std::optional<SystemError>& error() const { return error_; }
    /// The pipe's write end, for the child (this object keeps owning it).
    int writeEnd() const { return writeEnd_.get(); }

    /// Closes the write end and stops reading once what is in the pipe now has been read (a
    /// process that escaped the child's group and still holds the pipe cannot hold this up);
    /// answers the last `limit` bytes.
    std::string finish();

private:
    void stop();
    void keep(const char* bytes, std::size_t count);
    void loop();

    std::size_t limit_;
    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    UniqueFd stopRead_;
    UniqueFd stopWrite_;
    std::optional<SystemError> error_;
    std::string tail_;
    std::thread thread_;
};

}  // namespace platform
