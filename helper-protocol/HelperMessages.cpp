#include "helper-protocol/HelperMessages.h"

#include <array>

namespace helper_protocol {

namespace sj = support::json;
using sj::Json;

namespace {

Json strings(const std::vector<std::string>& list) {
    Json array = Json::array();
    for (const auto& item : list) array.push_back(item);
    return array;
}
std::vector<std::string> stringsField(const Json& object, std::string_view key) {
    if (!object.is_object()) sj::fail("expected an object");
    auto it = object.find(key);
    if (it == object.end()) throw sj::DecodeError(std::string(key), "missing key");
    if (it->is_null()) throw sj::DecodeError(std::string(key), "null for a required key");
    try {
        return sj::readArray<std::string>(*it);
    } catch (const sj::DecodeError& inner) {
        throw sj::DecodeError(std::string(key) + inner.path, inner.reason);
    }
}
}  // namespace

HelperFailure HelperFailure::notAuthorizedFailure() {
    return HelperFailure{CleanupProblem::needsAdministrator, true, std::string("not authorized")};
}
HelperFailure HelperFailure::invalidRequest(std::string_view text) {
    return HelperFailure{CleanupProblem::failed, false, "invalid request: " + std::string(text)};
}

void to_json(Json& json, const HelperHello& v) {
    json = Json::object();
    json["protocolVersion"] = v.protocolVersion;
    json["version"] = v.version;
    json["build"] = v.build;
}
void from_json(const Json& json, HelperHello& v) {
    v.protocolVersion = sj::field<std::int64_t>(json, "protocolVersion");
    v.version = sj::field<std::string>(json, "version");
    v.build = sj::field<std::string>(json, "build");
}

void to_json(Json& json, const MoveRequest& v) {
    json = Json::object();
    json["path"] = v.path;
    json["kind"] = sj::toJson(v.kind);
    json["ruleID"] = v.ruleID;
}
void from_json(const Json& json, MoveRequest& v) {
    v.path = sj::field<std::string>(json, "path");
    v.kind = sj::field<NodeKind>(json, "kind");
    v.ruleID = sj::field<std::string>(json, "ruleID");
}

void to_json(Json& json, const MoveResult& v) {
    json = Json::object();
    json["trashPath"] = v.trashPath;
    if (v.identity) json["identity"] = sj::toJson(*v.identity);
}
void from_json(const Json& json, MoveResult& v) {
    v.trashPath = sj::field<std::string>(json, "trashPath");
    v.identity = sj::optionalField<FileIdentity>(json, "identity");
}

void to_json(Json& json, const UninstallMoveRequest& v) {
    json = Json::object();
    json["path"] = v.path;
    json["kind"] = sj::toJson(v.kind);
    json["appPath"] = v.appPath;
    json["bundleID"] = v.bundleID;
    sj::putOptional(json, "teamID", v.teamID);
}
void from_json(const Json& json, UninstallMoveRequest& v) {
    v.path = sj::field<std::string>(json, "path");
    v.kind = sj::field<NodeKind>(json, "kind");
    v.appPath = sj::field<std::string>(json, "appPath");
    v.bundleID = sj::field<std::string>(json, "bundleID");
    v.teamID = sj::optionalField<std::string>(json, "teamID");
}

void to_json(Json& json, const PutBackRequest& v) {
    json = Json::object();
    json["trashPath"] = v.trashPath;
    json["path"] = v.path;
}
void from_json(const Json& json, PutBackRequest& v) {
    v.trashPath = sj::field<std::string>(json, "trashPath");
    v.path = sj::field<std::string>(json, "path");
}

void to_json(Json& json, const EraseResult& v) {
    json = Json::object();
    json["erasedCount"] = v.erasedCount;
    json["failedPaths"] = strings(v.failedPaths);
}
void from_json(const Json& json, EraseResult& v) {
    v.erasedCount = sj::field<std::int64_t>(json, "erasedCount");
    v.failedPaths = stringsField(json, "failedPaths");
}

void to_json(Json& json, const SnapshotDeletionRequest& v) {
    json = Json::object();
    json["dates"] = strings(v.dates);
}
void from_json(const Json& json, SnapshotDeletionRequest& v) {
    v.dates = stringsField(json, "dates");
}

void to_json(Json& json, const SnapshotDeletionResult& v) {
    json = Json::object();
    json["deleted"] = strings(v.deleted);
    json["failed"] = strings(v.failed);
    json["outputTail"] = v.outputTail;
}
void from_json(const Json& json, SnapshotDeletionResult& v) {
    v.deleted = stringsField(json, "deleted");
    v.failed = stringsField(json, "failed");
    v.outputTail = sj::field<std::string>(json, "outputTail");
}

void to_json(Json& json, const ThinningRequest& v) {
    json = Json::object();
    json["bytes"] = v.bytes;
    json["urgency"] = v.urgency;
}
void from_json(const Json& json, ThinningRequest& v) {
    v.bytes = sj::field<std::int64_t>(json, "bytes");
    v.urgency = sj::field<std::int64_t>(json, "urgency");
}

void to_json(Json& json, const ThinningResult& v) {
    json = Json::object();
    json["before"] = strings(v.before);
    json["after"] = strings(v.after);
    json["outputTail"] = v.outputTail;
}
void from_json(const Json& json, ThinningResult& v) {
    v.before = stringsField(json, "before");
    v.after = stringsField(json, "after");
    v.outputTail = sj::field<std::string>(json, "outputTail");
}

void to_json(Json& json, const HelperFailure& v) {
    json = Json::object();
    json["problem"] = sj::toJson(v.problem);
    json["notAuthorized"] = v.notAuthorized;
    sj::putOptional(json, "detail", v.detail);
}
void from_json(const Json& json, HelperFailure& v) {
    v.problem = sj::field<CleanupProblem>(json, "problem");
    v.notAuthorized = sj::field<bool>(json, "notAuthorized");
    v.detail = sj::optionalField<std::string>(json, "detail");
}

}  // namespace helper_protocol
