#include "app/model/CleanupFeature.h"

#include "app/model/AppModel.h"

namespace app {}  // namespace app
