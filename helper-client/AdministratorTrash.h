#pragma once
// The cleanup engine's way to an administrator's rights (moving one item into the user's Trash,
// putting one such item back, erasing what the helper moved): the engine's own interface, which
// the helper client implements.

#include "cleanup/run/CleanupRun.h"
#include "cleanup/run/JournalLine.h"

namespace HelperClient {

using DezozOvi::AdministratorErasure;
using DezozOvi::AdministratorFailure;
using DezozOvi::AdministratorMove;
using DezozOvi::AdministratorTrash;
using DezozOvi::CleanupProblem;
using DezozOvi::FileIdentity;
using DezozOvi::PutBackOutcome;
using DezozOvi::TrashedItem;
using DezozOvi::TrashTarget;

}  // namespace HelperClient
