#pragma once

// Whether anyone but this user and the system may write into a folder, or replace what lies in it, as the folder's
// owner and access list tell.

#include <windows.h>

#include <vector>

namespace platform::windows {

// Rights on a folder that let their holder put entries of its own into it or take it over. FILE_ADD_FILE and
// FILE_ADD_SUBDIRECTORY are the bits of FILE_WRITE_DATA and FILE_APPEND_DATA.
constexpr ACCESS_MASK kWriteIntoRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE |
                                         WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Rights on a folder further up that let their holder rename or replace what lies in it. Making new entries does
// not (every user may make folders on the system's drive), nor does GENERIC_WRITE: it stands for FILE_GENERIC_WRITE,
// which holds neither DELETE nor FILE_DELETE_CHILD.
constexpr ACCESS_MASK kReplaceBelowRights = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

// A security identifier, copied.
using Sid = std::vector<BYTE>;

// The accounts that may own and write such folders: this user, LocalSystem, the administrators, and the installer
// service that owns the system's own folders. Empty when this user's account cannot be told.
std::vector<Sid> TrustedAccounts();

// True when owner is one of trusted and dacl (a NULL one lets everyone in) has no entry that applies to the folder
// itself and grants any of rights to another account. Denials are not counted on.
bool KeepsOthersOut(PSID owner, PACL dacl, ACCESS_MASK rights, const std::vector<Sid>& trusted);

} // namespace platform::windows
