/*
 * Gathers the main bundle, the test and fixture flags and the caches folder into one value, and
 * leaves the decision to start to crash_reports, whose answer it returns unchanged.
 */
#include "app/model/CrashSetup.h"

#include "app/model/AppPlaces.h"
#include "app/model/RunMode.h"
#include "crash-reports/CrashReporting.h"
#include "platform/bundle/BundleInfo.h"

namespace app {

bool startCrashReporting() {
    return crash_reports::startCrashReporting({&platform::BundleInfo::main(),
                                               isRunningTests(),
                                               AppPlaces::shared().fixtureRoot.has_value(),
                                               userCachesFolder(processEnvironment),
                                               {}});
}

}  // namespace app
