/*
 * Turns frames into bytes and back for the helper's socket. A frame is a fixed header with a
 * marker, kind, lengths and request id, followed by selector, authorization and body. There are
 * two ways to decode: read pulls one whole frame from a blocking-style stream, while Decoder takes
 * pieces of any size through feed and hands out finished frames through next. Both use
 * parseHeader, and both drop the body of an oversized frame but still deliver the frame, so its
 * request id can be answered and the next frame is found.
 */
#include "helper-protocol/HelperFrame.h"

#include <algorithm>
#include <cstring>

#include "helper-protocol/HelperWire.h"
#include "support/Precondition.h"

namespace helper_protocol::HelperFrame {

namespace {
// There is no terminating null, so uses of it must go by sizeof and not treat it as a C string.
constexpr char magic[4] = {'P', 'H', 'F', '1'};

// Writes the lowest byte first whatever the machine's own order: 258 in two bytes becomes 02 01.
// Bits above the given width are lost, so callers check the range first.
void putLE(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
// Starts from the last, highest byte: for 02 01 the value goes 1, then 1 * 256 + 2 = 258. The
// bytes must be unsigned, or those above 127 would spread their sign into the result.
std::uint64_t getLE(const unsigned char* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}
// Keeps the end-of-stream flag, which lets a caller tell a closed peer from a malformed frame;
// those always carry false.
FrameError fromSocket(const platform::SocketError& error) {
    return FrameError{error.endOfStream, error.description()};
}
}  // namespace

// The limits for selector and body follow from their length fields of one and four bytes. A body
// above HelperWire::maximumSize is still encoded, but the reading side drops it and sets
// bodyTooLarge.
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

namespace {

struct Header {
    Frame frame;  ///< kind and request id
    std::size_t selectorLength = 0;
    std::size_t authorizationLength = 0;
    std::uint64_t bodyLength = 0;
};

// Needs headerSize readable bytes. Offsets: marker 0, kind 4, selector length 5, authorization
// length 6, body length 8, request id 12. They must match the order in which encode writes.
support::Result<Header, FrameError> parseHeader(const unsigned char* header) {
    if (std::memcmp(header, magic, sizeof magic) != 0)
        return support::unexpected(FrameError{false, "malformed frame: wrong marker"});
    Header parsed;
    switch (header[4]) {
        case 'Q':
            parsed.frame.kind = Kind::request;
            break;
        case 'R':
            parsed.frame.kind = Kind::reply;
            break;
        case 'U':
            parsed.frame.kind = Kind::unknownSelector;
            break;
        default:
            return support::unexpected(FrameError{false, "malformed frame: unknown kind"});
    }
    parsed.selectorLength = header[5];
    parsed.authorizationLength = static_cast<std::size_t>(getLE(header + 6, 2));
    parsed.bodyLength = getLE(header + 8, 4);
    parsed.frame.requestID = getLE(header + 12, 8);
    // Checked before anyone reserves room for it. The selector needs no check, as one byte cannot
    // exceed 255, and the body limit is left to the callers, who skip the excess rather than fail.
    if (parsed.authorizationLength > maximumAuthorizationSize)
        return support::unexpected(FrameError{false, "malformed frame: authorization too long"});
    return parsed;
}

}  // namespace

support::Result<Frame, FrameError> read(platform::UnixStream& stream) {
    unsigned char header[headerSize];
    if (auto got = stream.readExactly(header, sizeof header); !got) return support::unexpected(fromSocket(got.error()));
    auto parsed = parseHeader(header);
    if (!parsed) return support::unexpected(std::move(parsed).error());
    Frame frame = std::move(parsed->frame);
    const std::size_t selectorLength = parsed->selectorLength;
    const std::size_t authorizationLength = parsed->authorizationLength;
    const std::uint64_t bodyLength = parsed->bodyLength;
    frame.selector.resize(selectorLength);
    frame.authorization.resize(authorizationLength);
    if (auto got = stream.readExactly(frame.selector.data(), selectorLength); !got)
        return support::unexpected(fromSocket(got.error()));
    if (auto got = stream.readExactly(frame.authorization.data(), authorizationLength); !got)
        return support::unexpected(fromSocket(got.error()));
    // The body is read past, not stored, so the stream stands at the next header. The test must
    // come before the resize below, which would otherwise reserve up to 4 GiB on the peer's word.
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

// ---- the decoder ----

support::Result<void, FrameError> Decoder::feed(std::string_view bytes) {
    // Failure is final: after a bad header there is no telling where the next frame starts. Frames
    // completed earlier stay in ready_ and can still be taken.
    if (state_ == State::failed) return support::unexpected(FrameError{false, "malformed frame"});
    pending_.append(bytes);
    return advance();
}

// Gives frames in arrival order. One feed may complete several, so callers repeat this until it
// returns nothing.
std::optional<Frame> Decoder::next() {
    if (ready_.empty()) return std::nullopt;
    Frame frame = std::move(ready_.front());
    ready_.pop_front();
    return frame;
}

// Consumes as many complete steps as the pending bytes allow and keeps the rest for the next feed.
// The state survives between calls, so a frame may be split anywhere, even inside its header.
support::Result<void, FrameError> Decoder::advance() {
    std::size_t used = 0;
    for (;;) {
        const std::size_t left = pending_.size() - used;
        if (state_ == State::header) {
            if (left < headerSize) break;
            auto parsed = parseHeader(reinterpret_cast<const unsigned char*>(pending_.data() + used));
            if (!parsed) {
                state_ = State::failed;
                pending_.clear();
                return support::unexpected(std::move(parsed).error());
            }
            used += headerSize;
            frame_ = std::move(parsed->frame);
            // Nothing is allocated for the parts before their bytes have arrived.
            selectorLength_ = parsed->selectorLength;
            authorizationLength_ = parsed->authorizationLength;
            frame_.bodyTooLarge = parsed->bodyLength > HelperWire::maximumSize;
            skipLeft_ = frame_.bodyTooLarge ? parsed->bodyLength : 0;
            // For an oversized body this is 0, so the parts state waits only for selector and
            // authorization, and skipLeft_ alone tracks the body.
            bodyLength_ = frame_.bodyTooLarge ? 0 : static_cast<std::size_t>(parsed->bodyLength);
            state_ = State::parts;
            continue;
        }
        if (state_ == State::parts) {
            const std::size_t partsLength = selectorLength_ + authorizationLength_ + bodyLength_;
            // If all lengths are 0, this passes with no bytes left, so an empty frame is finished
            // without another feed.
            if (left < partsLength) break;
            std::string_view at(pending_.data() + used, partsLength);
            frame_.selector.assign(at.substr(0, selectorLength_));
            frame_.authorization.assign(at.substr(selectorLength_, authorizationLength_));
            frame_.body.assign(at.substr(selectorLength_ + authorizationLength_));
            used += partsLength;
            if (frame_.bodyTooLarge) {
                state_ = State::skipping;  // the frame is given once its body has gone by
                continue;
            }
            ready_.push_back(std::move(frame_));
            frame_ = Frame{};
            state_ = State::header;
            continue;
        }
        if (state_ == State::skipping) {
            // With 300000 bytes to skip and 4096 at hand, 4096 are dropped and 295904 remain for
            // later feeds. Bytes beyond the body are left for the next header.
            const std::uint64_t dropped = std::min<std::uint64_t>(skipLeft_, left);
            used += static_cast<std::size_t>(dropped);
            skipLeft_ -= dropped;
            if (skipLeft_ > 0) break;
            ready_.push_back(std::move(frame_));
            frame_ = Frame{};
            state_ = State::header;
            continue;
        }
        break;
    }
    // Erasing once at the end avoids moving the remainder for every frame, and keeps the view into
    // pending_ valid during the loop.
    pending_.erase(0, used);
    return {};
}

}  // namespace helper_protocol::HelperFrame
