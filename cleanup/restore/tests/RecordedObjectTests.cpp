#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "cleanup/restore/RecordedObject.h"

namespace cleanup {
namespace {

TEST(RecordedObject, KindAndBirthTimeTellAReusedInodeFromTheRecordedObject) {
    // What stands at the place now: a file born at 1000.5 and changed at 2000 (seconds since 1970).
    platform::ObjectStamp born;
    born.type = S_IFREG;
    born.device = makedev(8, 1);
    born.inode = 42;
    born.birthTime = 1000.5;
    born.birthSeconds = 1000;
    born.changeTime = 2000;
    platform::ObjectStamp unborn = born;  // the same on a file system without birth times
    unborn.birthTime.reset();
    unborn.birthSeconds.reset();

    const FileIdentity slot = FileIdentity::ofStatus(born.device, born.inode);
    auto with = [&](std::optional<FileKind> kind, std::optional<std::int64_t> birth) {
        return FileIdentity{slot.device, slot.inode, kind, birth};
    };
    auto at = [](double unixSeconds) { return support::Date::fromUnix(unixSeconds); };

    struct Case {
        const char* what;
        const platform::ObjectStamp& now;
        RecordedObject recorded;
        bool same;
    };
    const Case cases[] = {
        {"device and inode alone", born, {slot, std::nullopt}, true},
        {"another inode", born, {FileIdentity{slot.device, 43}, std::nullopt}, false},
        {"another device", born, {FileIdentity{slot.device + 1, 42}, std::nullopt}, false},
        {"the recorded kind", born, {with(FileKind::file, std::nullopt), std::nullopt}, true},
        {"a folder now where a file was", born, {with(FileKind::directory, std::nullopt), std::nullopt}, false},
        {"a link now where a file was", born, {with(FileKind::symlink, 1000), std::nullopt}, false},
        {"the recorded birth time", born, {with(FileKind::file, 1000), std::nullopt}, true},
        {"another birth time", born, {with(FileKind::file, 999), std::nullopt}, false},
        {"a later birth time", born, {with(std::nullopt, 1001), at(5000)}, false},
        // An equal birth time settles it, whatever the journal's date says.
        {"equal birth, older journal date", born, {with(FileKind::file, 1000), at(10)}, true},
        // Identities of older journals: the journal's date against the birth time, as before.
        {"older identity, born after the journal's date", born, {slot, at(500)}, false},
        {"older identity, born within its second", born, {slot, at(1000)}, true},
        {"older identity, born before the journal's date", born, {slot, at(1500)}, true},
        // No birth time now: the change time against the journal's date.
        {"no birth now, changed after the date", unborn, {with(FileKind::file, 999), at(1500)}, false},
        {"no birth now, changed before the date", unborn, {with(FileKind::file, 999), at(2500)}, true},
        {"no birth now, another kind", unborn, {with(FileKind::fifo, std::nullopt), at(2500)}, false},
        {"no identity, only the journal's date", born, {std::nullopt, at(500)}, false},
        {"nothing recorded", born, {std::nullopt, std::nullopt}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isRecordedObject(c.now, c.recorded), c.same);
    }
}

}  // namespace
}  // namespace cleanup
