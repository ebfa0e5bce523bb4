// The model's operations for the main window's commands.

#include "app/model/AppModel.h"

namespace app {

AppAppearance AppModel::appearance() const {
    return storedAppearance(defaults_);
}

void AppModel::setAppearance(AppAppearance value) {
    writeSetting("appearance", platform::PlistValue{std::string(toString(value))});
}

}  // namespace app
