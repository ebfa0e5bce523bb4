/*
 * Translates a raw signal number into the enum by comparing it with the platform's own macros; a
 * number without a case, 0 included, becomes `other`, so none is rejected.
 */
#include "platform/crash/FatalSignal.h"

#include <signal.h>

namespace platform {

FatalSignal fatalSignalOf(int signal) noexcept {
    switch (signal) {
        case SIGSEGV:
            return FatalSignal::segmentationFault;
        case SIGBUS:
            return FatalSignal::busError;
        case SIGILL:
            return FatalSignal::illegalInstruction;
        case SIGFPE:
            return FatalSignal::arithmetic;
        case SIGABRT:
            return FatalSignal::abort;
        default:
            return FatalSignal::other;
    }
}

}  // namespace platform
