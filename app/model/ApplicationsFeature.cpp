#include "app/model/ApplicationsFeature.h"
