/*
 * Assembles the application's fixed configuration from literals, values the build generated and
 * the embedded UI's tables. The assets and the policy's script hashes come from the same embedded
 * data, so the policy fits the page that is served.
 */
#include "config/app_config.hpp"

#include "build_endpoints.hpp"
#include "config/build_identity.hpp"
#include "config/content_security_policy.hpp"

namespace lumora {
namespace {

#ifdef NDEBUG
// NDEBUG decides the build kind once; the same constant goes into the shell grant and into the
// configuration's own flag, so the two cannot disagree.
constexpr bool development_build = false;
#else
constexpr bool development_build = true;
#endif

}  // namespace

AppConfig generate_context() {
    ConfiguredWindow main_window{
        .spec = {.label = "main",
                 .page = "index.html",
                 .title = "Лумора",
                 .width = 900,
                 .height = 620,
                 .min_width = 560,
                 .min_height = 480},
        .centered = true,
        .visible_at_creation = false,  // the setup step shows it
        .decorations = false,
        .resizable = true,
    };
    AppConfig config;
    config.app = {.identifier = "app.lumora.messenger",
                  .product_name = "Лумора",
                  .version = build_identity().version,
                  .description = "Лумора — ЗАЩИЩЕННЫЙ МЕССЕНДЖЕР",
                  .package_name = "lumoramsg"};
    config.main_window = std::move(main_window);
    config.updater = {.manifest_endpoint = build::update_manifest_url,
                      .public_key = build_identity().updater_public_key};
    config.grant = ShellGrant(development_build);
    config.assets = embedded_assets();
    // The policy allows no inline script by default, so one whose hash is absent from this list
    // would be blocked by the web view.
    config.content_security_policy = content_security_policy(embedded_inline_script_hashes());
    config.development_build = development_build;
    return config;
}

}  // namespace lumora
