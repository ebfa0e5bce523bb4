#pragma once
// How every page shows a safety level: the level's title beside its symbol in the level's colour.

#include <string>
#include <string_view>

#include "rules/RuleModel.h"

namespace app {

/// The colour of a safety symbol; `secondary` is the palette's secondary text colour.
enum class SafetyTint { green, blue, orange, secondary };

struct SafetyLabel {
    rules::Rule::Safety safety = rules::Rule::Safety::safe;

    /// "Safe", "Usually safe", "Review first", "Managed by the system".
    std::string title() const;
    /// "checkmark.circle.fill", "info.circle.fill", "hand.raised.fill", "gearshape.fill".
    std::string_view symbol() const;
    SafetyTint tint() const;
};

}  // namespace app
