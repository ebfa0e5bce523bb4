#include "app/model/PanelAgentFeature.h"
