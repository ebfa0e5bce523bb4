#include "helper-protocol/HelperMessages.h"

namespace helper_protocol {

HelperFailure HelperFailure::notAuthorizedFailure() {
    return HelperFailure{CleanupProblem::needsAdministrator, true, std::string("not authorized")};
}
HelperFailure HelperFailure::invalidRequest(std::string_view text) {
    return HelperFailure{CleanupProblem::failed, false, "invalid request: " + std::string(text)};
}

}  // namespace helper_protocol
