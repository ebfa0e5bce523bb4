#include "app/model/ItemSheetFeature.h"

#include "app/model/AppModel.h"

namespace app {}  // namespace app
