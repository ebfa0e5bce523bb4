// The helper's frame reader on an arbitrary byte stream from a peer: every frame it reads, until
// the stream ends or falls out of step, and the message each frame's body carries.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/HelperMessages.h"
#include "helper-protocol/HelperFrame.h"

using namespace helper_protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    // The peer writes what the socket takes at once and closes its end.
    ::fcntl(pair[1], F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(pair[1], data + written, size - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(pair[1]);

    platform::UnixStream stream(pair[0]);
    const HelperInterface interface = makeHelperInterface();
    // The server's decoder, fed the same bytes in pieces, gives the same frames in the same order.
    HelperFrame::Decoder decoder;
    std::vector<HelperFrame::Frame> decoded;
    bool decoderFailed = false;
    for (std::size_t at = 0; at < written && !decoderFailed; at += 7) {
        decoderFailed = !decoder.feed(pardle_fuzz::asText(data + at, std::min<std::size_t>(7, written - at)));
        while (auto frame = decoder.next()) decoded.push_back(std::move(*frame));
    }
    std::size_t compared = 0;
    for (;;) {
        auto frame = HelperFrame::read(stream);
        if (!frame) break;
        if (compared >= decoded.size() || !(decoded[compared] == *frame)) std::abort();
        ++compared;
        if (frame->selector.size() > 255 || frame->authorization.size() > HelperFrame::maximumAuthorizationSize)
            std::abort();
        if (frame->bodyTooLarge) {
            if (!frame->body.empty()) std::abort();
            continue;
        }
        // Every frame the reader gives can be written again (the writer's own limits hold).
        (void)HelperFrame::encode(*frame);
        if (frame->kind == HelperFrame::Kind::request) {
            if (auto method = interface.find(frame->selector))
                pardle_fuzz::decodeRequest(method->selector, frame->body);
        } else if (frame->kind == HelperFrame::Kind::reply) {
            // A reply names no selector: the client reads it as the reply of the call it made.
            pardle_fuzz::decodeReply(static_cast<Selector>(frame->requestID % 7), frame->body);
        }
    }
    // Whatever the reader gave, the decoder gave too, and nothing more.
    if (compared != decoded.size()) std::abort();
    return 0;
}
