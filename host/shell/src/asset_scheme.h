#pragma once
#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>
#include <string>

#include "brakmoor/asset_table.h"

namespace brakmoor {

inline constexpr const char* asset_scheme = "brakmoor";
inline constexpr const char* asset_host = "localhost";

// Registers the scheme as secure (so the page may use the microphone) with a host part (so the
// page keeps one origin and its storage). Must run before the application object exists.
void register_asset_scheme();

// Serves the compiled-in web client, with the security policy on every HTML answer.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  public:
    AssetSchemeHandler(const AssetTable& table, std::string policy_text, QObject* parent = nullptr)
        : QWebEngineUrlSchemeHandler(parent), table_(table), policy_text_(std::move(policy_text)) {}
    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    void serve(QWebEngineUrlRequestJob* job);
    const AssetTable& table_;
    std::string policy_text_;
};

}  // namespace brakmoor
