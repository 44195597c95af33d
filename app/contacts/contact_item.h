#pragma once

// The pieces of a contact item that the synchronisation and the archive set-up fill alike, so that a contact made by
// either looks the same on the groupware server.

#include <cstdint>
#include <string>
#include <string_view>

#include "rpc/api/rpc_itemslib_types.h"
#include "rpc/api/rpc_userfieldslib_types.h"

// Kind, group, state, priority, flags and subject of a contact that the program makes; an item from the server
// takes them too where the program owns the whole contact.
void SetContactDefaults(TRpcDetailedItem& item, std::int32_t group);

// Appends a link; an empty text gives none, so that a missing phone number leaves no empty line in the contact.
void AddComLink(TRpcComLinkList& links, TRpcComLinkKind kind, TRpcComLinkCategory category, bool preferred,
                const std::string& text);

// Whether fields defines a user field of exactly that name (letter case counts, as on the server).
bool HasUserField(const rpc_userfieldslib_types::TRpcUserFieldList& fields, std::string_view name);

// Sets the value of a user field that fields defines, replacing the item's value of that name or appending one. A
// field that the server does not define is left out: the server would refuse the whole item for it.
void SetItemUserField(TRpcDetailedItem& item, const rpc_userfieldslib_types::TRpcUserFieldList& fields,
                      const std::string& name, const std::string& value);
