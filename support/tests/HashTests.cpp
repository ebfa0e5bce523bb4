#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "support/Hash.h"

namespace {

using support::hashValues;

namespace own {
/// A type whose hash is given beside it rather than as a std::hash.
struct Pair {
    int a = 0;
    int b = 0;
};
std::size_t hashValue(const Pair& p) {
    return hashValues(p.a, p.b);
}
}  // namespace own

using List = std::vector<int>;
using OptionalText = std::optional<std::string>;

TEST(SupportHash, NeighboursThatShareTheirElementsHashApart) {
    // Each row: two field lists that hold the same elements in the same order, split differently
    // between neighbouring fields (or an absent value where the other has a present one).
    struct Case {
        const char* what;
        std::size_t a;
        std::size_t b;
    };
    const std::vector<Case> cases{
        {"the element of a list moves to its neighbour", hashValues(List{}, List{1}), hashValues(List{1}, List{})},
        {"two lists against one", hashValues(List{1}, List{2}), hashValues(List{1, 2}, List{})},
        {"absent against present and empty", hashValues(OptionalText{}, std::string("x")),
         hashValues(OptionalText{""}, std::string("x"))},
        {"absent against present and zero", hashValues(std::optional<int>{}), hashValues(std::optional<int>{0})},
        {"a variant's alternative with the same value", hashValues(std::variant<int, long>{std::in_place_index<0>, 7}),
         hashValues(std::variant<int, long>{std::in_place_index<1>, 7L})},
        {"a map's key and value swap", hashValues(std::map<int, int>{{1, 2}}), hashValues(std::map<int, int>{{2, 1}})},
        {"fields swap", hashValues(std::string("a"), std::string("b")), hashValues(std::string("b"), std::string("a"))},
        {"a hash given beside the type", hashValues(own::Pair{1, 2}), hashValues(own::Pair{2, 1})},
    };
    for (const auto& c : cases) EXPECT_NE(c.a, c.b) << c.what;
}

TEST(SupportHash, EqualValuesHashAlikeWhateverTheirHistory) {
    std::vector<int> grown;
    grown.reserve(64);
    for (int i : {3, 1, 2}) grown.push_back(i);
    EXPECT_EQ(hashValues(grown, std::set<int>{2, 1, 3}), hashValues(List{3, 1, 2}, std::set<int>{1, 2, 3}));
    EXPECT_EQ(hashValues(own::Pair{1, 2}, OptionalText{"x"}), hashValues(own::Pair{1, 2}, OptionalText{"x"}));
    // A set of field lists keeps one of each.
    std::unordered_set<std::size_t> seen;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) seen.insert(hashValues(a, b));
    EXPECT_EQ(seen.size(), 400u);
}

}  // namespace
