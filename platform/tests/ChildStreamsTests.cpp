// The scratch file a child's standard error goes to: made and read without any writable temporary
// folder (here /tmp read-only and TMPDIR pointing nowhere, in a mount namespace of its own).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/ChildStreams.h"
#include "platform/ProcessLauncher.h"
#include "support/testing/InMountNamespace.h"

namespace {

/// A child's standard error through a scratch file: what it holds afterwards, or a reason it failed.
std::string childErrors() {
    platform::ScratchFile errors;
    if (!errors.valid()) return "no scratch file";
    platform::ProcessRequest request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", "printf 'It stopped: %s' \"$0\" >&2", "no room"};
    request.standardError = platform::OutputTarget::toDescriptor(errors.descriptor());
    const auto result = platform::ProcessLauncher::run(request);
    if (!result || !result->termination.succeeded()) return "the child did not run";
    return errors.read(1 << 20);
}

TEST(ScratchFile, HoldsAChildsStandardErrorWithoutAWritableTemporaryFolder) {
    EXPECT_EQ(childErrors(), "It stopped: no room") << "with the machine's folders";

    const int code = support::testing::exitCodeInMountNamespace([] {
        if (::mount("tmpfs", "/tmp", "tmpfs", MS_RDONLY, nullptr) != 0) return 2;
        if (std::ofstream("/tmp/probe")) return 3;  // /tmp took writes after all
        ::setenv("TMPDIR", "/nonexistent", 1);
        return childErrors() == "It stopped: no room" ? 0 : 1;
    });
    if (code == support::testing::noMountNamespace) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(code, 0) << "1: the scratch file failed without a writable /tmp";
}

TEST(ScratchFile, ReadsUpToItsLimit) {
    platform::ScratchFile file;
    ASSERT_TRUE(file.valid());
    const std::string text(200'000, 'x');
    ASSERT_EQ(::write(file.descriptor(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(file.read(150'000), text.substr(0, 150'000));
    EXPECT_EQ(file.read(1 << 20), text) << "read again from its start";
}

}  // namespace
