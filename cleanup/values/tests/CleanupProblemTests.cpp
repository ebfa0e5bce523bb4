/*
 * Pins the strings, JSON form, errno mapping and hash of CleanupProblem. The first test walks
 * allCleanupProblems beside a literal list, so the enumerators, their array and their strings have
 * to change together. The others cover text outside that list, system error numbers and hashing;
 * the tests share no state.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "cleanup/values/CleanupProblem.h"

namespace cleanup {
namespace {

using support::json::Json;

TEST(CleanupProblem, StringValuesInDeclarationOrderAndRoundTrip) {
    const char* expected[] = {
        "missing",       "changed",    "noLongerMatches", "inUse",      "locked",       "needsAdministrator",
        "leftForFinder", "notAllowed", "protected",       "appRunning", "toolNotFound", "commandFailed",
        "failed",        "cancelled"};
    // This has to stop the test on a mismatch: the loop indexes expected by the array's length and
    // would read past a shorter list.
    ASSERT_EQ(allCleanupProblems.size(), std::size(expected));
    for (size_t i = 0; i < allCleanupProblems.size(); ++i) {
        CleanupProblem problem = allCleanupProblems[i];
        // The array holds each case at its own enumerator value: missing at 0, protected at 8,
        // cancelled at 13.
        EXPECT_EQ(static_cast<size_t>(problem), i);
        EXPECT_EQ(toString(problem), expected[i]);
        EXPECT_EQ(cleanupProblemFromString(expected[i]), problem);
        EXPECT_EQ(support::json::encode(problem).value(), "\"" + std::string(expected[i]) + "\"");
        EXPECT_EQ(support::json::decode<CleanupProblem>("\"" + std::string(expected[i]) + "\"").value(), problem);
    }
}

TEST(CleanupProblem, UnknownStringsAreNoneAndFailToDecode) {
    // Matching is exact, so letter case and a trailing space count, and the enumerator's spelling
    // protected_ is not its string "protected".
    for (const char* text : {"NeedsAdministrator", "Missing", "", "protected_", "inuse", "failed "}) {
        EXPECT_EQ(cleanupProblemFromString(text), std::nullopt) << text;
        EXPECT_FALSE(support::json::decode<CleanupProblem>(Json(text).dump()).has_value()) << text;
    }
    // Only a JSON string decodes; a number is not taken as an enumerator's position, and null is a
    // failure rather than a default.
    EXPECT_FALSE(support::json::decode<CleanupProblem>("5").has_value());
    EXPECT_FALSE(support::json::decode<CleanupProblem>("null").has_value());
    EXPECT_EQ(support::json::decode<CleanupProblem>("\"needsAdministrator\"").value(),
              CleanupProblem::needsAdministrator);
}

TEST(CleanupProblem, ErrnoMapUsesThisSystemsNumbers) {
    struct Case {
        int error;
        CleanupProblem problem;
    } cases[] = {
        {EPERM, CleanupProblem::notAllowed},
        {ENOENT, CleanupProblem::missing},
        {EACCES, CleanupProblem::needsAdministrator},
        {ENOTDIR, CleanupProblem::missing},
        {ELOOP, CleanupProblem::changed},
        {EIO, CleanupProblem::failed},
        {EEXIST, CleanupProblem::failed},
        {EXDEV, CleanupProblem::failed},
#if defined(__linux__)
        {62, CleanupProblem::failed},  // ETIME here: numbers are read by their symbols, never by another system's
#endif
        {0, CleanupProblem::failed},
        {-1, CleanupProblem::failed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanupProblemOf(platform::SystemError{"open", "/x", c.error}), c.problem) << c.error;
}

TEST(CleanupProblem, HashesByCase) {
    std::hash<CleanupProblem> hash;
    EXPECT_EQ(hash(CleanupProblem::locked), hash(CleanupProblem::locked));
    EXPECT_NE(hash(CleanupProblem::locked), hash(CleanupProblem::inUse));
}

}  // namespace
}  // namespace cleanup
