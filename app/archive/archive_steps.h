#pragma once

// What the groupware steps of the archive set-up have in common, written once over any API client class that has
// Get, New, Put, Lock and Unlock: the create-or-update step of a named object and the step that adds a category to
// an existing object, both under the server-side lock of app/contacts/server_lock.h.

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "app/contacts/server_lock.h"
#include "foundation/ansi.h"
#include "rpc/api/rpc_colorslib_types.h"
#include "rpc/api/rpc_filterslib_types.h"
#include "rpc/api/rpc_groupslib_types.h"
#include "rpc/api/rpc_topicslib_types.h"

// Objects in the forbidden work space belong to nobody that the set-up may change.
inline bool IsForbidden(const TRpcGroup& group) {
    return group.WorkSpace == rpc_groupslib_types::wsForbidden;
}
inline bool IsForbidden(const TRpcFilter& filter) {
    return filter.WorkSpace == rpc_filterslib_types::wsForbidden;
}
inline bool IsForbidden(const TRpcColor& color) {
    return color.WorkSpace == rpc_colorslib_types::wsForbidden;
}
inline bool IsForbidden(const TRpcTopic& topic) {
    return topic.WorkSpace == rpc_topicslib_types::wsForbidden;
}

// Gives an existing object the category. The object is read again, since the list may be older than the object; it
// is locked and unlocked also when it already has the category, so that a lock held by someone else shows.
template <class Api>
void AddCategory(Api& api, std::int32_t id, std::int32_t category) {
    auto object = api.Get(id);
    WithLock(api, id, [&] {
        if (IsForbidden(object) || category <= 0 || object.CategoryRefs.IndexOf(category) >= 0) return;
        object.CategoryRefs.Add(category);
        api.Put(object);
    });
}

// The object of that name (letter case ignored) emptied and filled anew in place, or a new one; gives its id. The
// list is the one that the caller read; its object is changed.
template <class Api, class List, class Fill>
std::int32_t CreateOrUpdate(Api& api, List& list, std::string_view name, Fill&& fill) {
    for (auto& object : list) {
        if (!AnsiSameText(object.Name, name)) continue;
        const std::int32_t id = object.ID;
        WithLock(api, id, [&] {
            object.Clear();
            object.ID = id;
            fill(object);
            api.Put(object);
        });
        return id;
    }
    typename std::remove_reference_t<decltype(*list.begin())> object;
    fill(object);
    return api.New(object);
}
