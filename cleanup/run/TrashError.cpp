#include "cleanup/run/TrashError.h"

#include <cstring>

namespace cleanup {

std::string TrashError::description() const {
    char buffer[256];
    // The GNU strerror_r answers a pointer to the message, which may or may not be the buffer.
    const char* message = ::strerror_r(errorNumber, buffer, sizeof buffer);
    return call + " failed for " + path + ": " + message;
}

}  // namespace cleanup
