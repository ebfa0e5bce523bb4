#include "app/core/ObservedModel.h"

#include <array>

namespace app {

namespace {

constexpr std::array<std::string_view, modelPropertyCount> propertyNames{
#define PARDLE_PROPERTY_NAME(name) #name,
    PARDLE_MODEL_PROPERTIES(PARDLE_PROPERTY_NAME)
#undef PARDLE_PROPERTY_NAME
};

}  // namespace

std::string_view propertyName(ModelProperty property) {
    return propertyNames[static_cast<std::size_t>(property)];
}

}  // namespace app
