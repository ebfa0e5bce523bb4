/*
 * Keeps one authorization reference in a mutex-guarded state block and runs the user's dialog on a
 * detached thread. A request creates the reference if none is held, counts itself as a user of it,
 * and waits for the answer with the mutex released. Dropping the reference meanwhile only records
 * how to free it; the last request to finish does the freeing.
 */
#include "helper-client/AdministratorAuthorization.h"

#include <thread>

#include "helper-protocol/HelperIdentity.h"

namespace helper_client {

using platform::AuthorizationFlags::extendRights;
using platform::AuthorizationFlags::interactionAllowed;
using platform::AuthorizationFlags::preAuthorize;
namespace Status = platform::AuthorizationStatusCode;

AdministratorAuthorization::AdministratorAuthorization(std::shared_ptr<platform::AdminAuthority> authority)
    : state_(std::make_shared<State>()) {
    state_->authority = std::move(authority);
}

// The caller's lock must be held on entry and is held again on return, but not during the free, so
// the state may have changed by then.
void AdministratorAuthorization::State::release(platform::AuthorizationHandle handle, std::uint32_t flags,
                                                std::unique_lock<std::mutex>& lock) {
    if (inUse.count(handle)) {
        // If revoke() runs during one open dialog, inUse is 1, so destroyRights is stored here and
        // used when that request brings the count to 0.
        deferredFree[handle] = flags;
        return;
    }
    lock.unlock();
    authority->free(handle, flags);
    lock.lock();
}

AdministratorAuthorization::~AdministratorAuthorization() {
    std::unique_lock lock(state_->mutex);
    if (auto handle = std::exchange(state_->reference, std::nullopt))
        state_->release(*handle, platform::AuthorizationFlags::defaults, lock);
}

support::Future<ObtainResult> AdministratorAuthorization::obtain(std::string prompt) {
    support::Promise<ObtainResult> promise;
    auto future = promise.future();
    // The thread shares ownership of the state, so the mutex and the authority outlive a holder
    // destroyed first.
    std::thread([state = state_, promise, prompt = std::move(prompt)]() mutable {
        platform::AuthorizationHandle handle;
        {
            std::unique_lock lock(state->mutex);
            if (!state->reference) {
                std::optional<platform::AuthorizationHandle> made;
                auto status = state->authority->create(made);
                if (status != Status::success || !made) {
                    if (made) state->authority->free(*made, platform::AuthorizationFlags::defaults);
                    lock.unlock();
                    promise.resolve(support::unexpected(AuthorizationFailure::denied(Status::internal)));
                    return;
                }
                state->reference = made;
            }
            handle = *state->reference;
            ++state->inUse[handle];
        }
        // Without a zero byte find() gives npos, the largest size, so the whole prompt is kept;
        // five bytes "ab\0cd" give 2.
        const std::string_view text(prompt.data(), std::min(prompt.size(), prompt.find('\0')));
        auto status = state->authority->copyRights(handle, helper_protocol::HelperIdentity::administratorRight, text,
                                                   interactionAllowed | extendRights | preAuthorize);
        {
            std::unique_lock lock(state->mutex);
            if (--state->inUse[handle] == 0) {
                // Erased before release(), which tests for the entry's presence, not its count,
                // and would otherwise defer the free again.
                state->inUse.erase(handle);
                auto deferred = state->deferredFree.find(handle);
                if (deferred != state->deferredFree.end()) {
                    auto flags = deferred->second;
                    state->deferredFree.erase(deferred);
                    state->release(handle, flags, lock);
                }
            }
        }
        if (status == Status::success)
            promise.resolve(ObtainResult{});
        else if (status == Status::canceled)
            promise.resolve(support::unexpected(AuthorizationFailure::cancelled()));
        else
            promise.resolve(support::unexpected(AuthorizationFailure::denied(status)));
    }).detach();
    return future;
}

std::optional<platform::AuthorizationExternalForm> AdministratorAuthorization::externalForm() {
    std::lock_guard lock(state_->mutex);
    if (!state_->reference) return std::nullopt;
    platform::AuthorizationExternalForm form{};
    if (state_->authority->makeExternalForm(*state_->reference, form) != Status::success) return std::nullopt;
    return form;
}

void AdministratorAuthorization::revoke() {
    std::unique_lock lock(state_->mutex);
    if (auto handle = std::exchange(state_->reference, std::nullopt))
        state_->release(*handle, platform::AuthorizationFlags::destroyRights, lock);
}

}  // namespace helper_client
