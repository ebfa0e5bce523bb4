#include "app/model/SettingsFeature.h"

#include "app/model/AppModel.h"

namespace app {}  // namespace app
