#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

#include "update/check.h"

namespace update {

// Readers of the commands' argument objects; they throw UpdateError with the page's argument
// error texts ("command {} missing required key {}", "invalid args `{}` for command `{}`: {}").
RequestOptions read_request_options(const nlohmann::json& args, std::string_view command);
CheckOptions read_check_options(const nlohmann::json& args, std::string_view command);
long long read_rid(const nlohmann::json& args, std::string_view command, const char* key);
long long read_channel(const nlohmann::json& args, std::string_view command, const char* key);

}  // namespace update
