// The binary property-list writer, read back with libplist: strings (ASCII, other scripts, bytes
// that are not UTF-8, long ones), integers of every width, dates and dictionaries with more than
// fifteen entries and more than 255 objects.

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdint>
#include <string>

#include "platform/plist/BinaryPlistWriter.h"
#include "platform/plist/PlistNesting.h"
#include "platform/plist/PlistValues.h"

namespace platform {
namespace {

TEST(BinaryPlistWriter, WhatItWritesLibplistReadsBack) {
    BinaryPlistWriter writer;
    std::vector<std::pair<BinaryPlistWriter::Ref, BinaryPlistWriter::Ref>> entries;
    // The values sit at the edges of the stored widths: 255 is the largest that fits one byte, 256
    // needs two, 65,536 four and 4,294,967,296 eight. The last two are the signed and unsigned
    // ends of eight bytes.
    const std::uint64_t values[] = {0, 255, 256, 65'536, 4'294'967'296ULL, INT64_MAX, UINT64_MAX};
    for (int i = 0; i < 300; ++i) {
        const auto key = writer.string("/data/folder " + std::to_string(i));
        entries.emplace_back(key, writer.unsignedInteger(values[i % 7]));
    }
    entries.emplace_back(writer.string("caf\xC3\xA9 \xF0\x9F\x93\x81"), writer.string("short"));
    entries.emplace_back(writer.string("bad \xFF byte"), writer.date(1'000'000.5));
    const auto top = writer.dictionary(entries);
    const auto bytes = writer.finish(top);
    ASSERT_TRUE(bytes.starts_with("bplist00"));

    const auto root = parsePlistBytes(bytes);
    ASSERT_TRUE(root);
    ASSERT_EQ(plist_get_node_type(root.get()), PLIST_DICT);
    const auto read = plistDictionaryEntries(root.get());
    // The entries are checked by index below, so the test stops here if one was lost: 300 numbered
    // folders plus the two added after them.
    ASSERT_EQ(read.size(), 302u);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(read[static_cast<std::size_t>(i)].first, "/data/folder " + std::to_string(i));
        // Starts at 1, which is not among the values, so a read that leaves it untouched fails
        // even where 0 is expected.
        std::uint64_t value = 1;
        plist_get_uint_val(read[static_cast<std::size_t>(i)].second, &value);
        EXPECT_EQ(value, values[i % 7]) << i;
    }
    EXPECT_EQ(read[300].first, "caf\xC3\xA9 \xF0\x9F\x93\x81");
    EXPECT_EQ(plistString(read[300].second), "short");
    // The byte FF cannot occur in UTF-8. It comes back as U+FFFD, the bytes EF BF BD, so this key
    // differs from the one handed in.
    EXPECT_EQ(read[301].first, "bad \xEF\xBF\xBD byte");
    ASSERT_EQ(plist_get_node_type(read[301].second), PLIST_DATE);
    std::int32_t seconds = 0;
    std::int32_t micros = 0;
    plist_get_date_val(read[301].second, &seconds, &micros);
    // The date 1,000,000.5 comes back split into whole seconds and 500,000 microseconds.
    EXPECT_EQ(seconds, 1'000'000);
    EXPECT_EQ(micros, 500'000);
}

}  // namespace
}  // namespace platform
