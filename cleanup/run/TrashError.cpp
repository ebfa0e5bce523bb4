#include "cleanup/run/TrashError.h"

namespace cleanup {

std::string TrashError::description() const {
    return operation + " failed for " + path + ": " + platform::errnoText(code);
}

}  // namespace cleanup
