/*
 * Prints the failed condition and its place to stderr, then aborts; the flush comes first because
 * abort need not flush streams.
 */
#include "support/Precondition.h"

#include <cstdio>
#include <cstdlib>

namespace support {

void preconditionFailure(const char* expression, const char* file, int line, const char* message) {
    std::fprintf(stderr, "Precondition failed: %s%s%s (%s:%d)\n", expression, message ? ": " : "",
                 message ? message : "", file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace support
