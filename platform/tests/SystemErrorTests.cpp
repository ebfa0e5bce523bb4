/*
 * Fixes how SystemError sorts errno values into missing, permission denied and already existing,
 * and how it words a failure. The texts are compared exactly, so a change of wording fails here.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/SystemError.h"

namespace {

using platform::SystemError;

TEST(SystemError, TellsWhatKindOfFailureAnErrnoIs) {
    struct Case {
        int code;
        bool missing;
        bool permissionDenied;
        bool exists;
    };
    // No code belongs to two kinds, and ELOOP, EISDIR, EIO and 0 belong to none. ENOTDIR counts as
    // missing, since nothing can exist below a path that is not a folder.
    const Case cases[] = {
        {ENOENT, true, false, false},  {ENOTDIR, true, false, false}, {EPERM, false, true, false},
        {EACCES, false, true, false},  {EEXIST, false, false, true},  {ELOOP, false, false, false},
        {EISDIR, false, false, false}, {EIO, false, false, false},    {0, false, false, false},
    };
    for (const Case& c : cases) {
        const SystemError error{"open", "/x", c.code};
        EXPECT_EQ(error.isMissing(), c.missing) << c.code;
        EXPECT_EQ(error.isPermissionDenied(), c.permissionDenied) << c.code;
        EXPECT_EQ(error.alreadyExists(), c.exists) << c.code;
    }
}

TEST(SystemError, DescribesTheCallThePathAndTheReason) {
    EXPECT_EQ((SystemError{"open", "/x", EACCES}).description(), "open /x failed: Permission denied.");
    // An empty path drops out together with its space.
    EXPECT_EQ((SystemError{"connect", "", ENOENT}).description(), "connect failed: No such file or directory.");
    EXPECT_EQ((SystemError{"statvfs", "/x", ENOENT}).description(),
              "The volume of /x could not be read: No such file or directory.");
    EXPECT_EQ(platform::errnoText(ENOSPC), "No space left on device");
    // A number the system has no text for is shown as the number itself.
    EXPECT_EQ(platform::errnoText(100000), "error 100000");
}

}  // namespace
