/*
 * Looks only at three environment variables; one set to an empty string counts as unset.
 */
#include "platform/qt/Display.h"

#include <cstdlib>

namespace platform {

bool displayMissing() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return !set("QT_QPA_PLATFORM") && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

}  // namespace platform
