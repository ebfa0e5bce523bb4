#pragma once
// Tests that talk over a session bus of their own: the program runs itself again under
// dbus-run-session once, so that what it serves and calls never meets the user's session.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace support::testing {

/// Set in the program's environment once it runs under its private bus.
inline constexpr const char* privateSessionBusVariable = "PARDLE_TEST_PRIVATE_BUS";

/// Runs the program again under "dbus-run-session --" with the same arguments, unless it already
/// runs there. None when the program is under its private bus now (go on); otherwise the status to
/// end with, since the program could not be run again (a successful run again never returns).
inline std::optional<int> runAgainOnPrivateSessionBus(int argc, char** argv) {
    if (std::getenv(privateSessionBusVariable)) return std::nullopt;
    ::setenv(privateSessionBusVariable, "1", 1);
    std::vector<char*> arguments = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
    for (int i = 0; i < argc; ++i) arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::execvp("dbus-run-session", arguments.data());
    std::perror("dbus-run-session");
    return 1;
}

/// A test program's main: once under a private session bus of its own, then the tests, offscreen,
/// inside an `Application` (QCoreApplication, QGuiApplication, ...) made from the arguments.
template <class Application>
int runTestsOnPrivateSessionBus(int argc, char** argv) {
    if (auto status = runAgainOnPrivateSessionBus(argc, argv)) return *status;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace support::testing
