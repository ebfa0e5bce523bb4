#include "app/model/HubsFeature.h"
