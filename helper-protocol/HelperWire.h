#pragma once
// The one place where the helper's messages become bytes and are read back: JSON with sorted keys
// and plain "/", a size limit tested before any parsing, and one failure shape for anything that
// cannot be read. Also the helper's interface: its seven selectors, what each carries, in order.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "helper-protocol/HelperMessages.h"
#include "support/Json.h"
#include "support/Result.h"

namespace helper_protocol {

enum class Selector {
    hello,
    moveToTrash,
    moveForUninstall,
    putBack,
    eraseItemsInTrash,
    deleteLocalSnapshots,
    thinLocalSnapshots,
};

/// One method of the helper's interface.
struct HelperMethod {
    Selector selector;
    std::string_view name;    ///< "moveToTrash:authorization:reply:", ...
    bool takesBody;           ///< a request message before the authorization
    bool takesAuthorization;  ///< the 32-byte external form of the caller's authorization
};

/// The interface "QZPrivilegedHelper": its seven methods in order. Every method answers one
/// encoded HelperReply.
struct HelperInterface {
    std::string_view name;
    std::array<HelperMethod, 7> methods;
    const HelperMethod& method(Selector selector) const { return methods[static_cast<std::size_t>(selector)]; }
    /// The method of a selector name; none for a name the interface does not have.
    std::optional<HelperMethod> find(std::string_view selectorName) const;
};

HelperInterface makeHelperInterface();
std::string_view selectorName(Selector selector);

namespace HelperWire {

/// The largest data decode() reads.
inline constexpr std::size_t maximumSize = 262144;
/// Length of the authorization data.
inline constexpr std::size_t authorizationSize = 32;

/// The failure of data over maximumSize: {failed, false, "invalid request: too large"}.
HelperFailure tooLarge();

/// Compact JSON with keys in byte order and "/" unescaped. Never fails: a value that cannot be
/// written (a string that is not valid UTF-8 included: it is never silently altered) gives empty data.
template <class T>
std::string encode(const T& value) {
    try {
        return support::json::toJson(value).dump(-1, ' ', false, support::json::Json::error_handler_t::strict);
    } catch (const std::exception&) {
        return std::string();
    }
}

/// The message, or HelperFailure: "too large" over maximumSize (the content is not looked at),
/// else invalidRequest with the decoder's description.
template <class T>
support::Result<T, HelperFailure> decode(std::string_view data) {
    if (data.size() > maximumSize) return support::unexpected(tooLarge());
    auto decoded = support::json::decode<T>(data);
    if (!decoded) return support::unexpected(HelperFailure::invalidRequest(decoded.error().message));
    return std::move(decoded).value();
}

/// The encoded HelperReply of a success value or a failure.
template <class T>
std::string encodeReply(const support::Result<T, HelperFailure>& result) {
    if (result) return encode(HelperReply<T>::success(*result));
    return encode(HelperReply<T>::failure(result.error()));
}

}  // namespace HelperWire
}  // namespace helper_protocol
