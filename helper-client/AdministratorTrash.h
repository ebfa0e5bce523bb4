#pragma once
// The cleanup engine's way to an administrator's rights (moving one item into the user's Trash,
// putting one such item back, erasing what the helper moved): the engine's own interface, which
// the helper client implements.

#include "cleanup/run/CleanupRun.h"
#include "cleanup/values/JournalLine.h"

namespace helper_client {

using cleanup::AdministratorErasure;
using cleanup::AdministratorFailure;
using cleanup::AdministratorMove;
using cleanup::AdministratorTrash;
using cleanup::CleanupProblem;
using cleanup::FileIdentity;
using cleanup::PutBackOutcome;
using cleanup::TrashedItem;
using cleanup::TrashTarget;

}  // namespace helper_client
