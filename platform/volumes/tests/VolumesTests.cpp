/*
 * Checks mount table parsing, locality, capacities and superblock reading. Fixed mount text and
 * fixed capacity readings give exact expected values, while other tests ask the running system and
 * compare two ways of reading the same fact. The superblock test builds its own ext4 image in a
 * temporary folder and is skipped where mkfs.ext4 is not installed. Tests on live data compare
 * only what should hold still between two reads.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ProcessLauncher.h"
#include "platform/volumes/MountTable.h"
#include "platform/volumes/VolumeFacts.h"
#include "support/testing/TempFolder.h"

namespace {

using platform::Locality;

// Feeds mountinfo text through the parser, then looks paths up in the result. The text holds an
// escaped space, a subfolder mount, two mounts stacked on one point and a line that does not
// parse.
TEST(MountTable, Parsing) {
    const std::string text =
        "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "garbage line\n"
        "40 27 0:45 / /mnt/My\\040Disk rw,nosuid master:2 shared:3 - vfat /dev/sdb1 rw\n"
        "41 27 254:0 /home /srv/home rw - ext4 /dev/vda rw\n"
        "42 27 0:46 / /mnt/ab rw - tmpfs tmpfs rw\n"
        "43 27 0:46 / /mnt/ab rw - tmpfs second rw\n";
    const auto table = platform::parseMountInfo(text);
    // Six lines go in and five entries come out: the garbage line is dropped without failing the
    // rest. The entry after it therefore has index 1, and its \040, an octal escape, has become a
    // space.
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[1], (platform::MountEntry{0, 45, "/", "/mnt/My Disk", "vfat", "/dev/sdb1"}));

    // A mount must match both the device number and the path. For example, /srv/home/ada on 254:0
    // lies under both "/" and "/srv/home", and the longer mount point wins. /mnt/a on 0:46 gets
    // nothing, since "/" has another device and /mnt/ab does not contain it.
    const struct {
        const char* path;
        std::uint32_t major, minor;
        std::optional<std::string> mountPoint, source;
    } cases[] = {
        {"/usr/bin", 254, 0, "/", "/dev/vda"},
        {"/srv/home/ada", 254, 0, "/srv/home", "/dev/vda"},
        {"/srv/homeless", 254, 0, "/", "/dev/vda"},  // prefixes end at a "/"
        {"/mnt/My Disk/x", 0, 45, "/mnt/My Disk", "/dev/sdb1"},
        {"/mnt/ab", 0, 46, "/mnt/ab", "second"},  // the last of stacked mounts
        {"/mnt/a", 0, 46, std::nullopt, std::nullopt},
        {"/usr/bin", 8, 1, std::nullopt, std::nullopt},  // no mount of that device
    };
    for (const auto& c : cases) {
        const auto mount = platform::mountHolding(table, c.path, c.major, c.minor);
        EXPECT_EQ(mount ? std::optional(mount->mountPoint) : std::nullopt, c.mountPoint) << c.path;
        EXPECT_EQ(mount ? std::optional(mount->source) : std::nullopt, c.source) << c.path;
    }
    // A folder reporting a device number of its own (a Btrfs subvolume) is held by the mount above it.
    const auto subvolume = platform::mountHoldingPath(table, "/srv/home/ada/sub", 0, 99);
    // No entry has device 0:99, so the answer can come only from the path: /srv/home is the
    // deepest mount point above it.
    ASSERT_TRUE(subvolume);
    EXPECT_EQ(subvolume->mountPoint, "/srv/home");
    EXPECT_TRUE(platform::parseMountInfo("").empty());
}

// The source is passed along with the type, as both are arguments of the classification. An
// unfamiliar type on a /dev source is expected to be local, and an empty type pseudo.
TEST(MountTable, LocalityOfEachType) {
    const struct {
        const char* type;
        const char* source;
        Locality locality;
    } cases[] = {
        {"ext4", "/dev/sda1", Locality::local},
        {"xfs", "/dev/nvme0n1p2", Locality::local},
        {"btrfs", "/dev/sda2", Locality::local},
        {"vfat", "/dev/sdb1", Locality::local},
        {"fuseblk", "/dev/sdb1", Locality::local},  // NTFS or exFAT through FUSE
        {"fuse.gocryptfs", "/home/ada/.secret", Locality::local},
        {"fuse.mergerfs", "disks", Locality::local},
        {"zfs", "tank/home", Locality::local},
        {"someunknownfs", "/dev/sdc1", Locality::local},
        {"fuse.sshfs", "ada@host:/home/ada", Locality::network},
        {"fuse.rclone", "drive:", Locality::network},
        {"nfs", "host:/export", Locality::network},
        {"nfs4", "host:/export", Locality::network},
        {"cifs", "//host/share", Locality::network},
        {"smb3", "//host/share", Locality::network},
        {"9p", "hostshare", Locality::network},
        {"ceph", "10.0.0.1:/", Locality::network},
        {"afs", "AFS", Locality::network},
        {"davfs", "https://host/dav", Locality::network},
        {"fuse.gvfsd-fuse", "gvfsd-fuse", Locality::network},
        {"proc", "proc", Locality::pseudo},
        {"sysfs", "sysfs", Locality::pseudo},
        {"tmpfs", "tmpfs", Locality::pseudo},
        {"cgroup2", "cgroup2", Locality::pseudo},
        {"devtmpfs", "udev", Locality::pseudo},
        {"autofs", "systemd-1", Locality::pseudo},
        {"", "none", Locality::pseudo},
    };
    // Comparing the names instead of the enum values makes a failure print readable text.
    for (const auto& c : cases)
        EXPECT_EQ(platform::toString(platform::localityOf(c.type, c.source)), platform::toString(c.locality))
            << c.type << " from " << c.source;
}

// Covers both mount point lists on one table. /media/Data is mounted twice from the same device
// and must appear once, and the results keep the table's order.
TEST(MountTable, KeepsLocalMountsOnce) {
    auto table = platform::parseMountInfo(
        "21 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "22 21 0:5 / /proc rw - proc proc rw\n"
        "23 21 0:6 / /tmp rw - tmpfs tmpfs rw\n"
        "24 21 8:17 / /media/Data rw - ext4 /dev/sdb1 rw\n"
        "25 21 0:40 / /mnt/share rw - nfs4 host:/x rw\n"
        "26 21 8:17 / /media/Data rw - ext4 /dev/sdb1 rw\n"
        "27 21 8:33 / /media/My\\040Disk rw - vfat /dev/sdc1 rw\n"
        "28 21 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro\n"
        "29 21 8:49 / /media/Windows rw - fuseblk /dev/sdd1 rw\n");
    // Of the nine lines, proc, tmpfs, nfs4 and the squashfs image are left out and the repeated
    // /media/Data is merged, which leaves four. The Trash list below differs only by /tmp.
    EXPECT_EQ(platform::localVolumeMountPoints(table),
              (std::vector<std::string>{"/", "/media/Data", "/media/My Disk", "/media/Windows"}));
    // A Trash folder also works on a memory-backed volume.
    EXPECT_EQ(platform::trashVolumeMountPoints(table),
              (std::vector<std::string>{"/", "/tmp", "/media/Data", "/media/My Disk", "/media/Windows"}));
}

// This machine's own table: the same mounts as the kernel lists, and the types the volume facts
// give are the table's names.
TEST(MountTable, ThisMachine) {
    // Other programs may mount and unmount meanwhile (tests run side by side), so the table is
    // compared with a kernel listing that was the same just before and just after it was read.
    const auto kernelListing = [] {
        // The kernel makes up this file's text as it is read, so it is copied whole into a string
        // that can be compared later.
        std::ifstream in("/proc/self/mountinfo");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // A first read outside the loop gives the result a value to be assigned over, and stops the
    // test early if the table cannot be read at all.
    auto table = platform::readMountTable();
    ASSERT_TRUE(table) << table.error().description();
    std::optional<std::string> steady;
    // Each round reads listing, table, listing. Equal listings mean the table in between can be
    // checked against that text; otherwise the round is repeated, up to 20 times.
    for (int attempt = 0; attempt < 20 && !steady; ++attempt) {
        const auto before = kernelListing();
        table = platform::readMountTable();
        ASSERT_TRUE(table) << table.error().description();
        if (kernelListing() == before) steady = before;
    }
    ASSERT_TRUE(steady) << "the mount table kept changing";
    // The kernel writes one line per mount, so equal counts show that the parser dropped none of
    // the real lines.
    std::size_t lines = 0;
    for (char c : *steady) lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(table->size(), lines);

    struct stat info {};
    ASSERT_EQ(::stat("/", &info), 0);
    // Looks the root up by its device number, as a reference for the type names that the two
    // volume functions give below.
    const auto root = platform::mountHolding(*table, "/", ::major(info.st_dev), ::minor(info.st_dev));
    ASSERT_TRUE(root);
    EXPECT_EQ(platform::fileSystemTypeName("/"), root->fileSystemType);
    auto facts = platform::volumeFacts("/");
    ASSERT_TRUE(facts) << facts.error().description();
    EXPECT_EQ(facts->fileSystemType, root->fileSystemType);
    // The type must be a name from the table, not a number in hexadecimal.
    EXPECT_FALSE(facts->fileSystemType.starts_with("0x"));
    EXPECT_TRUE(facts->isLocal());
    EXPECT_GT(facts->inodesInUse, 0u);

    // A path below the mount point, so the lookup has to climb to /proc to find the type.
    auto proc = platform::volumeFacts("/proc/self");
    ASSERT_TRUE(proc);
    EXPECT_EQ(proc->fileSystemType, "proc");
    EXPECT_EQ(proc->locality, Locality::pseudo);

    auto missing = platform::volumeFacts("/no/such/place");
    ASSERT_FALSE(missing);
    // The error carries the operation, the path as given and the errno value; the description is
    // built from these for the user.
    EXPECT_EQ(missing.error(), (platform::SystemError{"statvfs", "/no/such/place", ENOENT}));
    EXPECT_EQ(missing.error().description(),
              "The volume of /no/such/place could not be read: No such file or directory.");
}

// With no reader given, the capacities come from statvfs. The numbers depend on the machine, so
// the test asks only that they are present and agree with each other.
TEST(VolumeFacts, ThisSystem) {
    auto values = platform::volumeResourceValues("/tmp");
    ASSERT_TRUE(values) << values.error().description();
    EXPECT_GT(values->totalCapacity.value_or(0), 0);
    EXPECT_TRUE(values->volumeName);
    EXPECT_TRUE(values->isInternal);
    // Both are read from one result, so they can be compared exactly even while the disk is in
    // use.
    EXPECT_EQ(values->availableForImportantUsage, values->availableCapacity);
    // The type name function has no error to return, so a failed lookup shows as "unknown", while
    // the resource values below report ENOENT for the same path.
    EXPECT_EQ(platform::fileSystemTypeName("/no/such/place"), "unknown");
    EXPECT_NE(platform::fileSystemTypeName("/tmp"), "unknown");
    auto missing = platform::volumeResourceValues("/no/such/place");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
}

// Used space is counted as df counts it: blocks not free. What is free but kept back for the
// system is neither used nor available.
TEST(VolumeFacts, CapacitiesFromAReading) {
    // The ceiling for sizes that do not fit: 2^62 blocks of 4096 bytes make 2^74, beyond the
    // signed 64-bit range, so total and used both stop here.
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* name;
        platform::CapacityReading reading;
        platform::Capacities expected;
    } cases[] = {
        // 1000 blocks of 4096, 600 free of which 550 open to users: 50 blocks kept back.
        {"reserved blocks", {1000, 600, 550, 4096}, {4096000, 2252800, 1638400}},
        {"nothing kept back", {1000, 600, 600, 4096}, {4096000, 2457600, 1638400}},
        {"empty volume", {0, 0, 0, 4096}, {0, 0, 0}},
        {"more free than blocks", {100, 150, 150, 512}, {51200, 76800, 0}},
        {"huge counts saturate", {std::uint64_t{1} << 62, 0, 0, 4096}, {max, 0, max}},
    };
    // In the first case used is (1000 − 600) × 4096 = 1638400 and available is 550 × 4096 =
    // 2252800. The 204800 bytes missing from the total are the 50 blocks kept back. With more free
    // than blocks, used stops at 0 but available is not cut down to the total.
    for (const auto& c : cases) EXPECT_EQ(platform::capacitiesOf(c.reading), c.expected) << c.name;

    // Answers for /tmp alone and fails with EIO for other paths, so the results below show that
    // the given reader was used in place of statvfs.
    const auto fixture =
        [](const std::string& path) -> support::Result<platform::CapacityReading, platform::SystemError> {
        if (path == "/tmp") return platform::CapacityReading{1000, 600, 550, 4096};
        return support::unexpected(platform::SystemError{"statvfs", path, EIO});
    };
    // The path must exist, because the name is still looked up on the real system; only the
    // capacities come from the fixture.
    auto values = platform::volumeResourceValues("/tmp", fixture);
    ASSERT_TRUE(values) << values.error().description();
    EXPECT_EQ(values->totalCapacity, 4096000);
    EXPECT_EQ(values->usedCapacity, 1638400);
    EXPECT_EQ(values->availableCapacity, 2252800);
    EXPECT_EQ(values->availableForImportantUsage, 2252800);
    EXPECT_TRUE(values->volumeName);
    // The reader's error must come back unchanged.
    auto failed = platform::volumeResourceValues("/var", fixture);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), (platform::SystemError{"statvfs", "/var", EIO}));

    // The reader of this system agrees with statvfs.
    auto reading = platform::readCapacity("/");
    ASSERT_TRUE(reading);
    struct statvfs direct {};
    // Only the size and the unit are compared. The free counts can change between the two calls.
    ASSERT_EQ(::statvfs("/", &direct), 0);
    EXPECT_EQ(reading->blocks, direct.f_blocks);
    EXPECT_EQ(reading->fragmentSize, direct.f_frsize);
    EXPECT_FALSE(platform::readCapacity("/no/such/place"));
}

// The UUID and label come from the superblock itself, upper-case, with no /dev/disk links.
TEST(VolumeFacts, SuperblockOfAnImage) {
    auto mkfs = platform::findExecutable("mkfs.ext4", {"/usr/sbin", "/sbin", "/usr/bin"});
    if (!mkfs) GTEST_SKIP() << "mkfs.ext4 is not installed";
    support::testing::TempFolder temp("pardle-volumes");
    const std::string image = temp.file("disk.img");
    { std::ofstream(image).close(); }
    // Extends the empty file to 8 MiB. The file has to exist first, since truncate does not create
    // one.
    ASSERT_EQ(::truncate(image.c_str(), 8 << 20), 0);
    platform::ProcessRequest request;
    request.executable = *mkfs;
    // -F lets mkfs work on a regular file instead of a block device. The UUID is given in lower
    // case so that the upper-case result below proves the conversion.
    request.arguments = {"-q", "-F", "-U", "0b8c2f4e-5a6d-4e7f-9a1b-2c3d4e5f6a7b", "-L", "Holiday", image};
    auto made = platform::ProcessLauncher::run(request);
    // Two things can fail: starting the program, and the program itself.
    ASSERT_TRUE(made && made->termination.succeeded());

    auto superblock = platform::readSuperblock(image);
    ASSERT_TRUE(superblock) << superblock.error().description();
    EXPECT_EQ(superblock->type, "ext4");
    EXPECT_EQ(superblock->uuid, "0B8C2F4E-5A6D-4E7F-9A1B-2C3D4E5F6A7B");
    EXPECT_EQ(superblock->label, "Holiday");

    // Nothing recognisable: no facts; no file: an error naming it.
    const std::string empty = temp.file("empty.img");
    { std::ofstream(empty).close(); }
    // One MiB of zeros, which holds no superblock signature.
    ASSERT_EQ(::truncate(empty.c_str(), 1 << 20), 0);
    auto nothing = platform::readSuperblock(empty);
    // An unrecognised image counts as a successful read with empty fields, unlike the missing file
    // below.
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->uuid, std::nullopt);
    auto absent = platform::readSuperblock(temp.file("absent.img"));
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().path, temp.file("absent.img"));
}

}  // namespace
