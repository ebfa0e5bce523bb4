#pragma once
// The program PardleAgent: chooses its mode from the first argument (the measurement child, the
// leftover child, or the agent), and as the agent claims the session's one instance, builds its
// model and panel item and starts it.

#include <string>
#include <vector>

#include "support/Clock.h"

namespace agent {

struct ProgramParts {
    /// The model's clock; the boot clock when none.
    support::Clock* clock = nullptr;
};

int runAgent(int argc, char** argv, ProgramParts parts = {});

}  // namespace agent
