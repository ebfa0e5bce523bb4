/*
 * Asks an administrator authority for the administrator right and reduces the answer to yes or no.
 */
#include "helper/core/AdministratorCheck.h"

#include "helper-protocol/CallerChecks.h"
#include "helper-protocol/HelperIdentity.h"

namespace helper {

bool holdsAdministratorRight(platform::AdminAuthority& authority) {
    std::optional<platform::AuthorizationHandle> handle;
    if (authority.create(handle) != platform::AuthorizationStatusCode::success || !handle) return false;
    std::uint32_t flags = platform::AuthorizationFlags::extendRights;
    // Interaction is requested only if the shared caller rules allow it.
    if (helper_protocol::CallerChecks::allowsUserInteraction) flags |= platform::AuthorizationFlags::interactionAllowed;
    const auto status = authority.copyRights(*handle, helper_protocol::HelperIdentity::administratorRight, "", flags);
    // The status is already saved, so the handle is freed whether the right was granted or not.
    authority.free(*handle, platform::AuthorizationFlags::defaults);
    return status == platform::AuthorizationStatusCode::success;
}

}  // namespace helper
