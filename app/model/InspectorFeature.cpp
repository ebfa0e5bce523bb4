#include "app/model/InspectorFeature.h"
