#pragma once
// Programming errors that must stop the program: an identifier outside a table, a second
// append to one folder, a value that the caller promised to keep in range. They are logged
// with their place and the program aborts; they are never reported as runtime errors.

namespace support {
[[noreturn]] void preconditionFailure(const char* expression, const char* file, int line,
                                      const char* message = nullptr);
}

#define PARDLE_PRECONDITION(cond)                                      \
    do {                                                               \
        if (!(cond)) [[unlikely]]                                      \
            ::support::preconditionFailure(#cond, __FILE__, __LINE__); \
    } while (false)

#define PARDLE_PRECONDITION_MSG(cond, message)                                    \
    do {                                                                          \
        if (!(cond)) [[unlikely]]                                                 \
            ::support::preconditionFailure(#cond, __FILE__, __LINE__, (message)); \
    } while (false)
