#pragma once
// What the privileged helper must check about its caller before it acts, whatever a request says.
//
// The 32 authorization bytes that travel with every request but the greeting only name the
// caller's held authorization; anyone who learns them could send them, so they are never enough
// on their own. For every request that carries them the helper:
//
// 1. takes the caller's process id and user id from the socket itself (SO_PEERCRED of the accepted
//    connection), never from the message;
// 2. asks polkit, without user interaction, whether that process (pid with its start time and
//    uid, so a recycled pid cannot pass) holds the action HelperIdentity::administratorActionID of
//    the application's identifier; a "no", an error or a missing agent answers
//    HelperFailure::notAuthorizedFailure(), and nothing is done;
// 3. additionally requires the authorization data to be exactly HelperWire::authorizationSize
//    bytes (any other length counts as none, and answers not authorized);
// 4. takes the caller's home folder, and with it the Trash the item goes to, from the password
//    database entry of that uid (getpwuid_r), never from a path in the message;
// 5. acts for that uid only: it moves items into that user's Trash, puts back and erases only
//    what its journal records for that uid.
//
// The greeting needs none of this and reveals only the version and build of the application.

#include <cstdint>

namespace helper_protocol::CallerChecks {

/// polkit is asked without interaction: the helper never shows a dialog.
inline constexpr bool allowsUserInteraction = false;

}  // namespace helper_protocol::CallerChecks
