#include "app/model/ScanFeature.h"

#include "app/model/AppModel.h"

namespace app {}  // namespace app
