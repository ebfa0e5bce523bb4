#pragma once
// The messages exchanged with the privileged helper: requests, results, the failure HelperFailure
// and the reply envelope HelperReply. JSON: keys are the field names; an absent optional is left
// out and a null reads as absent; a missing required key, a null for one or a value of the wrong
// type makes the whole message unreadable; unknown keys are ignored. No message holds a date.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cleanup/values/CleanupProblem.h"
#include "cleanup/values/FileIdentity.h"
#include "cleanup/values/JournalLine.h"
#include "node-model/NodeValues.h"
#include "support/Fields.h"
#include "support/Hash.h"
#include "support/Json.h"
#include "support/Result.h"

namespace helper_protocol {

using cleanup::CleanupProblem;
using cleanup::FileIdentity;
using node_model::NodeKind;

/// What put back did with one item: the cleanup journal's own type and strings.
using cleanup::PutBackOutcome;

struct HelperHello {
    static constexpr std::int64_t currentProtocolVersion = 2;
    std::int64_t protocolVersion = currentProtocolVersion;
    std::string version;
    std::string build;
    friend bool operator==(const HelperHello&, const HelperHello&) = default;
};

struct MoveRequest {
    std::string path;
    NodeKind kind = NodeKind::file;
    std::string ruleID;
    friend bool operator==(const MoveRequest&, const MoveRequest&) = default;
};

struct MoveResult {
    std::string trashPath;
    std::optional<FileIdentity> identity;
    friend bool operator==(const MoveResult&, const MoveResult&) = default;
};

struct UninstallMoveRequest {
    std::string path;
    NodeKind kind = NodeKind::file;
    std::string appPath;
    std::string bundleID;
    std::optional<std::string> teamID;
    friend bool operator==(const UninstallMoveRequest&, const UninstallMoveRequest&) = default;
};

struct PutBackRequest {
    std::string trashPath;
    std::string path;
    friend bool operator==(const PutBackRequest&, const PutBackRequest&) = default;
};

struct EraseResult {
    std::int64_t erasedCount = 0;
    std::vector<std::string> failedPaths;
    friend bool operator==(const EraseResult&, const EraseResult&) = default;
};

struct SnapshotDeletionRequest {
    std::vector<std::string> dates;
    friend bool operator==(const SnapshotDeletionRequest&, const SnapshotDeletionRequest&) = default;
};

struct SnapshotDeletionResult {
    std::vector<std::string> deleted;
    std::vector<std::string> failed;
    std::string outputTail;
    friend bool operator==(const SnapshotDeletionResult&, const SnapshotDeletionResult&) = default;
};

struct ThinningRequest {
    std::int64_t bytes = 0;
    std::int64_t urgency = 0;
    friend bool operator==(const ThinningRequest&, const ThinningRequest&) = default;
};

struct ThinningResult {
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::string outputTail;
    friend bool operator==(const ThinningResult&, const ThinningResult&) = default;
};

/// Why the helper, or the way to it, did not do what was asked.
struct HelperFailure {
    CleanupProblem problem = CleanupProblem::failed;
    bool notAuthorized = false;
    std::optional<std::string> detail;

    /// {needsAdministrator, true, "not authorized"}: the only failure that makes the client ask again.
    static HelperFailure notAuthorizedFailure();
    /// {failed, false, "invalid request: " + text}.
    static HelperFailure invalidRequest(std::string_view text);
    friend bool operator==(const HelperFailure&, const HelperFailure&) = default;
};

/// The envelope of every reply: a success value or a HelperFailure. JSON {"success":{"_0":v}} or
/// {"failure":{"_0":f}}; exactly one of the two keys (other keys are ignored).
template <class T>
struct HelperReply {
    std::variant<T, HelperFailure> value;

    static HelperReply success(T v) {
        return HelperReply{std::variant<T, HelperFailure>(std::in_place_index<0>, std::move(v))};
    }
    static HelperReply failure(HelperFailure f) {
        return HelperReply{std::variant<T, HelperFailure>(std::in_place_index<1>, std::move(f))};
    }
    support::Result<T, HelperFailure> result() const {
        if (value.index() == 0) return std::get<0>(value);
        return support::unexpected(std::get<1>(value));
    }
};

// The messages that carry paths code them as bytes (support/Json.h: a path that is not valid
// UTF-8 keeps its text and gets "<field>Base64" beside it), so that any file name reaches the
// other side exactly; peers that know only the text fields read those as before.
void to_json(support::json::Json& json, const MoveRequest& value);
void from_json(const support::json::Json& json, MoveRequest& value);
void to_json(support::json::Json& json, const MoveResult& value);
void from_json(const support::json::Json& json, MoveResult& value);
void to_json(support::json::Json& json, const UninstallMoveRequest& value);
void from_json(const support::json::Json& json, UninstallMoveRequest& value);
void to_json(support::json::Json& json, const PutBackRequest& value);
void from_json(const support::json::Json& json, PutBackRequest& value);
void to_json(support::json::Json& json, const EraseResult& value);
void from_json(const support::json::Json& json, EraseResult& value);

namespace detail {
/// The decoder's text for an envelope without exactly one of its two keys.
inline constexpr std::string_view envelopeKeyCount = "Invalid number of keys found, expected one.";
}  // namespace detail

template <class T>
void to_json(support::json::Json& json, const HelperReply<T>& reply) {
    if (reply.value.index() == 0)
        json = support::json::caseWithValue("success", support::json::toJson(std::get<0>(reply.value)));
    else
        json = support::json::caseWithValue("failure", support::json::toJson(std::get<1>(reply.value)));
}

template <class T>
void from_json(const support::json::Json& json, HelperReply<T>& reply) {
    namespace sj = support::json;
    if (!json.is_object()) sj::fail("expected an object");
    const bool hasSuccess = json.contains("success");
    const bool hasFailure = json.contains("failure");
    if (hasSuccess == hasFailure) sj::fail(std::string(detail::envelopeKeyCount));
    const char* key = hasSuccess ? "success" : "failure";
    const auto& inner = json.at(key);
    try {
        if (!inner.is_object()) sj::fail("expected an object");
        if (hasSuccess)
            reply = HelperReply<T>::success(sj::field<T>(inner, "_0"));
        else
            reply = HelperReply<T>::failure(sj::field<HelperFailure>(inner, "_0"));
    } catch (const sj::DecodeError& error) {
        throw sj::DecodeError(error.path.empty() ? key : std::string(key) + "." + error.path, error.reason);
    }
}

}  // namespace helper_protocol

PARDLE_FIELDS(helper_protocol::HelperHello, protocolVersion, version, build);
PARDLE_FIELDS(helper_protocol::SnapshotDeletionRequest, dates);
PARDLE_FIELDS(helper_protocol::SnapshotDeletionResult, deleted, failed, outputTail);
PARDLE_FIELDS(helper_protocol::ThinningRequest, bytes, urgency);
PARDLE_FIELDS(helper_protocol::ThinningResult, before, after, outputTail);
PARDLE_FIELDS(helper_protocol::HelperFailure, problem, notAuthorized, detail);

template <>
struct std::hash<helper_protocol::MoveRequest> {
    std::size_t operator()(const helper_protocol::MoveRequest& v) const noexcept {
        return support::hashValues(v.path, v.kind, v.ruleID);
    }
};
template <>
struct std::hash<helper_protocol::MoveResult> {
    std::size_t operator()(const helper_protocol::MoveResult& v) const noexcept {
        return support::hashValues(v.trashPath, v.identity);
    }
};
template <>
struct std::hash<helper_protocol::UninstallMoveRequest> {
    std::size_t operator()(const helper_protocol::UninstallMoveRequest& v) const noexcept {
        return support::hashValues(v.path, v.kind, v.appPath, v.bundleID, v.teamID);
    }
};
template <>
struct std::hash<helper_protocol::PutBackRequest> {
    std::size_t operator()(const helper_protocol::PutBackRequest& v) const noexcept {
        return support::hashValues(v.trashPath, v.path);
    }
};
template <>
struct std::hash<helper_protocol::EraseResult> {
    std::size_t operator()(const helper_protocol::EraseResult& v) const noexcept {
        return support::hashValues(v.erasedCount, v.failedPaths);
    }
};
