/*
 * Asks the configured endpoints for a release manifest and decides whether it offers an update for
 * this program. check_for_update first checks every endpoint, then fetch_manifest tries them in
 * order until one gives a success status. The body is parsed, its version compared with the
 * running one, and only then the entry for this platform chosen. Requests are built by
 * update_request, which applies the address and header rules before anything is sent.
 */
#include "update/check.h"

#include "update/error.h"
#include "update/http_get.h"
#include "update/log.h"

namespace update {
namespace {

using nlohmann::json;

// The search goes on behind the inserted text, so a value that contains `from` itself cannot make
// the loop endless. `from` must not be empty.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (auto pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// Fills the placeholders of an endpoint, so ".../{{target}}/{{arch}}" becomes a plain address. A
// custom target takes the place of the system name.
std::string endpoint_url(std::string url, const UpdaterConfig& config,
                         const std::optional<std::string>& custom_target) {
    const std::pair<std::string, std::string> values[] = {
        {"current_version", config.current_version},
        {"target", custom_target.value_or(config.target.os)},
        {"arch", config.target.arch},
        {"bundle_type", config.target.installer},
    };
    for (const auto& [name, value] : values) {
        replace_all(url, "{{" + name + "}}", value);
        // The braces may arrive percent-encoded, with upper or lower case hex digits, so both
        // spellings are replaced as well.
        replace_all(url, "%7B%7B" + name + "%7D%7D", value);
        replace_all(url, "%7b%7b" + name + "%7d%7d", value);
    }
    return url;
}

[[noreturn]] void manifest_too_large(std::uint64_t limit) {
    throw UpdateError("The update manifest is larger than the limit of " + std::to_string(limit) +
                      " bytes");
}

struct Fetched {
    // An empty text is still a body: it goes to parse_body and fails there, unlike the missing
    // body of a 204.
    std::optional<std::string> body;  // nothing: the endpoint said there is no update (204)
};

// The first endpoint that answers with success decides; transport errors and other statuses let
// the next endpoint try.
Fetched fetch_manifest(const UpdaterConfig& config, const CheckOptions& options,
                       const std::atomic<bool>& cancelled) {
    std::optional<std::string> last_error;
    for (const auto& endpoint : config.settings.endpoints) {
        const HttpRequest request =
            update_request(config, endpoint_url(endpoint, config, options.target),
                           "application/json", options.request);
        // Made anew for each endpoint, so bytes of a failed answer do not mix with the next one.
        std::string body;
        const auto limit = config.limits.manifest_bytes;
        const BodySink sink{[&](std::optional<std::uint64_t> length) {
                                // A declared length over the limit is refused before any of the
                                // body is collected.
                                if (length && *length > limit) manifest_too_large(limit);
                            },
                            [&](std::span<const std::uint8_t> chunk) {
                                // The length may be absent or wrong, so the bytes that really
                                // arrive are counted too. A body of exactly `limit` bytes still
                                // passes.
                                if (body.size() + chunk.size() > limit) manifest_too_large(limit);
                                body.append(reinterpret_cast<const char*>(chunk.data()),
                                            chunk.size());
                            }};
        try {
            const long status = http_get(request, sink, cancelled);
            if (status == 204) return {};
            // This ends the search even if the body turns out to be no valid manifest; later
            // endpoints are not tried for that.
            if (status >= 200 && status <= 299) return {std::move(body)};
            log_line("update endpoint did not respond with a successful status code");
        } catch (const TransportError& e) {
            log_line(std::string("failed to check for updates: ") + e.what());
            last_error = e.what();
        }
    }
    // A transport error takes precedence over a bad status: if the first endpoint cannot be
    // reached and the second answers 500, the first one's error is thrown.
    if (last_error) throw UpdateError(*last_error);
    throw UpdateError("Could not fetch a valid release JSON from the remote");
}

json parse_body(const std::string& body) {
    try {
        return json::parse(body);
    } catch (const json::exception& e) {
        // Turned into UpdateError so that callers need not know the JSON library's exceptions.
        throw UpdateError(std::string("error decoding response body: ") + e.what());
    }
}

Manifest read_logged(const json& doc) {
    try {
        return read_manifest(doc);
    } catch (const UpdateError& e) {
        log_line(std::string("failed to deserialize update response: ") + e.what());
        throw;
    }
}

PlatformEntry choose_entry(const Manifest& manifest, const UpdaterConfig& config,
                           const std::optional<std::string>& custom_target) {
    // A manifest without `platforms` has one entry for all targets, taken without looking at any
    // key. `single` must be set in that case.
    if (!manifest.platforms) return *manifest.single;
    // A custom target is the only key tried, with no fallback; otherwise the first of target_keys
    // that is present wins, so their order matters.
    const auto keys =
        custom_target ? std::vector<std::string>{*custom_target} : target_keys(config.target);
    std::string tried;
    for (const auto& key : keys) {
        log_line("checking if the target " + key + " exists in the `platforms` object");
        if (auto it = manifest.platforms->find(key); it != manifest.platforms->end())
            return it->second;
        tried += (tried.empty() ? "" : ", ") + key;
    }
    throw UpdateError("None of the fallback platforms `[" + tried +
                      "]` were found in the response `platforms` object");
}

}  // namespace

// The refusal is a text when the address is not allowed and nothing when it is; the insecure
// transport setting is passed along to that decision.
void require_allowed_scheme(const UpdaterConfig& config, const std::string& url) {
    if (auto refusal = brakmoor::update_address_refusal(
            url, config.settings.dangerous_insecure_transport_protocol))
        throw UpdateError(*refusal);
}

// Builds the request without sending it. Code that fetches for the updater should come through
// here, or its address and headers go unchecked.
HttpRequest update_request(const UpdaterConfig& config, const std::string& url, std::string accept,
                           const RequestOptions& options) {
    require_allowed_scheme(config, url);
    for (const auto& [name, value] : config.settings.headers) {
        if (auto refusal = brakmoor::update_header_refusal(name, value))
            throw UpdateError("Refusing to send the update request: " + *refusal);
    }
    return {url,
            std::move(accept),
            config.user_agent(),
            config.settings.headers,
            options.timeout_ms,
            config.settings.proxy,
            config.settings.dangerous_insecure_transport_protocol};
}

std::optional<FoundUpdate> check_for_update(const UpdaterConfig& config,
                                            const CheckOptions& options,
                                            const std::atomic<bool>& cancelled) {
    if (config.settings.endpoints.empty())
        throw UpdateError("Updater does not have any endpoints set.");
    // Run for its checks alone, with the result dropped: a refused third endpoint stops the check
    // before the first is contacted. The filled-in address is checked again in fetch_manifest.
    for (const auto& endpoint : config.settings.endpoints) update_request(config, endpoint, {}, {});

    const auto fetched = fetch_manifest(config, options, cancelled);
    if (!fetched.body) return std::nullopt;
    const json raw = parse_body(*fetched.body);
    const Manifest manifest = read_logged(raw);

    const auto order = compare_versions(manifest.version, parse_version(config.current_version));
    // With 0.2.0 running, a manifest for 0.1.9 counts only when downgrades are allowed. An equal
    // version is no update in either case.
    const bool newer = config.settings.allow_downgrades ? std::is_neq(order) : std::is_gt(order);
    // Returning before choose_entry means that a manifest lacking this platform is no error while
    // the program is up to date.
    if (!newer) return std::nullopt;

    return FoundUpdate{config.current_version,
                       manifest.version.to_string(),
                       manifest.pub_date,
                       manifest.notes,
                       raw,
                       choose_entry(manifest, config, options.target),
                       options.request};
}

}  // namespace update
