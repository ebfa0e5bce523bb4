/*
 * Checks the APFS value types: snapshot dates read from names, role lookup, used space, equality,
 * hashing and JSON. Dates depend on the process's time zone, so a scoped guard sets TZ around
 * those checks and puts the old value back. A small builder makes volumes whose name equals their
 * identifier, which keeps the expected JSON short.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "space-accounting/APFSModel.h"

namespace {

using space_accounting::APFSContainer;
using space_accounting::APFSVolume;
using space_accounting::LocalSnapshot;
namespace json = support::json;

// Sets the process's time zone for one test and restores it afterwards.
class ScopedTimeZone {
public:
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // not survive the change. tzset makes the C library's local-time functions pick up the new
    // zone. Both act on the whole process, so no other thread should be using local time or the
    // environment meanwhile.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        // An unset TZ means the system's default zone, which differs from an empty one, so the
        // variable is removed again when it was not there before.
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

// The identifier doubles as the name, and the roles keep the order given, which the equality test
// relies on.
APFSVolume volume(std::string id, std::vector<std::string> roles, std::int64_t inUse = 0) {
    APFSVolume v;
    v.deviceIdentifier = id;
    v.name = id;
    for (auto& role : roles) v.roles.push_back(APFSVolume::Role{role});
    v.capacityInUse = inUse;
    return v;
}

TEST(APFSModel, TimeMachineDateIsReadInTheCurrentTimeZone) {
    // The stamp is followed by ".local", so this also checks that text after the date is ignored.
    const LocalSnapshot snapshot{"com.apple.TimeMachine.2025-03-14-101530.local", 7, true};
    EXPECT_TRUE(snapshot.isTimeMachine());
    {
        // The zone is spelled out as a rule, so the test does not depend on an installed zone
        // database. 10:15:30 at UTC+1 is 09:15:30Z. Around the change, 01:30 is still UTC+1 and
        // gives 00:30Z, while 03:30 is already UTC+2 and gives 01:30Z: two hours apart on the
        // clock, one hour in fact.
        ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");  // UTC+1 in March
        EXPECT_EQ(snapshot.date(), support::parseISO8601("2025-03-14T09:15:30Z"));
        // Either side of the change to summer time (02:00 became 03:00 on 30 March), and summer.
        for (const auto& [stamp, instant] :
             std::vector<std::pair<std::string, std::string>>{{"2025-03-30-013000", "2025-03-30T00:30:00Z"},
                                                              {"2025-03-30-033000", "2025-03-30T01:30:00Z"},
                                                              {"2025-07-01-120000", "2025-07-01T10:00:00Z"}})
            EXPECT_EQ((LocalSnapshot{"com.apple.TimeMachine." + stamp, {}, {}}.date()), support::parseISO8601(instant))
                << stamp;
    }
    {
        ScopedTimeZone zone("UTC0");
        // The same snapshot object now gives an instant one hour later, so the zone is applied
        // when the date is asked for, not when the value is made.
        EXPECT_EQ(snapshot.date(), support::parseISO8601("2025-03-14T10:15:30Z"));
    }
}

// Being a Time Machine snapshot depends on the exact, case-sensitive prefix alone; having a date
// also needs a valid stamp. The 30 February case matters because mktime would quietly turn it into
// 2 March, so the parser has to refuse it. The leap day at the end shows that a real 29 February
// is accepted.
TEST(APFSModel, NamesWithoutAReadableStampHaveNoDate) {
    ScopedTimeZone zone("UTC0");
    const struct {
        const char* name;
        bool timeMachine;
    } cases[] = {
        {"com.apple.os.update-8A1B2C3D4E5F", false},
        {"com.apple.TimeMachine.2025-03-14-1015", true},    // fewer than 17 characters
        {"com.apple.TimeMachine.2025-13-14-101530", true},  // no month 13
        {"com.apple.TimeMachine.2025-02-30-101530", true},  // no 30 February
        {"com.apple.TimeMachine.2025/03/14-101530", true},
        {"com.apple.TimeMachine.2025-03-14-10153x", true},
        {"com.apple.TimeMachine.", true},
        {"com.apple.timemachine.2025-03-14-101530", false},
    };
    for (const auto& c : cases) {
        const LocalSnapshot snapshot{c.name, std::nullopt, std::nullopt};
        EXPECT_EQ(snapshot.isTimeMachine(), c.timeMachine) << c.name;
        EXPECT_EQ(snapshot.date(), std::nullopt) << c.name;
    }
    // Exactly 17 characters and nothing after them is a date.
    EXPECT_EQ((LocalSnapshot{"com.apple.TimeMachine.2024-02-29-235959", {}, {}}.date()),
              support::parseISO8601("2024-02-29T23:59:59Z"));
}

TEST(APFSModel, FirstVolumeWithARoleMatchesExactly) {
    // Two volumes carry "Data", so the test fixes that the first in list order wins, which the
    // choice of a snapshot device in a space report relies on.
    APFSContainer container{
        "disk3", 500, 150, {volume("disk3s1", {"System"}), volume("disk3s5", {"Data"}), volume("disk3s7", {"Data"})}};
    // Stops the test here if nothing was found, because the next line dereferences the result.
    ASSERT_TRUE(container.firstVolume("Data"));
    EXPECT_EQ(container.firstVolume("Data")->deviceIdentifier, "disk3s5");
    EXPECT_EQ(container.firstVolume("data"), std::nullopt);
    EXPECT_EQ(container.used(), 350);
    // The difference saturates instead of overflowing.
    EXPECT_EQ((APFSContainer{"x", std::numeric_limits<std::int64_t>::min(), 1, {}}.used()),
              std::numeric_limits<std::int64_t>::min());
}

TEST(APFSModel, EqualityAndHashingCoverEveryField) {
    const auto a = volume("disk3s1", {"System", "Data"}, 10);
    const auto b = volume("disk3s1", {"Data", "System"}, 10);
    EXPECT_NE(a, b);  // the order of the roles counts
    EXPECT_EQ(a, volume("disk3s1", {"System", "Data"}, 10));
    EXPECT_EQ(std::hash<APFSVolume>{}(a), std::hash<APFSVolume>{}(volume("disk3s1", {"System", "Data"}, 10)));
    // Unequal values may share a hash in general; this expectation holds for these two values and
    // shows that role order enters the hash.
    EXPECT_NE(std::hash<APFSVolume>{}(a), std::hash<APFSVolume>{}(b));
    // An absent transaction identifier is different from a present one.
    EXPECT_NE((LocalSnapshot{"a", 1, std::nullopt}), (LocalSnapshot{"a", std::nullopt, std::nullopt}));
    EXPECT_EQ(APFSVolume::Role::vm.value, "VM");
    EXPECT_NE(APFSVolume::Role{"data"}, APFSVolume::Role::data);
}

TEST(APFSModel, JSONUsesTheFieldNames) {
    const LocalSnapshot bare{"com.apple.os.update-1", std::nullopt, std::nullopt};
    // Absent optionals are left out of the text instead of being written as null, and decoding
    // such text gives them back as absent.
    EXPECT_EQ(*json::encode(bare), R"({"name":"com.apple.os.update-1"})");
    EXPECT_EQ(*json::decode<LocalSnapshot>(R"({"name":"com.apple.os.update-1"})"), bare);
    // The identifier is the largest unsigned 64-bit value, 2^64 − 1, so passing through a signed
    // integer or a double on the way would change it. The false flag must still be written, since
    // it is present.
    const LocalSnapshot full{"s", 18446744073709551615ull, false};
    EXPECT_EQ(*json::encode(full), R"({"isPurgeable":false,"name":"s","transactionID":18446744073709551615})");
    EXPECT_EQ(*json::decode<LocalSnapshot>(*json::encode(full)), full);

    const APFSContainer container{"disk3", 500, 150, {volume("disk3s5", {"Data"}, 300)}};
    EXPECT_EQ(*json::encode(container),
              R"({"capacity":500,"free":150,"reference":"disk3","volumes":[{"capacityInUse":300,)"
              R"("deviceIdentifier":"disk3s5","name":"disk3s5","roles":["Data"]}]})");
    EXPECT_EQ(*json::decode<APFSContainer>(*json::encode(container)), container);
}

TEST(APFSModel, JSONDecodingIsStrictAboutRequiredKeys) {
    // Each text breaks one rule: a missing list, a number given as text, a volume without roles, a
    // role that is a number, and a capacity of 2^63, one more than a signed 64-bit field holds.
    const char* failing[] = {
        R"({"capacity":500,"free":150,"reference":"disk3"})",                 // no volumes
        R"({"capacity":"500","free":150,"reference":"disk3","volumes":[]})",  // wrong type
        R"({"capacity":500,"free":150,"reference":"disk3","volumes":[{"capacityInUse":1,"deviceIdentifier":"a","name":"a"}]})",
        R"({"capacity":500,"free":150,"reference":"disk3","volumes":[{"capacityInUse":1,"deviceIdentifier":"a","name":"a","roles":[1]}]})",
        R"({"capacity":9223372036854775808,"free":150,"reference":"disk3","volumes":[]})",
    };
    for (const char* text : failing) EXPECT_FALSE(json::decode<APFSContainer>(text)) << text;
    // The identifier is unsigned, so -1 must be refused and not wrapped to a huge number.
    EXPECT_FALSE(json::decode<LocalSnapshot>(R"({"transactionID":-1,"name":"s"})"));
    // Leniency has its place too: an unknown key is skipped, and null is accepted for an optional
    // field.
    EXPECT_TRUE(json::decode<LocalSnapshot>(R"({"name":"s","other":1,"isPurgeable":null})"));
}

}  // namespace
