/*
 * Holds the table of the helper's methods and answers lookups in it, by Selector through an array
 * index and by selector text through a search.
 */
#include "helper-protocol/HelperWire.h"

namespace helper_protocol {

namespace {
// Row order must follow enum Selector, since method() uses the enumerator as index: putBack is 3
// and picks the fourth row.
constexpr HelperInterface theInterface{
    "QZPrivilegedHelper",
    {{
        {Selector::hello, "helloWithReply:", false, false},
        {Selector::moveToTrash, "moveToTrash:authorization:reply:", true, true},
        {Selector::moveForUninstall, "moveForUninstall:authorization:reply:", true, true},
        {Selector::putBack, "putBack:authorization:reply:", true, true},
        {Selector::eraseItemsInTrash, "eraseItemsInTrashWithAuthorization:reply:", false, true},
        {Selector::deleteLocalSnapshots, "deleteLocalSnapshots:authorization:reply:", true, true},
        {Selector::thinLocalSnapshots, "thinLocalSnapshots:authorization:reply:", true, true},
    }},
};
}  // namespace

// The whole text must match, colons included. The result is a copy, but its name still views the
// table's string literal.
std::optional<HelperMethod> HelperInterface::find(std::string_view selectorName) const {
    for (const auto& method : methods)
        if (method.name == selectorName) return method;
    return std::nullopt;
}

HelperInterface makeHelperInterface() {
    return theInterface;
}

std::string_view selectorName(Selector selector) {
    return theInterface.method(selector).name;
}

HelperFailure HelperWire::tooLarge() {
    return HelperFailure{CleanupProblem::failed, false, std::string("invalid request: too large")};
}

}  // namespace helper_protocol
