#include "app/model/SnapshotsFeature.h"
