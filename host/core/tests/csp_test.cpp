#include "brakmoor/csp.h"

#include <gtest/gtest.h>

namespace brakmoor {
namespace {

Deployment local_deployment() {
    Deployment d;
    d.connect_src = {"http://127.0.0.1:8080", "ws://127.0.0.1:7880"};
    return d;
}

NonceSource counting_nonces() {
    auto counter = std::make_shared<int>(0);
    return [counter] { return std::to_string(++*counter); };
}

TEST(Policy, DirectivesInOrderWithTheDeploymentAddresses) {
    EXPECT_EQ(
        build_policy_text(local_deployment()),
        "default-src 'self'; connect-src 'self' http://127.0.0.1:8080 ws://127.0.0.1:7880; "
        "img-src 'self' data: blob:; media-src 'self' blob: mediastream:; "
        "style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; "
        "worker-src 'self' blob:; form-action 'none'");
}

TEST(Policy, ParseAndSerializeRoundTripIgnoringExtraSpaceAndEmptyParts) {
    auto directives = parse_policy("  default-src   'self';; img-src data:  ;");
    EXPECT_EQ(serialize_policy(directives), "default-src 'self'; img-src data:");
}

TEST(Policy, ScriptHashesFollowTheExistingSources) {
    const std::string_view hashes[] = {"'sha256-a='", "'sha256-b='"};
    auto out = apply_policy(build_policy_text(local_deployment()), hashes, "<html></html>",
                            counting_nonces());
    EXPECT_NE(out.policy.find(
                  "script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval' 'sha256-a=' 'sha256-b='"),
              std::string::npos)
        << out.policy;
    EXPECT_NE(out.policy.find("style-src 'self' 'unsafe-inline';"), std::string::npos);
    EXPECT_EQ(out.html, "<html></html>");
}

TEST(Policy, EveryNoncePlaceholderGetsItsOwnNonce) {
    std::string html = std::string("<script nonce=\"") + std::string(script_nonce_placeholder) +
                       "\"></script><script nonce=\"" + std::string(script_nonce_placeholder) +
                       "\"></script><style nonce=\"" + std::string(style_nonce_placeholder) +
                       "\"></style>";
    const std::string_view hashes[] = {"'sha256-h='"};
    auto out = apply_policy("script-src 'unsafe-inline'; style-src 'unsafe-inline'", hashes, html,
                            counting_nonces());
    EXPECT_EQ(
        out.html,
        "<script nonce=\"1\"></script><script nonce=\"2\"></script><style nonce=\"3\"></style>");
    EXPECT_EQ(out.policy,
              "script-src 'unsafe-inline' 'self' 'nonce-1' 'nonce-2' 'sha256-h='; "
              "style-src 'unsafe-inline' 'self' 'nonce-3'");
}

TEST(Policy, DirectiveMissingFromThePolicyIsCreatedWhenItReceivesSources) {
    const std::string_view hashes[] = {"'sha256-h='"};
    auto out = apply_policy("default-src 'self'", hashes, "", counting_nonces());
    EXPECT_EQ(out.policy, "default-src 'self'; script-src 'self' 'sha256-h='");
}

TEST(PolicyMeta, GoesFirstIntoHeadWithQuotesEscaped) {
    auto html = insert_policy_meta("<!doctype html><html><head><title>x</title></head></html>",
                                   "script-src 'self' \"x\"");
    EXPECT_EQ(html,
              "<!doctype html><html><head><meta http-equiv=\"Content-Security-Policy\" "
              "content=\"script-src 'self' &quot;x&quot;\"><title>x</title></head></html>");
}

TEST(PolicyMeta, SkipsTagsThatOnlyStartLikeHead) {
    auto html = insert_policy_meta("<header></header><head lang=\"de\"></head>", "x");
    EXPECT_EQ(html,
              "<header></header><head lang=\"de\"><meta http-equiv=\"Content-Security-Policy\" "
              "content=\"x\"></head>");
}

}  // namespace
}  // namespace brakmoor
