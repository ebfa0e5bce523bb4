/*
 * Fixes the JSON conventions through two structs with hand-written converters, one nested in the
 * other both as a field and in an array. Decoding and encoding return either a value or an error
 * message, and the tests compare the exact messages, because they name the key at fault. The rest
 * covers the written text itself: key order, escaped slashes, broken UTF-8, numbers without a JSON
 * form and enumeration cases that carry a value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/Json.h"

namespace {

namespace json = support::json;
using json::Json;

struct Item {
    std::string name;
    std::uint32_t count = 0;
    std::int32_t delta = 0;
    std::optional<std::string> note;
    support::Date when;
    friend bool operator==(const Item&, const Item&) = default;
};

// The reads run in this order and the first failure ends the conversion, so a text with several
// faults reports the earliest one here, not the earliest in the text.
void from_json(const Json& j, Item& item) {
    item.name = json::field<std::string>(j, "name");
    item.count = json::field<std::uint32_t>(j, "count");
    item.delta = json::field<std::int32_t>(j, "delta");
    item.note = json::optionalField<std::string>(j, "note");
    item.when = json::field<support::Date>(j, "when");
}

void to_json(Json& j, const Item& item) {
    j = Json::object();
    j["name"] = item.name;
    j["count"] = item.count;
    j["delta"] = item.delta;
    // Adds the key only when there is a value, so an absent note leaves no trace instead of a
    // null.
    json::putOptional(j, "note", item.note);
    // Refuses a date that is not finite, which is what makes encoding such an item fail with a
    // message about the date.
    j["when"] = json::dateValue(item.when);
}

struct Holder {
    Item item;
    std::vector<Item> items;
};

void to_json(Json& j, const Holder& holder) {
    j = Json::object();
    j["item"] = json::toJson(holder.item);
    j["items"] = Json::array();
    for (const auto& item : holder.items) j["items"].push_back(json::toJson(item));
}

void from_json(const Json& j, Holder& holder) {
    holder.item = json::field<Item>(j, "item");
    // The array is fetched directly and not through a keyed read, so a failure in an element
    // starts its path at the index, as in "[1].count", without the name "items".
    holder.items = json::readArray<Item>(j.at("items"));
}

TEST(SupportJson, DecodesWithTheConventions) {
    struct Case {
        const char* text;
        std::optional<std::string> note;  // expected when decoding succeeds
        std::uint32_t count;
    };
    // The last row uses the largest 32-bit unsigned value and an unknown key, which is ignored.
    // 3.0 is accepted as an integer because it has no fractional part.
    const Case cases[] = {
        {R"({"name":"a","count":3,"delta":-2,"note":"n","when":1.5})", "n", 3},
        {R"({"name":"a","count":3,"delta":-2,"note":null,"when":1.5})", std::nullopt, 3},  // null reads as absent
        {R"({"name":"a","count":3,"delta":-2,"when":1.5})", std::nullopt, 3},              // missing reads as absent
        {R"({"name":"a","count":3.0,"delta":-2,"when":1.5})", std::nullopt, 3},            // exact integral number
        {R"({"name":"a","count":4294967295,"delta":-2,"when":1.5,"extra":true})", std::nullopt, 4294967295u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto item = json::decode<Item>(c.text);
        ASSERT_TRUE(item) << item.error().message;
        EXPECT_EQ(item->name, "a");
        EXPECT_EQ(item->count, c.count);
        EXPECT_EQ(item->delta, -2);
        EXPECT_EQ(item->note, c.note);
        EXPECT_EQ(item->when, support::Date{1.5});
    }
}

TEST(SupportJson, FailuresNameTheKeyAndTheProblem) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The range rows sit one step outside each type: 4294967296 is 2^32 for the unsigned count,
    // and 2147483648 and -2147483649 lie just beyond the signed delta. Faults of the whole text,
    // such as an array or a broken document, have no key in front.
    const Case cases[] = {
        {R"({"count":3,"delta":0,"when":0})", "name: missing key"},
        {R"({"name":null,"count":3,"delta":0,"when":0})", "name: null for a required key"},
        {R"({"name":5,"count":3,"delta":0,"when":0})", "name: expected a string"},
        {R"({"name":"a","count":-1,"delta":0,"when":0})", "count: integer out of range"},
        {R"({"name":"a","count":4294967296,"delta":0,"when":0})", "count: integer out of range"},
        {R"({"name":"a","count":3.5,"delta":0,"when":0})", "count: expected an integer"},
        {R"({"name":"a","count":1,"delta":2147483648,"when":0})", "delta: integer out of range"},
        {R"({"name":"a","count":1,"delta":-2147483649,"when":0})", "delta: integer out of range"},
        {R"({"name":"a","count":1,"delta":0,"when":"2026"})", "when: expected a date number"},
        {R"({"name":"a","count":1,"delta":0,"note":7,"when":0})", "note: expected a string"},
        {R"([1,2])", "expected an object"},
        {R"({"name":"a",)", "the data isn't valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto item = json::decode<Item>(c.text);
        ASSERT_FALSE(item);
        EXPECT_EQ(item.error().message, c.message);
    }
}

TEST(SupportJson, NestedFailuresGiveTheirPath) {
    const char* good = R"({"name":"a","count":1,"delta":0,"when":0})";
    // A good element always comes first in the array, so the one passed as second sits at index 1,
    // the index expected in the message below.
    auto text = [&](const std::string& item, const std::string& second) {
        return R"({"item":)" + item + R"(,"items":[)" + good + "," + second + "]}";
    };
    EXPECT_TRUE(json::decode<Holder>(text(good, good)));
    auto inItem = json::decode<Holder>(text(R"({"name":"a","delta":0,"when":0})", good));
    ASSERT_FALSE(inItem);
    // Here the outer key is part of the path, because the nested item is read through a keyed
    // field.
    EXPECT_EQ(inItem.error().message, "item.count: missing key");
    auto inArray = json::decode<Holder>(text(good, R"({"name":"a","count":-5,"delta":0,"when":0})"));
    ASSERT_FALSE(inArray);
    EXPECT_EQ(inArray.error().message, "[1].count: integer out of range");
}

TEST(SupportJson, EncodesSortedCompactAndLeavesOutAbsentOptionals) {
    Item item{"a/b", 1, -1, std::nullopt, support::Date{2.5}};
    auto text = json::encode(item);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"count":1,"delta":-1,"name":"a/b","when":2.5})");
    item.note = "x";
    // The note is now present, so this round trip covers the optional that the text above left
    // out.
    auto round = json::decode<Item>(*json::encode(item));
    ASSERT_TRUE(round);
    EXPECT_EQ(*round, item);

    // Keys come out in byte order, whatever order they were set in.
    Json keys = Json::object();
    // Bytes decide the order: "B" is 0x42, "_" is 0x5F, "a" is 0x61, and the accented letter
    // starts with 0xC3, after all ASCII. A key that is a prefix of another comes first, so "a"
    // precedes "aa".
    for (const char* key : {"b", "\xC3\xA9", "a", "_", "B", "aa"}) keys[key] = 0;
    EXPECT_EQ(json::dump(keys), "{\"B\":0,\"_\":0,\"a\":0,\"aa\":0,\"b\":0,\"\xC3\xA9\":0}");
}

TEST(SupportJson, SlashesAreEscapedOnlyOnRequest) {
    Json value = {{"path", "/tmp/a"}};
    EXPECT_EQ(json::dump(value), R"({"path":"/tmp/a"})");
    // JSON allows a slash to be written with or without the backslash, so both texts stand for the
    // same string.
    EXPECT_EQ(json::dump(value, {.escapeSlashes = true}), R"({"path":"\/tmp\/a"})");
    // Whatever the option, the text reads back to the same value.
    auto parsed = json::parse(json::dump(value, {.escapeSlashes = true}));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, value);
}

TEST(SupportJson, InvalidUTF8IsWrittenAsReplacementCharacters) {
    struct Case {
        std::string raw;
        std::string written;
    };
    // The literals are split after \xFF and \xBD because a hex escape takes in every hex digit
    // that follows, and "b" is one. EF BF BD is the replacement character U+FFFD in UTF-8.
    const Case cases[] = {
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"a\xE2\x82x", "\"a\xEF\xBF\xBDx\""},  // a truncated sequence is one replacement
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},    // valid text passes as is
    };
    for (const auto& c : cases) EXPECT_EQ(json::dump(Json(c.raw)), c.written);
}

TEST(SupportJson, ValuesWithoutAJsonFormFailToEncode) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    for (double bad : {std::nan(""), infinity, -infinity}) {
        Item item{"a", 1, 1, std::nullopt, support::Date{bad}};
        auto text = json::encode(item);
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().message, "a date is not a finite number");
        // Called directly, the check throws; encode turns the same kind of failure into a returned
        // error.
        EXPECT_THROW(json::finiteValue(bad), json::EncodeError);
        // Nested one level down, the whole document fails (and, under the sanitizers, leaks nothing).
        Holder holder{Item{"a", 1, 1, std::nullopt, support::Date{0}}, {item}};
        // The holder's own item is fine and only the array element is bad, so one failing element
        // is enough to refuse the whole text.
        EXPECT_FALSE(json::encode(holder));
    }
}

TEST(SupportJson, EnumCaseWithValue) {
    // The case name is the single outer key and its value sits under "_0", in the same shape for a
    // number and for a string.
    EXPECT_EQ(json::dump(json::caseWithValue("moved", 3)), R"({"moved":{"_0":3}})");
    EXPECT_EQ(json::dump(json::caseWithValue("failed", "no room")), R"({"failed":{"_0":"no room"}})");
}

}  // namespace
