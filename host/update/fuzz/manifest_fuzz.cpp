// Any bytes an update endpoint might send: the reader either refuses them with its error or
// returns a manifest whose version survives a round trip through its text.
#include <cstdlib>
#include <string_view>

#include "update/error.h"
#include "update/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    try {
        const auto manifest = update::read_manifest(doc);
        const auto again = update::parse_version(manifest.version.to_string());
        if (update::compare_versions(again, manifest.version) != 0) std::abort();
        if (!manifest.platforms && !manifest.single) std::abort();
    } catch (const update::UpdateError&) {
    }
    return 0;
}
