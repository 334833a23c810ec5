/*
 * Checks the values that generate_context() reports for the application and its main window, and
 * that the embedded page and the content security policy agree. The page test works from one
 * context: it serves the root page, cuts the inline script and the bundle address out of the HTML,
 * and compares their hashes with the policy and with embedded_script_hashes(). The policy tests
 * search the policy text for fixed directives, so they pin its spelling too.
 */
#include "config/app_config.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <regex>
#include <string>

#include "config/asset_lookup.hpp"

namespace lumora {
namespace {

// A SHA-256 digest is 32 bytes, which Base64 turns into 44 characters. EVP_EncodeBlock ends them
// with a NUL, so the 64-byte buffer can be read back as a C string. The quotes belong to the CSP
// source expression.
std::string sha256_source_expression(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    unsigned char encoded[64] = {};
    EVP_EncodeBlock(encoded, digest, static_cast<int>(size));
    return "'sha256-" + std::string(reinterpret_cast<char*>(encoded)) + "'";
}

TEST(AppConfig, DescribesTheApplicationAndItsHiddenFramelessMainWindow) {
    auto config = generate_context();
    EXPECT_EQ(config.app.identifier, "app.lumora.messenger");
    EXPECT_EQ(config.app.product_name, "Лумора");
    EXPECT_EQ(config.app.version, "2.24.0");
    EXPECT_EQ(config.app.package_name, "lumoramsg");
    const auto& window = config.main_window;
    EXPECT_EQ(window.spec.label, "main");
    EXPECT_EQ(window.spec.page, "index.html");
    EXPECT_EQ(window.spec.title, "Лумора");
    EXPECT_EQ(std::pair(window.spec.width, window.spec.height), std::pair(900, 620));
    EXPECT_EQ(std::pair(window.spec.min_width, window.spec.min_height), std::pair(560, 480));
    EXPECT_TRUE(window.centered);
    EXPECT_FALSE(window.visible_at_creation);
    EXPECT_FALSE(window.decorations);
    EXPECT_TRUE(window.resizable);
    EXPECT_TRUE(config.updater.manifest_endpoint.ends_with("/latest.json"));
}

// The page the build embedded boots under the policy served with it: its inline
// theme script is allowed by hash, its bundle is a module script from the scheme.
TEST(EmbeddedAssets, ThePageAndItsPolicyFitTogether) {
    auto config = generate_context();
    ASSERT_TRUE(std::is_sorted(config.assets.begin(), config.assets.end(),
                               [](const auto& a, const auto& b) { return a.key < b.key; }));
    auto page = serve_asset(config.assets, "/");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->mime_type, "text/html");
    EXPECT_NE(page->body.find("<div id=\"root\"></div>"), std::string::npos);

    std::smatch inline_script;
    // Only a script tag without attributes matches, which passes over the module script. The lazy
    // [^]*? also crosses line breaks and stops at the first closing tag, so the hash covers
    // exactly the text between the tags.
    ASSERT_TRUE(
        std::regex_search(page->body, inline_script, std::regex(R"(<script>([^]*?)</script>)")));
    // The hash has to come directly after 'self' in script-src; another source between the two
    // would fail the search.
    EXPECT_NE(config.content_security_policy.find("script-src 'self' " +
                                                  sha256_source_expression(inline_script[1])),
              std::string::npos)
        << config.content_security_policy;

    std::smatch module_script;
    // The backslash before the last quote keeps )" from ending the raw string early; the regex
    // still reads a plain quote.
    ASSERT_TRUE(
        std::regex_search(page->body, module_script,
                          std::regex(R"(<script type="module" crossorigin src="([^"]+)\")")));
    auto bundle = serve_asset(config.assets, module_script[1].str());
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(bundle->mime_type, "text/javascript");
    auto hashes = embedded_script_hashes();
    EXPECT_NE(std::find(hashes.begin(), hashes.end(), sha256_source_expression(bundle->body)),
              hashes.end());
}

TEST(ContentSecurityPolicy, KeepsFramesAndConnectionsOut) {
    auto policy = generate_context().content_security_policy;
    // These are substring searches, so a directive with further sources after the listed ones
    // would pass as well.
    for (const char* directive :
         {"default-src 'self'", "style-src 'self' 'unsafe-inline'",
          "img-src 'self' data: blob: http: https:", "media-src 'self' data: blob:",
          "font-src 'self'", "frame-src 'none'", "connect-src 'none'"}) {
        EXPECT_NE(policy.find(directive), std::string::npos) << directive;
    }
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
}

// Directives that default-src does not stand in for: a <base> injected into the
// page would redirect its relative addresses, a form would post page data away.
TEST(ContentSecurityPolicy, RefusesBaseAddressesFormsAndObjects) {
    auto policy = generate_context().content_security_policy;
    for (const char* directive : {"base-uri 'none'", "form-action 'none'", "object-src 'none'"})
        EXPECT_NE(policy.find(directive), std::string::npos) << directive;
}

}  // namespace
}  // namespace lumora
