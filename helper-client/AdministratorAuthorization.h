#pragma once
// The application's one holder of an administrator authorization. obtain() asks the administrator
// authority (a dialog) on a thread of its own and keeps the reference for as long as the holder
// lives; externalForm() hands out its 32 bytes; revoke() withdraws the rights and forgets it.
//
// A revoke() or the holder's destruction while an obtain() is still waiting for the user never
// frees the reference that request uses: the freeing is put off until the request has finished.
// Either way the holder is empty when revoke() returns.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/services/AdminAuthority.h"
#include "support/Future.h"
#include "support/Result.h"

namespace helper_client {

struct AuthorizationFailure {
    enum class Kind { denied, cancelled };
    Kind kind = Kind::denied;
    std::int32_t status = 0;  ///< the authority's status, for `denied`

    static AuthorizationFailure denied(std::int32_t status) { return {Kind::denied, status}; }
    static AuthorizationFailure cancelled() { return {Kind::cancelled, 0}; }
    friend bool operator==(const AuthorizationFailure& a, const AuthorizationFailure& b) {
        return a.kind == b.kind && (a.kind == Kind::cancelled || a.status == b.status);
    }
};

using ObtainResult = support::Result<void, AuthorizationFailure>;

class AdministratorAuthorization {
public:
    explicit AdministratorAuthorization(std::shared_ptr<platform::AdminAuthority> authority);
    /// Frees a held reference without destroying its rights.
    ~AdministratorAuthorization();
    AdministratorAuthorization(const AdministratorAuthorization&) = delete;
    AdministratorAuthorization& operator=(const AdministratorAuthorization&) = delete;

    /// Asks for the administrator right with this prompt (its UTF-8 bytes up to a first zero byte),
    /// on a new thread made for this request. Resolves with nothing, `cancelled` (the dialog was
    /// dismissed) or `denied` with the authority's status (-60008 when no reference could be made).
    /// There is no time-out: the dialog stays as long as the user leaves it open.
    support::Future<ObtainResult> obtain(std::string prompt);
    /// obtain(prompt).get().
    ObtainResult obtainAndWait(std::string prompt) { return obtain(std::move(prompt)).get(); }

    /// The 32-byte external form of the held reference; none without one or when it cannot be made.
    std::optional<platform::AuthorizationExternalForm> externalForm();
    /// Destroys the rights held by the reference and forgets it.
    void revoke();

private:
    struct State {
        std::shared_ptr<platform::AdminAuthority> authority;
        std::mutex mutex;
        std::optional<platform::AuthorizationHandle> reference;
        std::map<platform::AuthorizationHandle, int> inUse;                   // obtain requests under way
        std::map<platform::AuthorizationHandle, std::uint32_t> deferredFree;  // freed when no longer in use
        void release(platform::AuthorizationHandle handle, std::uint32_t flags, std::unique_lock<std::mutex>& lock);
    };
    std::shared_ptr<State> state_;
};

}  // namespace helper_client
