/*
 * Keeps resources under numeric ids, with one mutex around the map and the counter. Ids count
 * upward and are not reused, so a closed id is reported as invalid instead of reaching a newer
 * resource.
 */
#include "update/resource_table.h"

#include "update/error.h"

namespace update {

long long ResourceTable::add(Resource resource) {
    std::lock_guard lock(mutex_);
    const long long rid = next_rid_++;
    resources_.emplace(rid, std::move(resource));
    return rid;
}

bool ResourceTable::close(long long rid) {
    std::lock_guard lock(mutex_);
    return resources_.erase(rid) > 0;
}

Resource ResourceTable::find(long long rid) const {
    std::lock_guard lock(mutex_);
    const auto it = resources_.find(rid);
    if (it == resources_.end()) throw_bad_rid(rid);
    // Returns a copy made under the lock, not a reference into the map.
    return it->second;
}

void ResourceTable::throw_bad_rid(long long rid) {
    throw UpdateError("resource id " + std::to_string(rid) + " is invalid");
}

}  // namespace update
