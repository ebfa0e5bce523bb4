#pragma once
// The administrator authority: obtaining an administrator's consent for a right, shaped like the
// authorization calls the application was designed around (create a reference, copy rights with a
// prompt and flags, make a 32-byte external form, free with or without destroying rights), so that
// the application's holder of the authorization keeps its exact rules.
//
// On Linux (PolkitAuthority) the right is a polkit action checked with pkcheck for this very process
// (or for the subject the caller names: the helper names its peer), with user interaction: polkit's
// agent shows the dialog. The 32-byte external form is random
// bytes that only name the held reference; it grants nothing by itself, and the privileged helper
// checks the calling process with polkit on its own (see helper-protocol/CallerChecks.h).
// Tests use FakeAdminAuthority, which answers scripted statuses.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Statuses, with the values of the authorization interface the application expects.
using AuthorizationStatus = std::int32_t;
namespace AuthorizationStatusCode {
inline constexpr AuthorizationStatus success = 0;
inline constexpr AuthorizationStatus denied = -60005;
inline constexpr AuthorizationStatus canceled = -60006;
inline constexpr AuthorizationStatus interactionNotAllowed = -60007;
inline constexpr AuthorizationStatus internal = -60008;
}  // namespace AuthorizationStatusCode

/// Flags of copyRights and free.
namespace AuthorizationFlags {
inline constexpr std::uint32_t defaults = 0;
inline constexpr std::uint32_t interactionAllowed = 1;
inline constexpr std::uint32_t extendRights = 2;
inline constexpr std::uint32_t destroyRights = 8;
inline constexpr std::uint32_t preAuthorize = 16;
}  // namespace AuthorizationFlags

using AuthorizationHandle = std::uint64_t;
using AuthorizationExternalForm = std::array<std::uint8_t, 32>;

class AdminAuthority {
public:
    virtual ~AdminAuthority() = default;
    /// A new reference holding no rights; on success `handle` is set.
    virtual AuthorizationStatus create(std::optional<AuthorizationHandle>& handle) = 0;
    /// Asks for `right` on the reference; blocks while a dialog is shown. `prompt` is the dialog's text.
    virtual AuthorizationStatus copyRights(AuthorizationHandle handle, std::string_view right, std::string_view prompt,
                                           std::uint32_t flags) = 0;
    virtual AuthorizationStatus makeExternalForm(AuthorizationHandle handle, AuthorizationExternalForm& form) = 0;
    /// Forgets the reference; with destroyRights, also withdraws what it was granted.
    virtual void free(AuthorizationHandle handle, std::uint32_t flags) = 0;
};

/// A process as polkit names it (its unix-process subject): the pid, the start time that tells it
/// from a later process with the same pid, and the user polkit is to judge. pkcheck takes no
/// process descriptor, so these three are all it can be given.
struct PolkitSubject {
    pid_t pid = 0;
    std::uint64_t startTime = 0;
    uid_t uid = 0;
    friend bool operator==(const PolkitSubject&, const PolkitSubject&) = default;
};

/// polkit through pkcheck.
class PolkitAuthority final : public AdminAuthority {
public:
    struct Options {
        std::string actionID;  ///< "<app id>.helper.admin"
        std::string pkcheckPath = "/usr/bin/pkcheck";
        pid_t process = 0;  ///< 0: this process
        /// How long pkcheck may take before the answer counts as an internal failure (the child
        /// is killed); none: no limit (a dialog may be open for a long time).
        std::optional<std::chrono::milliseconds> timeout = std::nullopt;
        /// The subject, fixed by the caller (the helper's peer, with the user it connected as);
        /// none: `process`, as /proc names it at each check.
        std::optional<PolkitSubject> subject = std::nullopt;
    };
    explicit PolkitAuthority(Options options);

    AuthorizationStatus create(std::optional<AuthorizationHandle>& handle) override;
    /// pkcheck --action-id <action> --process <pid>,<start time>,<uid> [--allow-user-interaction]
    /// --detail polkit.message <prompt>. Exit 0 success, 1 denied, 2 interaction not allowed,
    /// 3 (the dialog was dismissed) canceled, anything else internal.
    AuthorizationStatus copyRights(AuthorizationHandle handle, std::string_view right, std::string_view prompt,
                                   std::uint32_t flags) override;
    AuthorizationStatus makeExternalForm(AuthorizationHandle handle, AuthorizationExternalForm& form) override;
    /// With destroyRights: pkcheck --revoke-temp (polkit's retained authorizations of the session).
    void free(AuthorizationHandle handle, std::uint32_t flags) override;

    /// The --process argument for a process: "<pid>,<start time>,<uid>" from /proc; none when unreadable.
    static std::optional<std::string> processSubject(pid_t process);
    /// The --process argument for a subject: "<pid>,<start time>,<uid>".
    static std::string subjectArgument(const PolkitSubject& subject);

private:
    Options options_;
    std::mutex mutex_;
    AuthorizationHandle next_ = 1;
    std::map<AuthorizationHandle, AuthorizationExternalForm> forms_;
};

/// A scripted authority for tests.
class FakeAdminAuthority final : public AdminAuthority {
public:
    struct CopyCall {
        AuthorizationHandle handle;
        std::string right;
        std::string prompt;
        std::uint32_t flags;
    };
    struct FreeCall {
        AuthorizationHandle handle;
        std::uint32_t flags;
    };

    /// Status of the next create (success by default).
    void setCreateStatus(AuthorizationStatus status, bool givesHandle = true);
    /// Statuses the next copyRights calls answer, in order; success once the list is used up.
    void queueCopyStatuses(std::vector<AuthorizationStatus> statuses);
    void setExternalFormStatus(AuthorizationStatus status);

    AuthorizationStatus create(std::optional<AuthorizationHandle>& handle) override;
    AuthorizationStatus copyRights(AuthorizationHandle handle, std::string_view right, std::string_view prompt,
                                   std::uint32_t flags) override;
    AuthorizationStatus makeExternalForm(AuthorizationHandle handle, AuthorizationExternalForm& form) override;
    void free(AuthorizationHandle handle, std::uint32_t flags) override;

    int createCount() const;
    std::vector<CopyCall> copyCalls() const;
    std::vector<FreeCall> freeCalls() const;
    int externalFormCount() const;
    /// The external form the fake gives for a handle (its bytes are the handle, repeated).
    static AuthorizationExternalForm formOf(AuthorizationHandle handle);

private:
    mutable std::mutex mutex_;
    AuthorizationStatus createStatus_ = AuthorizationStatusCode::success;
    bool createGivesHandle_ = true;
    AuthorizationStatus externalFormStatus_ = AuthorizationStatusCode::success;
    std::deque<AuthorizationStatus> copyStatuses_;
    AuthorizationHandle next_ = 1;
    int createCount_ = 0;
    int externalFormCount_ = 0;
    std::vector<CopyCall> copyCalls_;
    std::vector<FreeCall> freeCalls_;
};

}  // namespace platform
