/*
 * Checks how AdministratorAuthorization turns authority statuses into results and how long it
 * holds on to its reference. A fake authority plays queued statuses and records the create, copy
 * and free calls, so the tests can count dialogs and see which handle was used. The last test
 * wraps that fake in one that holds its dialog open, to revoke while a request is still running.
 */
#include <gtest/gtest.h>

#include <future>

#include "helper-client/AdministratorAuthorization.h"

namespace {

using namespace helper_client;
namespace Status = platform::AuthorizationStatusCode;

TEST(AdminAuthorizationObtain, StatusesMapToOutcomesAndTheReferenceStays) {
    struct Case {
        platform::AuthorizationStatus status;
        ObtainResult expected;
    };
    // The codes are written out as numbers on the expected side, so a changed constant shows up.
    // -1 stands for a status without a case of its own: it comes back as denied with the same
    // number.
    const Case cases[] = {
        {Status::success, ObtainResult{}},
        {Status::canceled, support::unexpected(AuthorizationFailure::cancelled())},
        {Status::denied, support::unexpected(AuthorizationFailure::denied(-60005))},
        {Status::interactionNotAllowed, support::unexpected(AuthorizationFailure::denied(-60007))},
        {-1, support::unexpected(AuthorizationFailure::denied(-1))},
    };
    for (const auto& c : cases) {
        // Each case has its own authority, so its handles and call counts start afresh.
        auto authority = std::make_shared<platform::FakeAdminAuthority>();
        AdministratorAuthorization authorization(authority);
        // Constructing the object creates no reference; that waits for the first request.
        EXPECT_EQ(authorization.externalForm(), std::nullopt);
        // Just one status is queued. The second request below finds the queue empty, and the fake
        // then answers with success.
        authority->queueCopyStatuses({c.status});
        EXPECT_EQ(authorization.obtainAndWait("prompt"), c.expected) << c.status;
        // Whatever the answer, the reference was made and is kept.
        EXPECT_EQ(authorization.externalForm(), platform::FakeAdminAuthority::formOf(1));
        EXPECT_TRUE(authorization.obtainAndWait("again"));
        EXPECT_EQ(authority->createCount(), 1);
        ASSERT_EQ(authority->copyCalls().size(), 2u);
        // The second request asks with handle 1 again, so a refusal or a cancel doesn't cost a new
        // reference.
        EXPECT_EQ(authority->copyCalls()[1].handle, 1u);
    }
}

TEST(AdminAuthorizationObtain, FailedCreationIsInternalDenialAndStoresNothing) {
    for (bool givesHandle : {false, true}) {
        auto authority = std::make_shared<platform::FakeAdminAuthority>();
        // Two ways to fail: a success status without a handle, and status -60001 with one. Both
        // must end as denied(-60008), so the authority's own code is not passed on.
        authority->setCreateStatus(givesHandle ? -60001 : Status::success, givesHandle);
        AdministratorAuthorization authorization(authority);
        EXPECT_EQ(authorization.obtainAndWait("p"),
                  ObtainResult(support::unexpected(AuthorizationFailure::denied(-60008))));
        EXPECT_EQ(authorization.externalForm(), std::nullopt);
        EXPECT_TRUE(authority->copyCalls().empty());
    }
}

TEST(AdminAuthorizationObtain, PromptIsPassedAsItsUTF8BytesUpToAZeroByte) {
    auto authority = std::make_shared<platform::FakeAdminAuthority>();
    AdministratorAuthorization authorization(authority);
    // The literal is split after \x99 because a hex escape takes in every hex digit that follows,
    // and the "a" of "administrateur" is one.
    ASSERT_TRUE(
        authorization.obtainAndWait("Mot de passe d\xE2\x80\x99"
                                    "administrateur \xC3\xA9"));
    // The length is given because a plain literal would end at the zero byte: 6 + 1 + 5 = 12. Only
    // the 6 bytes before the zero are expected to arrive.
    ASSERT_TRUE(authorization.obtainAndWait(std::string("before\0after", 12)));
    auto calls = authority->copyCalls();
    EXPECT_EQ(calls[0].prompt,
              "Mot de passe d\xE2\x80\x99"
              "administrateur \xC3\xA9");
    // Counted in bytes, not characters: 14 + 3 for the apostrophe + 15 + 2 for the accented letter
    // = 34, for 31 characters.
    EXPECT_EQ(calls[0].prompt.size(), 34u);
    EXPECT_EQ(calls[1].prompt, "before");
}

// Both endings free the reference, but with different flags: 8 from revoke(), 0 from the
// destructor.
TEST(AdminAuthorizationRevoke, RevokeDestroysRightsAndDestructionKeepsThem) {
    auto authority = std::make_shared<platform::FakeAdminAuthority>();
    {
        AdministratorAuthorization authorization(authority);
        // With nothing obtained yet, revoking has nothing to free.
        authorization.revoke();
        EXPECT_TRUE(authority->freeCalls().empty());
        ASSERT_TRUE(authorization.obtainAndWait("p"));
        authorization.revoke();
        EXPECT_EQ(authorization.externalForm(), std::nullopt);
        ASSERT_EQ(authority->freeCalls().size(), 1u);
        EXPECT_EQ(authority->freeCalls()[0].flags, 8u);
        ASSERT_TRUE(authorization.obtainAndWait("p"));
        // After a revoke the next request creates a second reference, which the destructor frees
        // at the end of this scope.
        EXPECT_EQ(authority->createCount(), 2);
    }
    ASSERT_EQ(authority->freeCalls().size(), 2u);
    EXPECT_EQ(authority->freeCalls()[1].handle, 2u);
    EXPECT_EQ(authority->freeCalls()[1].flags, 0u);
}

// An authority whose dialog stays open until the test closes it.
class BlockingAuthority final : public platform::AdminAuthority {
public:
    // Does the recording; the overrides pass their calls on to it, so tests read the results here.
    platform::FakeAdminAuthority inner;
    std::promise<void> entered;
    std::promise<void> release;
    // Must stay below release, since members are initialized in declaration order and this one is
    // made from it.
    std::shared_future<void> released = release.get_future().share();

    platform::AuthorizationStatus create(std::optional<platform::AuthorizationHandle>& handle) override {
        return inner.create(handle);
    }
    platform::AuthorizationStatus copyRights(platform::AuthorizationHandle handle, std::string_view right,
                                             std::string_view prompt, std::uint32_t flags) override {
        entered.set_value();
        released.wait();
        return inner.copyRights(handle, right, prompt, flags);
    }
    platform::AuthorizationStatus makeExternalForm(platform::AuthorizationHandle handle,
                                                   platform::AuthorizationExternalForm& form) override {
        return inner.makeExternalForm(handle, form);
    }
    void free(platform::AuthorizationHandle handle, std::uint32_t flags) override { inner.free(handle, flags); }
};

// Waiting on entered makes sure the request is inside the dialog when revoke() runs. Its handle is
// still in use then, so no free call may appear until the dialog has closed.
TEST(AdminAuthorizationRevoke, RevokeDuringAnOpenDialogDefersTheFreeing) {
    auto authority = std::make_shared<BlockingAuthority>();
    AdministratorAuthorization authorization(authority);
    auto pending = authorization.obtain("p");
    authority->entered.get_future().wait();
    authorization.revoke();
    // The external form is gone at once, although the handle itself is freed later.
    EXPECT_EQ(authorization.externalForm(), std::nullopt);
    EXPECT_TRUE(authority->inner.freeCalls().empty());
    authority->release.set_value();
    // The request that was already running still reports its own success in spite of the revoke.
    EXPECT_TRUE(pending.get());
    // The continuation resolved after the bookkeeping: the deferred freeing has happened.
    ASSERT_EQ(authority->inner.freeCalls().size(), 1u);
    EXPECT_EQ(authority->inner.freeCalls()[0].flags, 8u);
}

}  // namespace
