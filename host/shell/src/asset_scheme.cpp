/*
 * Serves the embedded web client over the app's own URL scheme. A request passes from
 * requestStarted to serve, which checks the host, looks the path up in the asset table and answers
 * with the bytes. HTML takes a longer way: its script hashes are collected, a policy is built
 * around them, and the policy travels as a response header or, on older Qt, inside the page.
 */
#include "asset_scheme.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <random>
#include <vector>

#include "brakmoor/asset_lookup.h"
#include "brakmoor/csp.h"

Q_LOGGING_CATEGORY(assetLog, "brakmoor.assets", QtInfoMsg)

namespace brakmoor {
namespace {

// Draws from the full unsigned 64-bit range and writes it in decimal, so a nonce has at most 20
// digits. The random device is one per thread, so calls on different threads share no state.
std::string random_nonce() {
    static thread_local std::random_device device;
    std::uniform_int_distribution<unsigned long long> digits;
    return std::to_string(digits(device));
}

// The shared script hashes come first, then those of every inline set whose path equals html_path.
// The result holds views into the table, not copies.
std::vector<std::string_view> hashes_for(const AssetTable& table, std::string_view html_path) {
    std::vector<std::string_view> hashes(table.script_hashes.begin(), table.script_hashes.end());
    for (const auto& set : table.inline_hashes) {
        if (set.html_path == html_path)
            hashes.insert(hashes.end(), set.hashes.begin(), set.hashes.end());
    }
    return hashes;
}

// The engine reads the buffer after this returns, so the buffer is a child of the job and is
// deleted with it.
void reply(QWebEngineUrlRequestJob* job, const QByteArray& content_type, std::string bytes) {
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray::fromStdString(bytes));
    job->reply(content_type, buffer);
}

}  // namespace

void register_asset_scheme() {
    QWebEngineUrlScheme scheme(asset_scheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    // No LocalAccessAllowed: the page has no business with local files.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    // Qt calls this from its event loop: nothing may escape.
    try {
        serve(job);
    } catch (const std::exception& e) {
        qCCritical(assetLog, "serving %s failed: %s", qPrintable(job->requestUrl().toString()),
                   e.what());
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
    }
}

void AssetSchemeHandler::serve(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (url.host() != QLatin1String(asset_host)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The path stays percent-encoded: "/a%20b" reaches the lookup in exactly that form.
    const std::string path = url.path(QUrl::FullyEncoded).toStdString();
    auto result = lookup_asset(table_, path, [](LogLevel level, const std::string& text) {
        if (level == LogLevel::error)
            qCCritical(assetLog, "%s", text.c_str());
        else
            qCDebug(assetLog, "%s", text.c_str());
    });
    if (!result.asset) {
        // The shell cannot set a status code on a custom-scheme reply; the text says what failed.
        reply(job, "text/plain", result.error);
        return;
    }
    auto& asset = *result.asset;
    // Worked out and copied before the bytes are moved away below, because the type may depend on
    // them.
    const std::string type(content_type_for(asset.key, asset.bytes));
    if (!asset.key.ends_with(".html")) {
        reply(job, QByteArray::fromStdString(type), std::move(asset.bytes));
        return;
    }
    const auto hashes = hashes_for(table_, asset.key);
    auto page = apply_policy(policy_text_, hashes, std::move(asset.bytes), random_nonce);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    QMultiMap<QByteArray, QByteArray> headers;
    headers.insert("Content-Security-Policy", QByteArray::fromStdString(page.policy));
    job->setAdditionalResponseHeaders(headers);
    reply(job, QByteArray::fromStdString(type), std::move(page.html));
#else
    // Older engines ignore extra headers on this scheme; a leading meta element carries the same
    // policy for everything the page loads after it.
    reply(job, QByteArray::fromStdString(type),
          insert_policy_meta(std::move(page.html), page.policy));
#endif
}

}  // namespace brakmoor
