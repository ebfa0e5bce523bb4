/*
 * Joins the failed call, its path and the errno's message into one line.
 */
#include "cleanup/run/TrashError.h"

namespace cleanup {

std::string TrashError::description() const {
    return system.operation + " failed for " + system.path + ": " + platform::errnoText(system.code);
}

}  // namespace cleanup
