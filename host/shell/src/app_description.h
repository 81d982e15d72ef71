#pragma once
#include <string>

#include "brakmoor/asset_table.h"
#include "brakmoor/deployment.h"

namespace brakmoor {

// Everything the shell needs to start, prepared before any window exists.
struct AppDescription {
    const AssetTable* assets = nullptr;
    Deployment deployment;
    std::string policy_text;
};

// Builds the description on a thread with an 8 MiB stack and waits for it. Ends the process on
// failure, as there is nothing to show without it.
AppDescription build_description_on_large_stack(const AssetTable& assets);

}  // namespace brakmoor
