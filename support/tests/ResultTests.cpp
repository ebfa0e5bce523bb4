/*
 * Exercises a result type that holds either a value or an error, and the precondition macros that
 * end the program when a condition doesn't hold. The ordinary tests read back what was stored; the
 * death tests run the wrong access in a child process and match what it prints.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/Precondition.h"
#include "support/Result.h"

namespace {

using support::Result;
using support::unexpected;

enum class Problem { notFound, denied };
using Text = Result<std::string, Problem>;
using Done = Result<void, Problem>;

TEST(SupportResult, HoldsValueOrError) {
    Text good = std::string("ready");
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(*good, "ready");
    EXPECT_EQ(good->size(), 5u);
    EXPECT_EQ(good.value_or("other"), "ready");

    Text bad = unexpected(Problem::denied);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), Problem::denied);
    EXPECT_EQ(bad.value_or("other"), "other");

    EXPECT_EQ(good, Text(std::string("ready")));
    EXPECT_NE(good, bad);
    // Two errors are equal only when their codes are, so denied differs from notFound.
    EXPECT_NE(bad, Text(unexpected(Problem::notFound)));
}

TEST(SupportResult, MovesMoveOnlyValues) {
    Result<std::unique_ptr<int>, Problem> r = std::make_unique<int>(7);
    // value() has to be called on an rvalue here: a unique_ptr can be moved out but not copied.
    std::unique_ptr<int> taken = std::move(r).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 7);
}

TEST(SupportResult, VoidResult) {
    Done ok;
    EXPECT_TRUE(ok.has_value());
    Done failed = unexpected(Problem::notFound);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), Problem::notFound);
    EXPECT_EQ(ok, Done());
    EXPECT_NE(ok, failed);
}

TEST(SupportResultDeathTest, MisuseStopsTheProgram) {
    // The threadsafe style starts the test program afresh for each death check instead of carrying
    // on in a bare fork, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Result<int, Problem> bad = unexpected(Problem::denied);
    EXPECT_DEATH((void)bad.value(), "Precondition failed: has_value\\(\\)");
    Result<int, Problem> good = 1;
    EXPECT_DEATH((void)good.error(), "Precondition failed");
    Done ok;
    EXPECT_DEATH((void)ok.error(), "Precondition failed");
}

TEST(SupportPreconditionDeathTest, LogsConditionPlaceAndMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int count = 3;
    // The pattern is a regular expression, hence the escaped parentheses and the open line number.
    EXPECT_DEATH(PARDLE_PRECONDITION(count < 2), "Precondition failed: count < 2 \\(.*ResultTests.cpp:[0-9]+\\)");
    EXPECT_DEATH(PARDLE_PRECONDITION_MSG(count == 0, "a second append"),
                 "Precondition failed: count == 0: a second append");
    PARDLE_PRECONDITION(count == 3);  // holds: nothing happens
}

}  // namespace
