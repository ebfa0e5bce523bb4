#include "app/model/SpaceHistoryFeature.h"
