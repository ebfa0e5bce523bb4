#include "app/model/HelperFeature.h"
