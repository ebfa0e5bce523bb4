// The helper's messages on arbitrary bodies: the first byte picks the selector and whether the
// body is its request (as the helper reads it) or its reply (as the client reads it).
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "fuzz/HelperMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto selector = static_cast<helper_protocol::Selector>((data[0] & 0x7F) % 7);
    const std::string_view body = pardle_fuzz::asText(data + 1, size - 1);
    if (data[0] & 0x80)
        pardle_fuzz::decodeReply(selector, body);
    else
        pardle_fuzz::decodeRequest(selector, body);
    return 0;
}
