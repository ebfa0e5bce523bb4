/*
 * Turns a CrashEvent into JSON and, separately, removes or cleans the parts of it that can
 * identify a person or machine. The two halves don't call each other: toJson writes whatever the
 * event holds, so scrubCrashEvent has to run first if the output is to be scrubbed. Scrubbing
 * works in place, dropping some fields whole and passing others through the ReportScrubber. A
 * field added to the event needs a decision in both halves.
 */
#include "crash-reports/CrashEvent.h"

namespace crash_reports {

namespace {

// Unset fields go to the scrubber as well; its result replaces the field either way.
void scrubField(std::optional<std::string>& field, const ReportScrubber& scrubber) {
    field = scrubber.scrub(field);
}

const char* levelName(EventLevel level) {
    switch (level) {
        case EventLevel::debug:
            return "debug";
        case EventLevel::info:
            return "info";
        case EventLevel::warning:
            return "warning";
        case EventLevel::error:
            return "error";
        case EventLevel::fatal:
            return "fatal";
    }
    // Reached only by a value outside the enumerators, such as one cast from a number. The switch
    // has no default, so a compiler can warn when a new level is not handled.
    return "error";
}

// An unset value leaves the key out instead of writing null. A value that is set but empty, such
// as "", is still written.
template <class T>
void putOptional(nlohmann::json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

nlohmann::json stacktraceJson(const Stacktrace& stacktrace) {
    // Made an array explicitly, so a trace without frames gives [] and not null. The frames keep
    // their order, outermost call first.
    nlohmann::json frames = nlohmann::json::array();
    for (const auto& frame : stacktrace.frames) {
        nlohmann::json object = nlohmann::json::object();
        putOptional(object, "function", frame.function);
        putOptional(object, "instruction_addr", frame.instructionAddress);
        putOptional(object, "lineno", frame.lineNumber);
        putOptional(object, "filename", frame.fileName);
        putOptional(object, "package", frame.package);
        putOptional(object, "context_line", frame.contextLine);
        if (!frame.preContext.empty()) object["pre_context"] = frame.preContext;
        if (!frame.postContext.empty()) object["post_context"] = frame.postContext;
        putOptional(object, "vars", frame.variables);
        frames.push_back(std::move(object));
    }
    // The library reads a braced list of pairs that start with a string as an object, so this is
    // {"frames": [...]} and not a nested array.
    return {{"frames", frames}};
}

}  // namespace

// The id and the level are written for every event; other top-level keys appear only when their
// field is set or not empty. A reader must therefore treat a missing key as "not known".
nlohmann::json toJson(const CrashEvent& event) {
    nlohmann::json object = nlohmann::json::object();
    object["event_id"] = event.eventId;
    object["level"] = levelName(event.level);
    putOptional(object, "release", event.release);
    putOptional(object, "environment", event.environment);
    putOptional(object, "transaction", event.transaction);
    // A message that is set but has no text or parameters still appears, as an empty object.
    if (event.message) {
        nlohmann::json message = nlohmann::json::object();
        putOptional(message, "formatted", event.message->formatted);
        putOptional(message, "message", event.message->message);
        if (!event.message->params.empty()) message["params"] = event.message->params;
        object["message"] = message;
    }
    if (!event.tags.empty()) object["tags"] = event.tags;
    if (!event.exceptions.empty()) {
        // Exceptions, like threads below, are wrapped in an object under "values", in the order
        // the event holds them.
        nlohmann::json values = nlohmann::json::array();
        for (const auto& exception : event.exceptions) {
            nlohmann::json item = nlohmann::json::object();
            putOptional(item, "value", exception.value);
            putOptional(item, "type", exception.type);
            putOptional(item, "module", exception.module);
            if (exception.mechanism) {
                nlohmann::json mechanism = {{"type", exception.mechanism->type}};
                putOptional(mechanism, "description", exception.mechanism->description);
                putOptional(mechanism, "data", exception.mechanism->data);
                item["mechanism"] = mechanism;
            }
            if (exception.stacktrace) item["stacktrace"] = stacktraceJson(*exception.stacktrace);
            values.push_back(std::move(item));
        }
        object["exception"] = {{"values", values}};
    }
    if (!event.threads.empty()) {
        nlohmann::json values = nlohmann::json::array();
        for (const auto& thread : event.threads) {
            // The id is written even for a thread that was only given a name, as in a hang event;
            // it is then the type's default.
            nlohmann::json item = {{"id", thread.id}};
            putOptional(item, "name", thread.name);
            if (thread.stacktrace) item["stacktrace"] = stacktraceJson(*thread.stacktrace);
            values.push_back(std::move(item));
        }
        object["threads"] = {{"values", values}};
    }
    if (event.stacktrace) object["stacktrace"] = stacktraceJson(*event.stacktrace);
    if (!event.debugImages.empty()) {
        nlohmann::json images = nlohmann::json::array();
        for (const auto& image : event.debugImages) {
            nlohmann::json item = nlohmann::json::object();
            putOptional(item, "code_file", image.codeFile);
            putOptional(item, "image_addr", image.imageAddress);
            images.push_back(std::move(item));
        }
        object["debug_meta"] = {{"images", images}};
    }
    if (!event.contexts.empty()) object["contexts"] = event.contexts;
    // The user, server name, breadcrumbs, extra, request, modules, error and fingerprint are
    // written here if present. They are missing from a scrubbed event because scrubCrashEvent
    // empties them.
    putOptional(object, "user", event.user);
    putOptional(object, "server_name", event.serverName);
    if (!event.breadcrumbs.empty()) object["breadcrumbs"] = event.breadcrumbs;
    putOptional(object, "extra", event.extra);
    putOptional(object, "request", event.request);
    if (!event.modules.empty()) object["modules"] = event.modules;
    putOptional(object, "error", event.error);
    if (!event.fingerprint.empty()) object["fingerprint"] = event.fingerprint;
    return object;
}

// File paths can contain a user's name, so they go through the scrubber, while source lines and
// variable values are dropped whole. Function, address and line number stay as they were, so the
// trace can still be read. An unset trace is accepted, which spares the callers a check.
void scrubStackFrames(std::optional<Stacktrace>& stacktrace, const ReportScrubber& scrubber) {
    if (!stacktrace) return;
    for (auto& frame : stacktrace->frames) {
        scrubField(frame.fileName, scrubber);
        scrubField(frame.package, scrubber);
        frame.contextLine.reset();
        frame.preContext.clear();
        frame.postContext.clear();
        frame.variables.reset();
    }
}

// Works on a copy and looks at the top level only: {"name": "a", "os": {"name": "b"}} becomes
// {"os": {"name": "b"}}.
nlohmann::json removingIdentifyingKeys(const nlohmann::json& context) {
    // Erasing by key throws on a value that isn't an object, so other values are returned as they
    // are.
    if (!context.is_object()) return context;
    nlohmann::json result = context;
    for (const char* key : {"name", "device_app_hash", "hostname", "host_name"}) result.erase(key);
    return result;
}

// Changes the event given and returns the same one, so calls can be chained. The id, level,
// release, environment and addresses are not touched.
CrashEvent& scrubCrashEvent(CrashEvent& event, const ReportScrubber& scrubber) {
    // These fields are emptied instead of scrubbed, so nothing in them depends on what the
    // scrubber recognises.
    event.user.reset();
    event.serverName.reset();
    event.breadcrumbs.clear();
    event.extra.reset();
    event.request.reset();
    event.modules.clear();
    event.error.reset();
    event.fingerprint.clear();

    scrubField(event.transaction, scrubber);
    if (event.message) {
        // Built anew from the three scrubbed parts, so no unscrubbed text of the old message is
        // carried over.
        EventMessage scrubbed;
        scrubbed.formatted = scrubber.scrub(event.message->formatted);
        scrubbed.message = scrubber.scrub(event.message->message);
        for (const auto& param : event.message->params) scrubbed.params.push_back(scrubber.scrub(param));
        event.message = std::move(scrubbed);
    }
    // Only the values are scrubbed; the tag names stay.
    for (auto& [key, value] : event.tags) value = scrubber.scrub(value);
    for (auto& exception : event.exceptions) {
        scrubField(exception.value, scrubber);
        scrubField(exception.type, scrubber);
        scrubField(exception.module, scrubber);
        if (exception.mechanism) {
            scrubField(exception.mechanism->description, scrubber);
            // The description is text and can be scrubbed; the data is dropped whole, and the
            // mechanism's type is kept.
            exception.mechanism->data.reset();
        }
        scrubStackFrames(exception.stacktrace, scrubber);
    }
    for (auto& thread : event.threads) {
        scrubField(thread.name, scrubber);
        scrubStackFrames(thread.stacktrace, scrubber);
    }
    scrubStackFrames(event.stacktrace, scrubber);
    // Covers the path of the file; the image address beside it stays, as the frames' addresses do.
    for (auto& image : event.debugImages) scrubField(image.codeFile, scrubber);
    for (auto& [name, context] : event.contexts) {
        // The listed keys go first, whatever their values look like; the scrubber then handles
        // what remains. The name of the context itself is kept.
        nlohmann::json kept = removingIdentifyingKeys(context);
        context = scrubber.scrubValue(kept);
    }
    return event;
}

}  // namespace crash_reports
