#pragma once

// A server-side lock of one object, held for a scope, over any API client class that has Lock and Unlock (items,
// users, groups, filters, …): taken, the object changed, released, and released also when the change fails.

#include <cstdint>
#include <mutex>
#include <utility>

// Holds a server-side lock. Release unlocks and lets a refusal pass on; the destructor unlocks only what was not
// released, after a failure, and keeps quiet about the unlock so that the first failure is the one reported.
template <class Api>
class TServerLock {
public:
    TServerLock(Api& api, std::int32_t id) : api_(api), id_(id) { api_.Lock(id_); }
    // For a lock that the caller took itself, where taking it needs more than one Lock.
    TServerLock(Api& api, std::int32_t id, std::adopt_lock_t /*held*/) : api_(api), id_(id) {}
    ~TServerLock() {
        if (!held_) return;
        try {
            api_.Unlock(id_);
        } catch (...) { // NOLINT(bugprone-empty-catch): the failure that brought us here is the one to report
        }
    }
    TServerLock(const TServerLock&) = delete;
    TServerLock& operator=(const TServerLock&) = delete;

    void Release() {
        held_ = false;
        api_.Unlock(id_);
    }

private:
    Api& api_;
    std::int32_t id_;
    bool held_ = true;
};

template <class Api, class Body>
void WithLock(Api& api, std::int32_t id, Body&& body) {
    TServerLock<Api> lock(api, id);
    std::forward<Body>(body)();
    lock.Release();
}
