#pragma once
// The model's thread in the programs: closures posted to the Qt main thread, in order.

#include "support/Executor.h"

namespace agent {

/// Posts closures to the Qt main thread (the application object's), in order.
class QtMainExecutor final : public support::Executor {
public:
    void post(support::Closure work) override;
};

}  // namespace agent
