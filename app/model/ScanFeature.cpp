/*
 * Looks the scan environment up through the application model at each call, keeping no copy.
 */
#include "app/model/ScanFeature.h"

#include "app/model/AppModel.h"

namespace app {

const ScanEnvironment& ScanFeature::environment() const {
    return model_.environment().scan;
}

}  // namespace app
