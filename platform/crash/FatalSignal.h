#pragma once
// Which of the fatal signals a crash report's signal number is, for describing the crash.

namespace platform {

enum class FatalSignal {
    segmentationFault,   ///< SIGSEGV
    busError,            ///< SIGBUS
    illegalInstruction,  ///< SIGILL
    arithmetic,          ///< SIGFPE
    abort,               ///< SIGABRT
    other,               ///< any other number
};

/// The fatal signal the number names.
FatalSignal fatalSignalOf(int signal) noexcept;

}  // namespace platform
