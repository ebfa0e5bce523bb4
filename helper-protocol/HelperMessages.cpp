/*
 * Converts the messages that carry paths to and from JSON by hand, and builds two fixed shapes of
 * HelperFailure. Each writer starts from an empty object; each reader first insists on an object
 * and then fills the value field by field, so a read that fails midway leaves the earlier fields
 * already changed. Writer and reader of a message must agree on every key.
 */
#include "helper-protocol/HelperMessages.h"

namespace helper_protocol {

HelperFailure HelperFailure::notAuthorizedFailure() {
    // The values go by position: problem, notAuthorized, detail. Reordering the fields of
    // HelperFailure would change what these lines mean.
    return HelperFailure{CleanupProblem::needsAdministrator, true, std::string("not authorized")};
}
HelperFailure HelperFailure::invalidRequest(std::string_view text) {
    return HelperFailure{CleanupProblem::failed, false, "invalid request: " + std::string(text)};
}

namespace json = support::json;
using json::Json;

namespace {
// Called before any field is read, so that an array or a bare string is reported as the wrong
// shape and not as a missing key.
void requireObject(const Json& object) {
    if (!object.is_object()) json::fail("expected an object");
}
}  // namespace

void to_json(Json& object, const MoveRequest& value) {
    // Drops whatever the caller's Json held, so no old key gets into the message.
    object = Json::object();
    // Paths go through putPath because a plain assignment of a name that is not valid UTF-8 would
    // make the strict dump in HelperWire::encode fail, and the whole message would come out empty.
    json::putPath(object, "path", value.path);
    object["kind"] = json::toJson(value.kind);
    object["ruleID"] = value.ruleID;
}
void from_json(const Json& object, MoveRequest& value) {
    requireObject(object);
    value.path = json::readPath(object, "path");
    value.kind = json::field<NodeKind>(object, "kind");
    value.ruleID = json::field<std::string>(object, "ruleID");
}

void to_json(Json& object, const MoveResult& value) {
    object = Json::object();
    json::putPath(object, "trashPath", value.trashPath);
    // Without an identity the object holds the path entries alone.
    if (value.identity) object["identity"] = json::toJson(*value.identity);
}
void from_json(const Json& object, MoveResult& value) {
    requireObject(object);
    value.trashPath = json::readPath(object, "trashPath");
    value.identity = json::optionalField<FileIdentity>(object, "identity");
}

void to_json(Json& object, const UninstallMoveRequest& value) {
    object = Json::object();
    json::putPath(object, "path", value.path);
    object["kind"] = json::toJson(value.kind);
    json::putPath(object, "appPath", value.appPath);
    object["bundleID"] = value.bundleID;
    if (value.teamID) object["teamID"] = *value.teamID;
}
void from_json(const Json& object, UninstallMoveRequest& value) {
    requireObject(object);
    value.path = json::readPath(object, "path");
    value.kind = json::field<NodeKind>(object, "kind");
    value.appPath = json::readPath(object, "appPath");
    value.bundleID = json::field<std::string>(object, "bundleID");
    value.teamID = json::optionalField<std::string>(object, "teamID");
}

void to_json(Json& object, const PutBackRequest& value) {
    // Both fields are plain path strings, so exchanging the two keys on one side would still
    // decode, with source and destination swapped.
    object = Json::object();
    json::putPath(object, "trashPath", value.trashPath);
    json::putPath(object, "path", value.path);
}
void from_json(const Json& object, PutBackRequest& value) {
    requireObject(object);
    value.trashPath = json::readPath(object, "trashPath");
    value.path = json::readPath(object, "path");
}

void to_json(Json& object, const EraseResult& value) {
    object = Json::object();
    object["erasedCount"] = value.erasedCount;
    json::putPaths(object, "failedPaths", value.failedPaths);
}
void from_json(const Json& object, EraseResult& value) {
    requireObject(object);
    value.erasedCount = json::field<std::int64_t>(object, "erasedCount");
    value.failedPaths = json::readPaths(object, "failedPaths");
}

}  // namespace helper_protocol
