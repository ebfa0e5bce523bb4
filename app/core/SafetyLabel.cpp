/*
 * Gives the parts of a safety level's label: its title from the shared label texts, its symbol
 * name and its tint from switches over the level. The tint is a name without a concrete colour,
 * because the colour depends on the palette.
 */
#include "app/core/SafetyLabel.h"

#include "app/core/Labels.h"

namespace app {

std::string SafetyLabel::title() const {
    return safetyTitle(safety);
}

std::string_view SafetyLabel::symbol() const {
    switch (safety) {
        case rules::Rule::Safety::safe:
            return "checkmark.circle.fill";
        case rules::Rule::Safety::caveat:
            return "info.circle.fill";
        case rules::Rule::Safety::review:
            return "hand.raised.fill";
        case rules::Rule::Safety::managed:
            return "gearshape.fill";
    }
    // Reached for a value outside the enumeration; the empty view then names no symbol.
    return {};
}

SafetyTint SafetyLabel::tint() const {
    switch (safety) {
        case rules::Rule::Safety::safe:
            return SafetyTint::green;
        case rules::Rule::Safety::caveat:
            return SafetyTint::blue;
        case rules::Rule::Safety::review:
            return SafetyTint::orange;
        case rules::Rule::Safety::managed:
            return SafetyTint::secondary;
    }
    return SafetyTint::secondary;
}

}  // namespace app
