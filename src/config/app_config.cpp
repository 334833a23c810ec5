#include "config/app_config.hpp"

#include "build_endpoints.hpp"
#include "config/content_security_policy.hpp"

namespace lumora {
namespace {

#ifdef NDEBUG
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
    return AppConfig{
        .app = {.identifier = "app.lumora.messenger",
                .product_name = "Лумора",
                .version = "2.24.0",
                .description = "Лумора — ЗАЩИЩЕННЫЙ МЕССЕНДЖЕР",
                .package_name = "lumoramsg"},
        .main_window = std::move(main_window),
        .updater = {.manifest_endpoint = build::update_manifest_url,
                    .public_key = LUMORA_UPDATER_PUBKEY},
        .grant = ShellGrant(development_build),
        .assets = embedded_assets(),
        .content_security_policy = content_security_policy(embedded_inline_script_hashes()),
        .development_build = development_build,
    };
}

}  // namespace lumora
