#include "helper-protocol/HelperFrame.h"

#include <cstring>

#include "helper-protocol/HelperWire.h"
#include "support/Precondition.h"

namespace helper_protocol::HelperFrame {

namespace {
constexpr char magic[4] = {'P', 'H', 'F', '1'};

void putLE(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
std::uint64_t getLE(const unsigned char* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}
FrameError fromSocket(const platform::SocketError& error) {
    return FrameError{error.endOfStream, error.description()};
}
}  // namespace

std::string encode(const Frame& frame) {
    PARDLE_PRECONDITION(frame.selector.size() <= 255);
    PARDLE_PRECONDITION(frame.authorization.size() <= maximumAuthorizationSize);
    PARDLE_PRECONDITION(frame.body.size() <= 0xFFFFFFFFu);
    std::string out(magic, sizeof magic);
    out.push_back(static_cast<char>(frame.kind));
    out.push_back(static_cast<char>(frame.selector.size()));
    putLE(out, frame.authorization.size(), 2);
    putLE(out, frame.body.size(), 4);
    putLE(out, frame.requestID, 8);
    out += frame.selector;
    out += frame.authorization;
    out += frame.body;
    return out;
}

support::Result<Frame, FrameError> read(platform::UnixStream& stream) {
    unsigned char header[headerSize];
    if (auto got = stream.readExactly(header, sizeof header); !got) return support::unexpected(fromSocket(got.error()));
    if (std::memcmp(header, magic, sizeof magic) != 0)
        return support::unexpected(FrameError{false, "malformed frame: wrong marker"});
    Frame frame;
    switch (header[4]) {
        case 'Q':
            frame.kind = Kind::request;
            break;
        case 'R':
            frame.kind = Kind::reply;
            break;
        case 'U':
            frame.kind = Kind::unknownSelector;
            break;
        default:
            return support::unexpected(FrameError{false, "malformed frame: unknown kind"});
    }
    const std::size_t selectorLength = header[5];
    const std::size_t authorizationLength = static_cast<std::size_t>(getLE(header + 6, 2));
    const std::uint64_t bodyLength = getLE(header + 8, 4);
    frame.requestID = getLE(header + 12, 8);
    if (authorizationLength > maximumAuthorizationSize)
        return support::unexpected(FrameError{false, "malformed frame: authorization too long"});
    frame.selector.resize(selectorLength);
    frame.authorization.resize(authorizationLength);
    if (auto got = stream.readExactly(frame.selector.data(), selectorLength); !got)
        return support::unexpected(fromSocket(got.error()));
    if (auto got = stream.readExactly(frame.authorization.data(), authorizationLength); !got)
        return support::unexpected(fromSocket(got.error()));
    if (bodyLength > HelperWire::maximumSize) {
        if (auto skipped = stream.skip(bodyLength); !skipped) return support::unexpected(fromSocket(skipped.error()));
        frame.bodyTooLarge = true;
        return frame;
    }
    frame.body.resize(static_cast<std::size_t>(bodyLength));
    if (auto got = stream.readExactly(frame.body.data(), frame.body.size()); !got)
        return support::unexpected(fromSocket(got.error()));
    return frame;
}

}  // namespace helper_protocol::HelperFrame
