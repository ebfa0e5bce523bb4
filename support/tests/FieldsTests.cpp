/*
 * Shows that one list of fields per struct is enough to encode, decode and hash it, and to check
 * at compile time that no member was left out. The sample struct mixes numbers, optionals, an
 * enumeration, a nested struct and lists, so each kind passes through the same list. A fully
 * filled value serves both the round trip and the hash test. The decoding table also fixes the
 * error texts, including the path to a nested fault.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "support/EnumStrings.h"
#include "support/Fields.h"

namespace fields_test {

namespace json = support::json;
using json::Json;

enum class Colour { red, deepBlue };
// Indexed by the enumerator's value, so the order must follow the enumeration. An enumerator added
// without a name here would make toString read past the end.
constexpr std::array<std::string_view, 2> colourNames{"red", "deepBlue"};
inline std::string_view toString(Colour colour) {
    return colourNames[static_cast<std::size_t>(colour)];
}
inline void to_json(Json& j, Colour colour) {
    j = std::string(toString(colour));
}
inline void from_json(const Json& j, Colour& colour) {
    auto parsed = support::enumFromName<Colour>(colourNames, json::read<std::string>(j));
    // This must leave the function, because the next line dereferences the result. The decoder
    // puts the key in front of the text, which gives "colour: unknown colour".
    if (!parsed) json::fail("unknown colour");
    colour = *parsed;
}

struct Inner {
    std::int32_t number = 0;
    std::optional<std::string> label;
    // The enclosing struct's defaulted comparison depends on this one, since it compares nested
    // values, a list of them and an optional one.
    friend bool operator==(const Inner&, const Inner&) = default;
};

// Listed in an order other than the keys' byte order.
struct Sample {
    std::string name;
    std::uint8_t small = 0;
    double ratio = 0;
    support::Date when;
    std::optional<std::int64_t> count;
    Colour colour = Colour::red;
    Inner inner;
    std::vector<Inner> list;
    std::optional<Inner> extra;
    std::vector<std::string> tags;
    friend bool operator==(const Sample&, const Sample&) = default;
};

struct Pair {
    int first = 0;
    int second = 0;
};

}  // namespace fields_test

PARDLE_FIELDS(fields_test::Inner, number, label);
// The order here is the order in which forEachField visits the members; the JSON text sorts its
// keys instead. A new member has to be added here, or the assertion below fails.
PARDLE_FIELDS(fields_test::Sample, name, small, ratio, when, count, colour, inner, list, extra, tags);

// A list that leaves out a member, declared by hand: the check that every member is listed fails.
template <>
struct support::fields::Description<fields_test::Pair> {
    using Self = fields_test::Pair;
    static constexpr auto list = std::tuple{support::fields::field("first", &Self::first)};
};
// Two members but only one listed, so the answer must be false. Without this a check that accepted
// everything would go unnoticed.
static_assert(!support::fields::listsEveryMember<fields_test::Pair>());
static_assert(support::fields::listsEveryMember<fields_test::Sample>());
// The hash test builds one variant per field and relies on the same number, so the two change
// together.
static_assert(support::fields::fieldCount<fields_test::Sample>() == 10);

namespace {

using namespace fields_test;

// Every field differs from its default, so a field lost in encoding or decoding shows up in the
// comparison. The fractions 0.5 and 10.25 are exact in binary, which keeps their text short and
// the round trip exact.
Sample fullSample() {
    Sample s;
    s.name = "a/b";
    s.small = 255;
    s.ratio = 0.5;
    s.when = support::Date{10.25};
    s.count = -3;
    s.colour = Colour::deepBlue;
    s.inner = Inner{7, "seven"};
    s.list = {Inner{1, std::nullopt}, Inner{2, "two"}};
    s.extra = Inner{-1, std::nullopt};
    s.tags = {"x", "y"};
    return s;
}

TEST(SupportFields, NamesTheFieldsInListOrder) {
    std::vector<std::string_view> names;
    support::fields::forEachField<Sample>([&](const auto& f) { names.push_back(f.name); });
    EXPECT_EQ(names, (std::vector<std::string_view>{"name", "small", "ratio", "when", "count", "colour", "inner",
                                                    "list", "extra", "tags"}));
}

TEST(SupportFields, EncodesEachFieldUnderItsName) {
    struct Case {
        const char* what;
        Sample value;
        std::string text;
    };
    // Expected texts have their keys in byte order, not list order. Empty strings and lists are
    // still written; only an absent optional gives no key, also inside a nested value.
    const std::vector<Case> cases{
        {"defaults: absent optionals left out", Sample{},
         R"({"colour":"red","inner":{"number":0},"list":[],"name":"","ratio":0.0,"small":0,"tags":[],"when":0.0})"},
        {"every field", fullSample(),
         R"({"colour":"deepBlue","count":-3,"extra":{"number":-1},"inner":{"label":"seven","number":7},)"
         R"("list":[{"number":1},{"label":"two","number":2}],"name":"a/b","ratio":0.5,"small":255,)"
         R"("tags":["x","y"],"when":10.25})"},
    };
    for (const auto& c : cases) {
        auto text = json::encode(c.value);
        ASSERT_TRUE(text) << c.what;
        EXPECT_EQ(*text, c.text) << c.what;
        auto back = json::decode<Sample>(*text);
        ASSERT_TRUE(back) << c.what << ": " << back.error().message;
        EXPECT_EQ(*back, c.value) << c.what;
    }
}

TEST(SupportFields, RefusesToEncodeANumberThatIsNotFinite) {
    Sample ratio;
    ratio.ratio = std::nan("");
    Sample when;
    when.when = support::Date{std::numeric_limits<double>::infinity()};
    // JSON has no form for NaN or infinity. The plain number and the date are tried separately,
    // each in an otherwise encodable value.
    EXPECT_FALSE(json::encode(ratio));
    EXPECT_FALSE(json::encode(when));
}

TEST(SupportFields, DecodesWithTheConventions) {
    // Kept without the outer braces and without a trailing comma, so that a case can append
    // further keys before closing the object.
    const std::string base = R"("name":"n","small":1,"ratio":2,"when":3,"colour":"red","inner":{"number":4},)"
                             R"("list":[],"tags":["t"])";
    Sample expected;
    expected.name = "n";
    expected.small = 1;
    expected.ratio = 2;
    expected.when = support::Date{3};
    expected.inner = Inner{4, std::nullopt};
    expected.tags = {"t"};

    struct Case {
        const char* what;
        std::string text;
        std::optional<Sample> value;  // none: the decoding fails
        // Empty by default, so rows that expect success can leave it out; it is compared only when
        // the value is absent.
        std::string message = {};     // the failure's text
    };
    Sample withCount = expected;
    withCount.count = 9;
    Sample withExtra = expected;
    withExtra.extra = Inner{5, "five"};
    // The row with null for a required key repeats "name" after the one in the base text, and the
    // later value is the one read. In failure texts nested keys are joined by dots and elements
    // carry a zero-based index: the empty second element of the list gives "list[1].number:
    // missing key".
    const std::vector<Case> cases{
        {"all required keys", "{" + base + "}", expected},
        {"an unknown key is ignored", "{" + base + R"(,"other":[1,2])" + "}", expected},
        {"null reads as absent", "{" + base + R"(,"count":null,"extra":null)" + "}", expected},
        {"optionals present", "{" + base + R"(,"count":9)" + "}", withCount},
        {"nested optional value", "{" + base + R"(,"extra":{"number":5,"label":"five"})" + "}", withExtra},
        {"an integral number written with a fraction",
         R"({"name":"n","small":1.0,"ratio":2,"when":3,)"
         R"("colour":"red","inner":{"number":4},"list":[],"tags":["t"]})",
         expected},
        {"not an object", "[1]", std::nullopt, "expected an object"},
        {"a missing key", R"({"small":1,"ratio":2,"when":3,"colour":"red","inner":{"number":4},"list":[],"tags":[]})",
         std::nullopt, "name: missing key"},
        {"null for a required key", "{" + base + R"(,"name":null)" + "}", std::nullopt,
         "name: null for a required key"},
        {"a wrong type",
         R"({"name":5,"small":1,"ratio":2,"when":3,"colour":"red","inner":{"number":4},)"
         R"("list":[],"tags":[]})",
         std::nullopt, "name: expected a string"},
        {"an integer out of its field's range",
         R"({"name":"n","small":256,"ratio":2,"when":3,"colour":"red",)"
         R"("inner":{"number":4},"list":[],"tags":[]})",
         std::nullopt, "small: integer out of range"},
        {"an unknown enumeration string",
         R"({"name":"n","small":1,"ratio":2,"when":3,"colour":"green",)"
         R"("inner":{"number":4},"list":[],"tags":[]})",
         std::nullopt, "colour: unknown colour"},
        {"a wrong type inside a nested value",
         R"({"name":"n","small":1,"ratio":2,"when":3,"colour":"red",)"
         R"("inner":{"number":"4"},"list":[],"tags":[]})",
         std::nullopt, "inner.number: expected an integer"},
        {"a wrong type inside an optional nested value", "{" + base + R"(,"extra":{"number":1,"label":2})" + "}",
         std::nullopt, "extra.label: expected a string"},
        {"a wrong element of an array",
         R"({"name":"n","small":1,"ratio":2,"when":3,"colour":"red",)"
         R"("inner":{"number":4},"list":[{"number":1},{}],"tags":[]})",
         std::nullopt, "list[1].number: missing key"},
        {"an array that is not one",
         R"({"name":"n","small":1,"ratio":2,"when":3,"colour":"red",)"
         R"("inner":{"number":4},"list":[],"tags":"t"})",
         std::nullopt, "tags: expected an array"},
    };
    for (const auto& c : cases) {
        auto decoded = json::decode<Sample>(c.text);
        if (c.value) {
            ASSERT_TRUE(decoded) << c.what << ": " << decoded.error().message;
            EXPECT_EQ(*decoded, *c.value) << c.what;
        } else {
            ASSERT_FALSE(decoded) << c.what;
            EXPECT_EQ(decoded.error().message, c.message) << c.what;
        }
    }
}

TEST(SupportFields, EqualValuesHashAlikeAndEachFieldTakesPart) {
    const Sample full = fullSample();
    EXPECT_EQ(std::hash<Sample>{}(full), std::hash<Sample>{}(fullSample()));

    // Ten copies, each changed in a single field. A new field needs another copy here and a higher
    // set size below.
    std::vector<Sample> variants(10, full);
    variants[0].name = "other";
    variants[1].small = 1;
    variants[2].ratio = 0.25;
    variants[3].when = support::Date{11};
    variants[4].count.reset();
    variants[5].colour = Colour::red;
    variants[6].inner.label.reset();
    variants[7].list.pop_back();
    variants[8].extra.reset();
    variants[9].tags.push_back("z");
    std::unordered_set<Sample> set{full};
    for (const auto& v : variants) {
        EXPECT_NE(v, full);
        // Unequal values may share a hash in general. These fixed ones must not, which shows that
        // each field reaches the hash, including the label inside the nested value.
        EXPECT_NE(std::hash<Sample>{}(v), std::hash<Sample>{}(full));
        set.insert(v);
    }
    // The full value and its ten distinct variants make 11.
    EXPECT_EQ(set.size(), 11u);
    // A value built separately is found, so lookup goes by content: equal hash first, then
    // equality.
    EXPECT_EQ(set.count(fullSample()), 1u);
}

}  // namespace
