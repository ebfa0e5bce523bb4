#pragma once
// Decoding one message body as the type a selector carries, for both fuzz programs of the
// helper's socket: a message that decodes, written again, decodes to the same message.

#include <cstdlib>
#include <string_view>

#include "helper-protocol/HelperWire.h"

namespace pardle_fuzz {

template <class T>
void decodeAndRewrite(std::string_view body) {
    using namespace helper_protocol;
    auto decoded = HelperWire::decode<T>(body);
    if (!decoded) return;
    const std::string again = HelperWire::encode(*decoded);
    if (again.empty()) return;  // a text that is not UTF-8 is never written
    auto reread = HelperWire::decode<T>(again);
    if (!reread || !(*reread == *decoded)) std::abort();
}

template <class T>
void decodeReplyAndRewrite(std::string_view body) {
    using namespace helper_protocol;
    auto decoded = HelperWire::decode<HelperReply<T>>(body);
    if (!decoded) return;
    const std::string again = HelperWire::encode(*decoded);
    if (again.empty()) return;
    auto reread = HelperWire::decode<HelperReply<T>>(again);
    if (!reread || !(reread->value == decoded->value)) std::abort();
}

/// The request body of a selector, as the helper reads it, and the reply body, as the client reads it.
inline void decodeRequest(helper_protocol::Selector selector, std::string_view body) {
    using namespace helper_protocol;
    switch (selector) {
        case Selector::hello:
        case Selector::eraseItemsInTrash:
            break;
        case Selector::moveToTrash:
            decodeAndRewrite<MoveRequest>(body);
            break;
        case Selector::moveForUninstall:
            decodeAndRewrite<UninstallMoveRequest>(body);
            break;
        case Selector::putBack:
            decodeAndRewrite<PutBackRequest>(body);
            break;
        case Selector::deleteLocalSnapshots:
            decodeAndRewrite<SnapshotDeletionRequest>(body);
            break;
        case Selector::thinLocalSnapshots:
            decodeAndRewrite<ThinningRequest>(body);
            break;
    }
}

inline void decodeReply(helper_protocol::Selector selector, std::string_view body) {
    using namespace helper_protocol;
    switch (selector) {
        case Selector::hello:
            decodeReplyAndRewrite<HelperHello>(body);
            break;
        case Selector::moveToTrash:
        case Selector::moveForUninstall:
            decodeReplyAndRewrite<MoveResult>(body);
            break;
        case Selector::putBack:
            decodeReplyAndRewrite<PutBackOutcome>(body);
            break;
        case Selector::eraseItemsInTrash:
            decodeReplyAndRewrite<EraseResult>(body);
            break;
        case Selector::deleteLocalSnapshots:
            decodeReplyAndRewrite<SnapshotDeletionResult>(body);
            break;
        case Selector::thinLocalSnapshots:
            decodeReplyAndRewrite<ThinningResult>(body);
            break;
    }
}

}  // namespace pardle_fuzz
