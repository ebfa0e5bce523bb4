/*
 * Checks the three readers info, containers and snapshots, which turn the property-list text
 * printed by diskutil into values or an error. Each test passes in a fixture or a document built
 * here and compares the whole result. The helpers supply the input: one wraps a body in the XML
 * frame, one converts XML to the binary form, and one assembles a binary list byte by byte for
 * content that XML cannot carry. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "space-accounting/DiskutilPlist.h"

namespace {

using namespace space_accounting;
using space_accounting_tests::fixture;
namespace DP = space_accounting::DiskutilPlist;

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// The body is inserted as it stands, without escaping, so it has to be well-formed XML with a
// single top element.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// The same property list in the binary form.
std::string binary(const std::string& xml) {
    // Starting from null lets the check after the parse tell whether libplist built a tree.
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    EXPECT_NE(root, nullptr);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // The length is passed explicitly because binary property lists contain zero bytes, and a
    // string made from the pointer alone would end at the first one.
    std::string out(bytes, length);
    // The buffer and the tree are separate allocations owned by this function, and both are
    // released only after the bytes have been copied.
    std::free(bytes);
    plist_free(root);
    return out;
}

// Wraps the detail in the error type the readers return, so that a test can compare the complete
// error at once.
DP::Error parseError(const char* detail) {
    return DP::Error{DP::ParseError{detail}};
}

TEST(DiskutilPlist, ReadsTheInfoOfAVolumeAndOfASealedSnapshot) {
    auto data = DP::info(fixture("info-data-volume.plist"));
    ASSERT_TRUE(data);
    // The three fields are the device identifier, the container reference and the snapshot flag.
    EXPECT_EQ(*data, (DP::Info{"disk3s5", "disk3", false}));

    auto sealed = DP::info(fixture("info-sealed-system.plist"));
    ASSERT_TRUE(sealed);
    EXPECT_EQ(*sealed, (DP::Info{"disk3s1s1", "disk3", true}));

    // Only the device identifier is present besides the flag. The missing container reference
    // becomes nullopt and does not make the read fail.
    auto bare =
        DP::info(plist("<dict><key>APFSSnapshot</key><true/><key>DeviceIdentifier</key>"
                       "<string>disk3s1s1</string></dict>"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (DP::Info{"disk3s1s1", std::nullopt, true}));

    // A snapshot flag or reference of the wrong type reads as absent.
    auto odd =
        DP::info(plist("<dict><key>APFSSnapshot</key><string>yes</string><key>APFSContainerReference</key>"
                       "<integer>3</integer><key>DeviceIdentifier</key><string>disk4s1</string></dict>"));
    ASSERT_TRUE(odd);
    // The text "yes" is not taken for true and the integer 3 is not turned into text, yet the
    // identifier beside them is still read.
    EXPECT_EQ(*odd, (DP::Info{"disk4s1", std::nullopt, false}));
}

TEST(DiskutilPlist, ReadsContainersWithTheirVolumesInListedOrder) {
    auto containers = DP::containers(fixture("apfs-list.plist"));
    ASSERT_TRUE(containers);
    // Stops the test here if the count differs, because the lines below index into the list.
    ASSERT_EQ(containers->size(), 2u);
    EXPECT_EQ((*containers)[0].reference, "disk1");
    const APFSContainer& main = (*containers)[1];
    EXPECT_EQ(main.reference, "disk3");
    EXPECT_EQ(main.capacity, 494384795648);
    EXPECT_EQ(main.free, 150000000000);
    std::vector<std::string> ids, names;
    for (const auto& v : main.volumes) {
        ids.push_back(v.deviceIdentifier);
        names.push_back(v.name);
    }
    // This is the order of the answer and not a sorted one: disk3s5 and disk3s6 stand before
    // disk3s4. Comparing the full list also catches a dropped or doubled volume.
    EXPECT_EQ(ids,
              (std::vector<std::string>{"disk3s1", "disk3s2", "disk3s3", "disk3s5", "disk3s6", "disk3s4", "disk3s10"}));
    EXPECT_EQ(names[0], "Macintosh HD");
    // Index 3 is disk3s5 in the list above, and index 6 is disk3s10, whose empty role list is a
    // valid result.
    EXPECT_EQ(main.volumes[3].roles, (std::vector<APFSVolume::Role>{APFSVolume::Role::data}));
    EXPECT_EQ(main.volumes[3].capacityInUse, 300000000000);
    EXPECT_TRUE(main.volumes[6].roles.empty());
}

TEST(DiskutilPlist, ReadsSnapshotsAndDropsThoseWithoutAName) {
    auto snapshots = DP::snapshots(fixture("snapshots.plist"));
    ASSERT_TRUE(snapshots);
    ASSERT_EQ(snapshots->size(), 2u);
    EXPECT_EQ((*snapshots)[0], (LocalSnapshot{"com.apple.TimeMachine.2025-03-14-101530.local", 1234567, true}));
    // A snapshot without a transaction ID keeps nullopt, which stays distinct from an ID of 0.
    EXPECT_EQ((*snapshots)[1], (LocalSnapshot{"com.apple.os.update-8A1B2C3D4E5F", std::nullopt, false}));
}

// Whole results are compared, so where a reader rejects one of the fixtures, both forms have to
// give the same error as well.
TEST(DiskutilPlist, BinaryPropertyListsReadLikeXML) {
    for (const char* name : {"info-sealed-system.plist", "apfs-list.plist", "snapshots.plist"}) {
        const std::string xml = fixture(name);
        EXPECT_EQ(DP::info(binary(xml)), DP::info(xml)) << name;
        EXPECT_EQ(DP::containers(binary(xml)), DP::containers(xml)) << name;
        EXPECT_EQ(DP::snapshots(binary(xml)), DP::snapshots(xml)) << name;
    }
}

// A list that is present but empty is a valid answer with no entries. A missing list is an error,
// as the empty dictionary in the next test shows.
TEST(DiskutilPlist, EmptyListsGiveEmptyResults) {
    auto containers = DP::containers(plist("<dict><key>Containers</key><array/></dict>"));
    ASSERT_TRUE(containers);
    EXPECT_TRUE(containers->empty());
    auto snapshots = DP::snapshots(plist("<dict><key>Snapshots</key><array/></dict>"));
    ASSERT_TRUE(snapshots);
    EXPECT_TRUE(snapshots->empty());
}

// Bytes that cannot be parsed give a PropertyListError, while a readable list of the wrong shape
// gives a ParseError naming the top level or the key at fault. An element that is no dictionary
// fails its whole list, even when a dictionary stands before it.
TEST(DiskutilPlist, AnswersOfTheWrongShapeFail) {
    const std::string notAPlist = "diskutil: unrecognized verb\n";
    const DP::Error unreadable{
        DP::PropertyListError{"The data couldn't be read because it isn't in the correct format."}};
    const struct {
        const char* label;
        std::string output;
        DP::Error info, containers, snapshots;
    } cases[] = {
        {"not a property list", notAPlist, unreadable, unreadable, unreadable},
        {"empty output", "", unreadable, unreadable, unreadable},
        {"an array at the top", plist("<array><dict/></array>"), parseError("top level"), parseError("top level"),
         parseError("top level")},
        {"an empty dictionary", plist("<dict/>"), parseError("DeviceIdentifier"), parseError("Containers"),
         parseError("Snapshots")},
        {"lists of the wrong type",
         plist("<dict><key>DeviceIdentifier</key><integer>3</integer><key>Containers</key><dict/>"
               "<key>Snapshots</key><string>none</string></dict>"),
         parseError("DeviceIdentifier"), parseError("Containers"), parseError("Snapshots")},
        {"a list with one element that is no dictionary",
         plist("<dict><key>Containers</key><array><dict/><string>x</string></array>"
               "<key>Snapshots</key><array><dict/><integer>1</integer></array></dict>"),
         parseError("DeviceIdentifier"), parseError("Containers"), parseError("Snapshots")},
    };
    // Each output goes to all three readers because the expected detail depends on the reader: for
    // an empty dictionary, info names DeviceIdentifier while containers names Containers.
    for (const auto& c : cases) {
        auto info = DP::info(c.output);
        // The error may be read only once the result is known to hold no value, hence the fatal
        // check first.
        ASSERT_FALSE(info) << c.label;
        EXPECT_EQ(info.error(), c.info) << c.label;
        auto containers = DP::containers(c.output);
        ASSERT_FALSE(containers) << c.label;
        EXPECT_EQ(containers.error(), c.containers) << c.label;
        auto snapshots = DP::snapshots(c.output);
        ASSERT_FALSE(snapshots) << c.label;
        EXPECT_EQ(snapshots.error(), c.snapshots) << c.label;
    }
}

// The free function and the member have to produce the same form, with the detail in quotes.
TEST(DiskutilPlist, ParseErrorTextNamesTheDetail) {
    EXPECT_EQ(DP::describe(parseError("Snapshots")), "ParseError(detail: \"Snapshots\")");
    EXPECT_EQ(DP::ParseError{"top level"}.description(), "ParseError(detail: \"top level\")");
}

// An entry that is a dictionary but lacks its identifier is left out alone, and its neighbours
// survive. Other fields that are missing or of the wrong type fall back to a default.
TEST(DiskutilPlist, SingleEntriesAreReadForgivingly) {
    auto containers = DP::containers(plist(R"(<dict><key>Containers</key><array>
        <dict><key>CapacityCeiling</key><integer>10</integer></dict>
        <dict><key>ContainerReference</key><string>disk5</string><key>CapacityCeiling</key><integer>100</integer>
              <key>CapacityFree</key><string>40</string></dict>
        <dict><key>ContainerReference</key><string>disk6</string><key>Volumes</key><array>
            <dict><key>Name</key><string>no identifier</string></dict>
            <dict><key>DeviceIdentifier</key><string>disk6s1</string></dict>
            <dict><key>DeviceIdentifier</key><string>disk6s2</string><key>Roles</key>
                  <array><string>Data</string><integer>1</integer></array>
                  <key>CapacityInUse</key><integer>7</integer></dict>
        </array></dict>
      </array></dict>)"));
    ASSERT_TRUE(containers);
    ASSERT_EQ(containers->size(), 2u);  // the container without a reference is dropped
    // The free space was given as the string "40", which is not converted and so reads as 0. The
    // absent volume list reads as empty.
    EXPECT_EQ((*containers)[0], (APFSContainer{"disk5", 100, 0, {}}));
    const auto& volumes = (*containers)[1].volumes;
    ASSERT_EQ(volumes.size(), 2u);  // the volume without an identifier is dropped
    // Without a name the volume takes its device identifier as its name, so the name is not left
    // blank.
    EXPECT_EQ(volumes[0], (APFSVolume{"disk6s1", "disk6s1", {}, 0}));
    EXPECT_EQ(volumes[1], (APFSVolume{"disk6s2", "disk6s2", {}, 7}));  // one role not a string: no roles
}

// A binary property list of the given objects (object 0 the top), with one-byte offsets and refs.
std::string binaryObjects(const std::vector<std::string>& objects) {
    // Gives the value as eight bytes, most significant first. The loop fills from the back while
    // shifting: 300 puts 0x2C in byte 7 and 0x01 in byte 6.
    auto bigEndian = [](std::uint64_t value) {
        std::string bytes(8, '\0');
        for (int i = 7; i >= 0; --i, value >>= 8) bytes[static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
        return bytes;
    };
    std::string bytes = "bplist00";
    std::string offsets;
    for (const std::string& object : objects) {
        // The offset is noted before the object is appended, so it marks the object's first byte.
        // Object 0 starts at 8, right after the header. With one byte per offset, each object has
        // to start below 256; in the test below the last one starts at 112.
        offsets.push_back(static_cast<char>(bytes.size()));
        bytes += object;
    }
    const std::size_t table = bytes.size();
    bytes += offsets;
    // The 32-byte trailer: six zero bytes, the widths of offsets and references (one each), the
    // object count, the index of the top object and the position of the offset table. For the 15
    // objects below the table is at 119.
    bytes += std::string(6, '\0') + "\x01\x01" + bigEndian(objects.size()) + bigEndian(0) + bigEndian(table);
    return bytes;
}

// XML has no way to write a NUL character, so this input has to be built in the binary form.
TEST(DiskutilPlist, ARoleHoldingANulCountsAsARoleOfTheWrongType) {
    using namespace std::string_literals;
    // The s suffix keeps embedded zero bytes, which a plain literal would lose on conversion to a
    // string. Marker bytes and text are joined with + because a hex escape takes in all hex digits
    // that follow: the C of "Containers" would become part of "\x5A".
    const std::string output = binaryObjects({
        "\xD1\x01\x02"s,                         // 0: {1: 2}
        "\x5A"s + "Containers",                  // 1
        "\xA1\x03"s,                             // 2: [3]
        "\xD2\x04\x05\x06\x07"s,                 // 3: {4: 6, 5: 7}
        "\x5F\x10\x12"s + "ContainerReference",  // 4
        "\x57"s + "Volumes",                     // 5
        "\x55"s + "disk6",                       // 6
        "\xA1\x08"s,                             // 7: [8]
        "\xD2\x09\x0A\x0B\x0C"s,                 // 8: {9: 11, 10: 12}
        "\x5F\x10\x10"s + "DeviceIdentifier",    // 9
        "\x55"s + "Roles",                       // 10
        "\x57"s + "disk6s1",                     // 11
        "\xA2\x0D\x0E"s,                         // 12: [13, 14]
        "\x54"s + "Data",                        // 13
        "\x63\x00\x41\x00\x00\x00\x42"s,         // 14: "A\0B" in UTF-16
    });
    auto containers = DP::containers(output);
    ASSERT_TRUE(containers);
    ASSERT_EQ(containers->size(), 1u);
    ASSERT_EQ((*containers)[0].volumes.size(), 1u);
    // The valid role "Data" stands beside the one with the NUL, and still the volume ends up with
    // no roles, while the volume itself is kept.
    EXPECT_EQ((*containers)[0].volumes[0], (APFSVolume{"disk6s1", "disk6s1", {}, 0}));
}

// Each value is read as a signed size and as an unsigned transaction ID. Something that is not a
// number gives a size of 0 but an ID of nullopt. Integers keep their 64 bits in both readings, so
// -5 becomes 2^64 - 5, whereas reals are truncated and then clamped to the range of the target.
TEST(DiskutilPlist, NumbersOfEveryFormBecomeDefinedValues) {
    const struct {
        const char* value;
        std::int64_t size;
        std::optional<std::uint64_t> transaction;
    } cases[] = {
        {"<integer>4096</integer>", 4096, 4096},
        {"<integer>-5</integer>", -5, 18446744073709551611ull},  // 64 bits, two's complement
        {"<integer>18446744073709551615</integer>", -1, 18446744073709551615ull},
        {"<real>12.9</real>", 12, 12},   // truncated
        {"<real>-12.9</real>", -12, 0},  // an unsigned identifier saturates at 0
        {"<real>1e300</real>", int64Max, std::numeric_limits<std::uint64_t>::max()},  // saturated
        {"<real>-1e300</real>", int64Min, 0},
        {"<real>nan</real>", 0, std::nullopt},  // not a number: as if missing
        {"<string>12</string>", 0, std::nullopt},
        {"<true/>", 0, std::nullopt},
    };
    // The same text is placed in a container's capacity and in a volume's used capacity, so both
    // fields are held to one conversion rule.
    for (const auto& c : cases) {
        auto containers = DP::containers(
            plist(std::string("<dict><key>Containers</key><array><dict><key>ContainerReference</key><string>d</string>"
                              "<key>CapacityCeiling</key>") +
                  c.value +
                  "<key>Volumes</key><array><dict><key>DeviceIdentifier</key><string>v</string>"
                  "<key>CapacityInUse</key>" +
                  c.value + "</dict></array></dict></array></dict>"));
        ASSERT_TRUE(containers) << c.value;
        ASSERT_EQ(containers->size(), 1u) << c.value;
        EXPECT_EQ((*containers)[0].capacity, c.size) << c.value;
        EXPECT_EQ((*containers)[0].volumes.at(0).capacityInUse, c.size) << c.value;

        auto snapshots = DP::snapshots(plist(std::string("<dict><key>Snapshots</key><array><dict>"
                                                         "<key>SnapshotName</key><string>s</string>"
                                                         "<key>SnapshotXID</key>") +
                                             c.value + "</dict></array></dict>"));
        ASSERT_TRUE(snapshots) << c.value;
        // An unusable ID costs only the ID: the snapshot stays in the list because it has a name.
        EXPECT_EQ(snapshots->at(0).transactionID, c.transaction) << c.value;
    }
}

}  // namespace
