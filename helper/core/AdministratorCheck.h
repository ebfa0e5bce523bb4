#pragma once
// Whether a peer process holds the administrator action now, asked of the authority without
// interaction (the authority checks that very process: polkit with its pid and start time, and
// the user the socket recorded when it connected).

#include <memory>
#include <string>

#include "platform/services/AdminAuthority.h"

namespace helper {

bool holdsAdministratorRight(platform::AdminAuthority& authority);

}  // namespace helper
