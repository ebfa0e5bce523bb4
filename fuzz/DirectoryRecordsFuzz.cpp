// The folder reader's decoding of packed attribute records, as the bulk call hands them over:
// records one after another, each starting with its length; the reader stops at the first
// malformed one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "scanner/DirectoryReader.h"

using namespace scanner;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        const std::span<const std::uint8_t> rest(data + at, size - at);
        auto entry = DirectoryReader::parseEntry(rest);
        if (!entry) break;
        // The name lies inside the record.
        std::uint32_t length;
        std::memcpy(&length, rest.data(), 4);
        if (length < 24 || length > rest.size()) std::abort();
        const auto* name = reinterpret_cast<const std::uint8_t*>(entry->name.data());
        if (!entry->name.empty() && (name < rest.data() || name + entry->name.size() > rest.data() + length))
            std::abort();
        (void)nodeKind(entry->objectType);
        (void)clampedModified(entry->modified);
        (void)entrySizes(*entry);
        (void)entryFlags(*entry);
        at += length;
    }
    return 0;
}
