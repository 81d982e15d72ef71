/*
 * Builds the page's Content-Security-Policy text, extends it with nonces and hashes, and writes it
 * into HTML as a meta tag. A policy text is parsed into an ordered list of directives with their
 * sources, changed in that form and serialized again, so the directives keep their order.
 * apply_policy changes the HTML and the policy together: each nonce it puts into the markup is
 * also listed in the policy it returns. insert_policy_meta takes a policy as finished text and
 * only places it.
 */
#include "brakmoor/csp.h"

#include <algorithm>
#include <sstream>

namespace brakmoor {
namespace {

std::vector<std::string> split_whitespace(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(text)};
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// Finds a directive by exact name, or appends an empty one. Use the returned reference before
// another directive is added, since growing the list can move its entries.
std::vector<std::string>& sources_of(Directives& directives, std::string_view name) {
    for (auto& [directive, sources] : directives) {
        if (directive == name) return sources;
    }
    return directives.emplace_back(std::string(name), std::vector<std::string>{}).second;
}

// Replaces every occurrence of `placeholder` with its own fresh nonce and returns the nonces.
std::vector<std::string> replace_nonces(std::string& html, std::string_view placeholder,
                                        const NonceSource& next_nonce) {
    std::vector<std::string> nonces;
    for (auto pos = html.find(placeholder); pos != std::string::npos;
         pos = html.find(placeholder, pos)) {
        std::string nonce = next_nonce();
        html.replace(pos, placeholder.size(), nonce);
        // Continues behind the inserted nonce, so the search never looks inside text it has just
        // written.
        pos += nonce.size();
        nonces.push_back(std::move(nonce));
    }
    return nonces;
}

void add_sources(Directives& directives, std::string_view name,
                 const std::vector<std::string>& nonces, std::span<const std::string_view> hashes) {
    // With nothing to add, the directive must not be created: a new script-src or style-src would
    // stop falling back to default-src and allow 'self' alone.
    if (nonces.empty() && hashes.empty()) return;
    auto& sources = sources_of(directives, name);
    // A directive that sources_of has just created is empty and no longer falls back to
    // default-src, so 'self' is needed to keep the page's own files loading. The check avoids
    // listing it twice.
    if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) {
        sources.push_back("'self'");
    }
    // The single quotes belong to the source syntax: nonce `abc` becomes 'nonce-abc'. Hashes are
    // copied as they are, so they must arrive already quoted. Once a nonce or hash is listed,
    // browsers that support them ignore 'unsafe-inline' in the same directive.
    for (const auto& nonce : nonces) sources.push_back("'nonce-" + nonce + "'");
    for (auto hash : hashes) sources.emplace_back(hash);
}

// Escapes just what would break a double-quoted attribute. The single quotes of sources such as
// 'self' stay as they are, so the result must not go into a single-quoted attribute.
std::string escape_attribute(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string build_policy_text(const Deployment& deployment) {
    std::string connect = "connect-src 'self'";
    for (const auto& address : deployment.connect_src) connect += " " + address;
    // 'wasm-unsafe-eval' lets the page compile WebAssembly (the microphone's noise suppressor,
    // fetched from the page's own files); it allows no eval of script text.
    return "default-src 'self'; " + connect +
           "; img-src 'self' data: blob:; media-src 'self' blob: mediastream:; "
           "style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline' "
           "'wasm-unsafe-eval'; "
           "worker-src 'self' blob:; form-action 'none'";
}

// Splits at semicolons, then at whitespace: `a x; ; b` gives `a` with source `x` and `b` with no
// sources, and the blank part is skipped. A name that occurs twice ends up as one entry holding
// both source lists.
Directives parse_policy(std::string_view policy_text) {
    Directives directives;
    std::size_t start = 0;
    // The last part usually has no semicolon; its end is then the text size, and start becomes
    // size + 1, which ends the loop. A text ending in a semicolon gets one more pass over an empty
    // part, which adds nothing.
    while (start <= policy_text.size()) {
        auto end = policy_text.find(';', start);
        if (end == std::string_view::npos) end = policy_text.size();
        auto words = split_whitespace(policy_text.substr(start, end - start));
        if (!words.empty()) {
            std::string name = words.front();
            words.erase(words.begin());
            auto& sources = sources_of(directives, name);
            sources.insert(sources.end(), words.begin(), words.end());
        }
        start = end + 1;
    }
    return directives;
}

std::string serialize_policy(const Directives& directives) {
    std::string out;
    for (const auto& [name, sources] : directives) {
        // Writes the separator before every directive but the first, so the text has no trailing
        // semicolon. A directive without sources comes out as its bare name.
        if (!out.empty()) out += "; ";
        out += name;
        for (const auto& source : sources) out += " " + source;
    }
    return out;
}

HtmlWithPolicy apply_policy(std::string_view policy_text, std::span<const std::string_view> hashes,
                            std::string html, const NonceSource& next_nonce) {
    Directives directives = parse_policy(policy_text);
    // The placeholders are replaced before the sources are added, because the nonces made here are
    // the ones the directives must list. Script and style nonces stay apart so that each kind goes
    // only into its own directive.
    auto script_nonces = replace_nonces(html, script_nonce_placeholder, next_nonce);
    auto style_nonces = replace_nonces(html, style_nonce_placeholder, next_nonce);
    add_sources(directives, "script-src", script_nonces, hashes);
    add_sources(directives, "style-src", style_nonces, {});
    return {std::move(html), serialize_policy(directives)};
}

// Puts the tag directly behind the head start tag, because a policy in a meta tag governs only
// what the parser meets after it.
std::string insert_policy_meta(std::string html, std::string_view policy) {
    const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                             escape_attribute(policy) + "\">";
    // The <head> start tag, not <header> or any other name that begins the same way.
    for (auto head = html.find("<head"); head != std::string::npos;
         head = html.find("<head", head + 1)) {
        // Looks at the character behind the five of the match. At the end of the text it is NUL,
        // which none of the accepted characters equals, so the search goes on.
        const char next = head + 5 < html.size() ? html[head + 5] : '\0';
        if (next != '>' && next != ' ' && next != '\t' && next != '\n' && next != '\r') continue;
        auto close = html.find('>', head);
        if (close != std::string::npos) return html.insert(close + 1, meta);
    }
    // No <head>: the parser opens one implicitly, and a leading meta lands in it.
    return meta + html;
}

}  // namespace brakmoor
