/*
 * Checks which move requests the validator turns down and with which failure, and what target it
 * returns for those it accepts. Each test builds a RootWorld, hands a rule matcher to a validator
 * and calls check with a path, a node kind and a rule identifier. Refusals are compared as whole
 * failures, accepted targets field by field.
 */
#include <gtest/gtest.h>

#include "helper/core/MoveValidator.h"
#include "helper/core/tests/RootFixture.h"

namespace {

using namespace helper::testing;
using cleanup::CleanupProblem;
using helper_protocol::HelperFailure;
using helper_protocol::MoveRequest;
using node_model::NodeKind;

TEST(MoveValidator, RefusalsInOrder) {
    RootWorld world;
    helper::MoveValidator validator(world.matcher);
    const std::string& s = world.system;
    // These 26 bytes are meant to meet the size condition of the test.big rule, so that the last
    // case gets as far as the refusal about your own files.
    writeFile(s + "/big/x", "well over the minimum size");
    const HelperFailure invalidPath = HelperFailure::invalidRequest("path");
    auto refused = [](std::string detail) {
        return HelperFailure{CleanupProblem::protected_, false, std::move(detail)};
    };
    struct Case {
        MoveRequest request;
        HelperFailure failure;
    };
    // Eight malformed paths come first. The one with a NUL passes its length, 3, because a string
    // made from the literal alone would stop at "a" and be well formed. The long one is a slash
    // and 1023 letters, 1024 bytes in all.
    const std::vector<Case> cases{
        {{"/", NodeKind::directory, "test.cache"}, invalidPath},
        {{"relative/x", NodeKind::file, "test.cache"}, invalidPath},
        {{s + "/cache/x/", NodeKind::file, "test.cache"}, invalidPath},
        {{s + "/cache//x", NodeKind::file, "test.cache"}, invalidPath},
        {{s + "/cache/./x", NodeKind::file, "test.cache"}, invalidPath},
        {{s + "/cache/../x", NodeKind::file, "test.cache"}, invalidPath},
        {{s + "/cache/" + std::string("a\0b", 3), NodeKind::file, "test.cache"}, invalidPath},
        {{"/" + std::string(1023, 'x'), NodeKind::file, "test.cache"}, invalidPath},
        // A denylisted path that a rule matches is refused for the denylist, not for its rule.
        {{"/etc/passwd", NodeKind::file, "test.etc"}, refused("on the denylist")},
        {{s + "/elsewhere", NodeKind::file, "test.cache"}, refused("no rule matches it")},
        {{s + "/cache/x", NodeKind::file, "Test.Cache"}, refused("another rule matches it: test.cache")},
        {{s + "/tool/x", NodeKind::file, "test.tool"}, refused("its rule doesn't move it to the Trash")},
        {{s + "/keep", NodeKind::directory, "test.keep"}, refused("its rule keeps this folder")},
        {{s + "/big/x", NodeKind::file, "test.big"},
         refused("its rule describes your own files, which never need an administrator")},
    };
    for (const auto& c : cases) {
        auto result = validator.check(c.request);
        // Stops at the first accepted request, since a successful result has no error to compare.
        ASSERT_FALSE(result) << c.request.path;
        EXPECT_EQ(result.error(), c.failure) << c.request.path;
        EXPECT_FALSE(result.error().notAuthorized);
    }
}

TEST(MoveValidator, AcceptedTargets) {
    RootWorld world;
    helper::MoveValidator validator(world.matcher);
    // A contents-only rule moves what is inside its folder.
    auto inside = validator.check({world.system + "/keep/x", NodeKind::file, "test.keep"});
    // The message is evaluated only when the assertion fails, so error() isn't read from a
    // successful result.
    ASSERT_TRUE(inside) << inside.error().detail.value_or("");
    EXPECT_EQ(inside->path, world.system + "/keep/x");
    EXPECT_EQ(inside->logicalPath, world.system + "/keep/x");
    EXPECT_EQ(inside->node, node_model::NodeID::root);
    EXPECT_EQ(inside->kind, NodeKind::file);
    EXPECT_FALSE(inside->conditions);

    // Inside the caller's home the catalog form starts with "~".
    auto worldWithHomeRule = [&] {
        std::vector<rules::Rule> list{makeRule("home.cache", {"~/.cache/thing"})};
        auto catalog =
            rules::RuleCatalog::assemble(std::move(list), {rules::RuleGroup{"g", "G", rules::Rule::Category::other}});
        return std::make_shared<const rules::RuleMatcher>(std::move(catalog).value(),
                                                          rules::PathContext("/", world.home),
                                                          rules::Denylist::builtIn(), support::Date{});
    }();
    helper::MoveValidator home(worldWithHomeRule);
    auto inHome = home.check({world.home + "/.cache/thing", NodeKind::directory, "home.cache"});
    ASSERT_TRUE(inHome) << inHome.error().detail.value_or("");
    // The home prefix gives way to "~", whereas the path under the system folder above has the
    // same text in both forms.
    EXPECT_EQ(inHome->logicalPath, "~/.cache/thing");
    EXPECT_EQ(inHome->kind, NodeKind::directory);
}

}  // namespace
