/*
 * A table of signal numbers checks that fatalSignalOf gives five fatal signals their own values,
 * and that SIGTERM, 0 and -1 come out as other.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "platform/crash/FatalSignal.h"

namespace platform {
namespace {

TEST(FatalSignal, OfASignalNumber) {
    struct Case {
        int signal;
        FatalSignal fatal;
    } cases[] = {
        {SIGSEGV, FatalSignal::segmentationFault},
        {SIGBUS, FatalSignal::busError},
        {SIGILL, FatalSignal::illegalInstruction},
        {SIGFPE, FatalSignal::arithmetic},
        {SIGABRT, FatalSignal::abort},
        {SIGTERM, FatalSignal::other},
        {0, FatalSignal::other},
        {-1, FatalSignal::other},
    };
    // The number is streamed so that a failure tells which row broke.
    for (const auto& c : cases) EXPECT_EQ(fatalSignalOf(c.signal), c.fatal) << c.signal;
}

}  // namespace
}  // namespace platform
