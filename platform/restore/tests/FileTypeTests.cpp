/*
 * Compares a table of modes with what fileTypeOfMode gives, including modes that must yield no
 * type.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/restore/FileType.h"

namespace platform {
namespace {

TEST(FileType, OfTheTypeBitsOfAMode) {
    struct Case {
        mode_t mode;
        std::optional<FileType> type;
    } cases[] = {
        {S_IFREG | 0644, FileType::regular},
        {S_IFDIR | 0755, FileType::directory},
        {S_IFLNK | 0777, FileType::symlink},
        {S_IFIFO, FileType::fifo},
        {S_IFSOCK, FileType::socket},
        {S_IFCHR, FileType::characterDevice},
        {S_IFBLK | S_ISVTX, FileType::blockDevice},
        {S_IFDIR, FileType::directory},
        {0, std::nullopt},
        {0755, std::nullopt},
        {S_IFMT, std::nullopt},
    };
    // Octal output shows a failing mode in the notation the table uses. 0755 has permission bits
    // but no type bits, so it expects none.
    for (const auto& c : cases) EXPECT_EQ(fileTypeOfMode(c.mode), c.type) << std::oct << c.mode;
}

}  // namespace
}  // namespace platform
