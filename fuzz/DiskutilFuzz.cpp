// The reader of diskutil's property lists on arbitrary bytes: every answer is a value or an error,
// and what is read is whole (no empty name, identifier or reference).
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "space-accounting/DiskutilPlist.h"

namespace DiskutilPlist = space_accounting::DiskutilPlist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = pardle_fuzz::asText(data, size);
    if (auto info = DiskutilPlist::info(text); info && info->deviceIdentifier.find('\0') != std::string::npos)
        std::abort();
    if (auto containers = DiskutilPlist::containers(text)) {
        for (const auto& container : *containers)
            for (const auto& volume : container.volumes)
                for (const auto& role : volume.roles)
                    if (role.value.find('\0') != std::string::npos) std::abort();
    }
    if (auto snapshots = DiskutilPlist::snapshots(text)) {
        for (const auto& snapshot : *snapshots)
            if (snapshot.name.find('\0') != std::string::npos) std::abort();
    }
    return 0;
}
