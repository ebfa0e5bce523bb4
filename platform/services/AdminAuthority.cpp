#include "platform/services/AdminAuthority.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/ProcessLauncher.h"

namespace platform {

namespace {

// Fills the whole buffer or returns false. getrandom may deliver fewer bytes than asked, so each
// round continues at the offset already reached.
bool randomBytes(std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::getrandom(out + done, size - done, 0);
        if (got < 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

PolkitAuthority::PolkitAuthority(Options options) : options_(std::move(options)) {
    // Replacing 0 here means processSubject later gets a real pid to look up under /proc.
    if (options_.process == 0) options_.process = ::getpid();
}

std::optional<std::string> PolkitAuthority::processSubject(pid_t process) {
    const std::string folder = "/proc/" + std::to_string(process);
    std::ifstream statFile(folder + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself contain spaces or a closing
    // parenthesis, so counting starts after the last one. An unreadable file leaves the text
    // empty, and no parenthesis is found.
    auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // Fields after the command name start with the state (field 3); the start time is field 22.
    std::istringstream rest(stat.substr(close + 1));
    std::string field;
    // Reads the twenty words from field 3 to field 22, each replacing the one before, so the start
    // time is what remains in field.
    for (int index = 3; index <= 22; ++index)
        if (!(rest >> field)) return std::nullopt;
    struct stat owner {};
    if (::stat(folder.c_str(), &owner) != 0) return std::nullopt;
    return std::to_string(process) + "," + field + "," + std::to_string(owner.st_uid);
}

std::string PolkitAuthority::subjectArgument(const PolkitSubject& subject) {
    return std::to_string(subject.pid) + "," + std::to_string(subject.startTime) + "," + std::to_string(subject.uid);
}

AuthorizationStatus PolkitAuthority::create(std::optional<AuthorizationHandle>& handle) {
    AuthorizationExternalForm form{};
    // The bytes are drawn before a number is taken, so a failure uses up no handle and leaves no
    // entry in the map.
    if (!randomBytes(form.data(), form.size())) return AuthorizationStatusCode::internal;
    std::lock_guard lock(mutex_);
    AuthorizationHandle made = next_++;
    forms_[made] = form;
    handle = made;
    return AuthorizationStatusCode::success;
}

// Looks up the handle, settles the subject, then runs pkcheck. The right is not used: the action
// comes from options_.actionID. A granted answer is not stored with the handle, so each call asks
// pkcheck again.
AuthorizationStatus PolkitAuthority::copyRights(AuthorizationHandle handle, std::string_view, std::string_view prompt,
                                                std::uint32_t flags) {
    {
        std::lock_guard lock(mutex_);
        if (!forms_.count(handle)) return AuthorizationStatusCode::internal;
    }
    auto subject = options_.subject ? std::optional<std::string>(subjectArgument(*options_.subject))
                                    : processSubject(options_.process);
    if (!subject) return AuthorizationStatusCode::internal;
    ProcessRequest request;
    request.executable = options_.pkcheckPath;
    request.arguments = {"--action-id", options_.actionID, "--process", *subject};
    // Only this bit matters here: flags 3 (interactionAllowed and extendRights) adds the argument,
    // flags 2 does not.
    if (flags & AuthorizationFlags::interactionAllowed) request.arguments.push_back("--allow-user-interaction");
    // The prompt's bytes up to a first zero byte.
    std::string text(prompt.substr(0, prompt.find('\0')));
    // Without a zero byte the whole prompt is kept. An empty prompt, or one starting with a zero
    // byte, adds no detail.
    if (!text.empty()) {
        request.arguments.push_back("--detail");
        request.arguments.push_back("polkit.message");
        request.arguments.push_back(text);
    }
    request.timeout = options_.timeout;
    auto result = ProcessLauncher::run(request);
    // Only a normal exit may reach the switch; otherwise a value of 0 from another kind of ending
    // would read as success.
    if (!result || result->timedOut || result->termination.kind != Termination::Kind::exited)
        return AuthorizationStatusCode::internal;
    switch (result->termination.value) {
        case 0:
            return AuthorizationStatusCode::success;
        case 1:
            return AuthorizationStatusCode::denied;
        case 2:
            return AuthorizationStatusCode::interactionNotAllowed;
        case 3:
            return AuthorizationStatusCode::canceled;
        default:
            return AuthorizationStatusCode::internal;
    }
}

AuthorizationStatus PolkitAuthority::makeExternalForm(AuthorizationHandle handle, AuthorizationExternalForm& form) {
    std::lock_guard lock(mutex_);
    auto it = forms_.find(handle);
    // An unknown or freed handle leaves form untouched.
    if (it == forms_.end()) return AuthorizationStatusCode::internal;
    form = it->second;
    return AuthorizationStatusCode::success;
}

void PolkitAuthority::free(AuthorizationHandle handle, std::uint32_t flags) {
    {
        std::lock_guard lock(mutex_);
        forms_.erase(handle);
    }
    // Revoking names no handle, so it is not limited to what this one was granted, and it runs
    // even if the handle was unknown.
    if (flags & AuthorizationFlags::destroyRights) {
        ProcessRequest request;
        request.executable = options_.pkcheckPath;
        request.arguments = {"--revoke-temp"};
        (void)ProcessLauncher::run(request);
    }
}

// ---- FakeAdminAuthority ----

void FakeAdminAuthority::setCreateStatus(AuthorizationStatus status, bool givesHandle) {
    std::lock_guard lock(mutex_);
    createStatus_ = status;
    createGivesHandle_ = givesHandle;
}
void FakeAdminAuthority::queueCopyStatuses(std::vector<AuthorizationStatus> statuses) {
    std::lock_guard lock(mutex_);
    // Adds to what is still queued, so several calls build one longer script.
    copyStatuses_.insert(copyStatuses_.end(), statuses.begin(), statuses.end());
}
void FakeAdminAuthority::setExternalFormStatus(AuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    externalFormStatus_ = status;
}

AuthorizationStatus FakeAdminAuthority::create(std::optional<AuthorizationHandle>& handle) {
    std::lock_guard lock(mutex_);
    ++createCount_;
    // Handle and status are independent, so a test can script a failure that still gives a handle,
    // or a success without one.
    if (createGivesHandle_) handle = next_++;
    return createStatus_;
}

AuthorizationStatus FakeAdminAuthority::copyRights(AuthorizationHandle handle, std::string_view right,
                                                   std::string_view prompt, std::uint32_t flags) {
    std::lock_guard lock(mutex_);
    // Recorded before the answer is chosen, so refused calls appear too. The views are copied
    // because their text may not outlive the call.
    copyCalls_.push_back(CopyCall{handle, std::string(right), std::string(prompt), flags});
    if (copyStatuses_.empty()) return AuthorizationStatusCode::success;
    auto status = copyStatuses_.front();
    copyStatuses_.pop_front();
    return status;
}

AuthorizationStatus FakeAdminAuthority::makeExternalForm(AuthorizationHandle handle, AuthorizationExternalForm& form) {
    std::lock_guard lock(mutex_);
    ++externalFormCount_;
    // A scripted failure is still counted, but form is not written.
    if (externalFormStatus_ != AuthorizationStatusCode::success) return externalFormStatus_;
    form = formOf(handle);
    return AuthorizationStatusCode::success;
}

void FakeAdminAuthority::free(AuthorizationHandle handle, std::uint32_t flags) {
    std::lock_guard lock(mutex_);
    freeCalls_.push_back(FreeCall{handle, flags});
}

int FakeAdminAuthority::createCount() const {
    std::lock_guard lock(mutex_);
    return createCount_;
}
std::vector<FakeAdminAuthority::CopyCall> FakeAdminAuthority::copyCalls() const {
    std::lock_guard lock(mutex_);
    return copyCalls_;
}
std::vector<FakeAdminAuthority::FreeCall> FakeAdminAuthority::freeCalls() const {
    std::lock_guard lock(mutex_);
    return freeCalls_;
}
int FakeAdminAuthority::externalFormCount() const {
    std::lock_guard lock(mutex_);
    return externalFormCount_;
}
AuthorizationExternalForm FakeAdminAuthority::formOf(AuthorizationHandle handle) {
    AuthorizationExternalForm form{};
    // Writes the handle's lowest byte first and repeats every eight bytes: handle 0x0102 gives 2,
    // 1 and six zeros, four times over.
    for (std::size_t i = 0; i < form.size(); ++i) form[i] = static_cast<std::uint8_t>((handle >> (8 * (i % 8))) & 0xFF);
    return form;
}

}  // namespace platform
