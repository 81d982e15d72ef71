#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "update/check.h"

namespace update {

using DownloadedBytes = std::vector<std::uint8_t>;
using Resource =
    std::variant<std::shared_ptr<const FoundUpdate>, std::shared_ptr<const DownloadedBytes>>;

// Host-side objects the page holds by number: found updates and verified downloads. Thread-safe.
class ResourceTable {
  public:
    long long add(Resource resource);
    bool close(long long rid);

    // The resource under `rid` if it is of type T; throws UpdateError otherwise.
    template <class T>
    std::shared_ptr<const T> get(long long rid) const {
        const Resource resource = find(rid);
        if (auto* held = std::get_if<std::shared_ptr<const T>>(&resource)) return *held;
        throw_bad_rid(rid);
    }

  private:
    Resource find(long long rid) const;
    [[noreturn]] static void throw_bad_rid(long long rid);

    mutable std::mutex mutex_;
    std::map<long long, Resource> resources_;
    long long next_rid_ = 1;
};

}  // namespace update
