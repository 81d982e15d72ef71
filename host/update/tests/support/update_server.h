#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace update::testing_support {

// The local update server (devstack/update-server/server.mjs) on a free port of 127.0.0.1,
// serving `folder`; stopped when this object goes away.
class UpdateServer {
  public:
    explicit UpdateServer(const std::filesystem::path& folder);
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    std::string url(const std::string& path) const;
    void set_routes(const nlohmann::json& routes) const;
    void reset() const;
    nlohmann::json requests() const;

  private:
    int pid_ = -1;
    int port_ = 0;
    int lifeline_ = -1;
};

// An address on 127.0.0.1 where nothing listens.
std::string unreachable_url(const std::string& path);

}  // namespace update::testing_support
