/*
 * Turns node values into JSON and back: identifiers, kinds and flags travel as plain numbers, size
 * modes as their names. Reading checks kinds and size modes and reports an unknown one through
 * json::fail, while identifiers and flag bytes are taken without a further check.
 */
#include "node-model/NodeValues.h"

#include "support/EnumStrings.h"

namespace node_model {

namespace json = support::json;

void to_json(json::Json& j, NodeID id) {
    j = id.value;
}
void from_json(const json::Json& j, NodeID& id) {
    id = NodeID(json::read<std::uint32_t>(j));
}

void to_json(json::Json& j, NodeKind kind) {
    j = value(kind);
}
void from_json(const json::Json& j, NodeKind& kind) {
    auto raw = json::read<std::uint8_t>(j);
    auto parsed = nodeKindFromRaw(raw);
    // A 0 or 5 ends here, though nodeKindOrOther reads it as other; fail must not return, because
    // the next line dereferences the result.
    if (!parsed) json::fail("no node kind has the value " + std::to_string(raw));
    kind = *parsed;
}

std::vector<std::string> NodeFlags::names() const {
    std::vector<std::string> out;
    // Value 0x09 has bits 0 and 3 set, so it gives hardLinkDuplicate, then sparse.
    for (unsigned bit = 0; bit < 8; ++bit)
        if (value & (1u << bit)) out.emplace_back(nameTable[bit]);
    return out;
}

void to_json(json::Json& j, NodeFlags flags) {
    j = flags.value;
}
void from_json(const json::Json& j, NodeFlags& flags) {
    flags = NodeFlags(json::read<std::uint8_t>(j));
}

std::string_view toString(SizeMode mode) {
    switch (mode) {
        case SizeMode::allocated:
            return "allocated";
        case SizeMode::logical:
            return "logical";
        case SizeMode::freeable:
            return "freeable";
    }
    // Reached only by a value outside the three enumerators, such as a cast integer.
    return "allocated";
}

std::optional<SizeMode> sizeModeFromString(std::string_view text) {
    return support::enumFromString<SizeMode>(allSizeModes, text);
}

void to_json(json::Json& j, SizeMode mode) {
    j = std::string(toString(mode));
}
void from_json(const json::Json& j, SizeMode& mode) {
    auto text = json::read<std::string>(j);
    auto parsed = sizeModeFromString(text);
    if (!parsed) json::fail("no size mode is named \"" + text + "\"");
    mode = *parsed;
}

}  // namespace node_model
