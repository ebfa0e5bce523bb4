#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/volumes/VolumeFacts.h"
#include "platform/volumes/VolumeOfFolder.h"

namespace platform {
namespace {

// The facts read from a descriptor are those read by name, for an open folder and a handle alike.
TEST(VolumeOfFolder, TheFactsOfADescriptorAreThoseOfItsPath) {
    for (const std::string path : {"/", "/proc", "/tmp", "/dev"}) {
        auto byName = volumeFacts(path);
        if (!byName) continue;
        for (int flags : {O_RDONLY | O_DIRECTORY | O_CLOEXEC, O_PATH | O_DIRECTORY | O_CLOEXEC}) {
            const int fd = ::open(path.c_str(), flags);
            ASSERT_GE(fd, 0) << path;
            auto byDescriptor = volumeFactsOf(fd, path);
            ::close(fd);
            ASSERT_TRUE(byDescriptor) << path << ": " << byDescriptor.error().description();
            EXPECT_EQ(byDescriptor->fileSystemType, byName->fileSystemType) << path;
            EXPECT_EQ(byDescriptor->locality, byName->locality) << path;
            // Files come and go on a live system: the count is only near.
            const auto a = static_cast<double>(byDescriptor->inodesInUse), b = static_cast<double>(byName->inodesInUse);
            EXPECT_LE(a > b ? a - b : b - a, 1000.0) << path;
        }
    }
}

TEST(VolumeOfFolder, AClosedDescriptorFails) {
    const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::close(fd);
    auto facts = volumeFactsOf(fd, "/");
    ASSERT_FALSE(facts);
    EXPECT_EQ(facts.error(), (SystemError{"fstatvfs", "/", EBADF}));
}

}  // namespace
}  // namespace platform
