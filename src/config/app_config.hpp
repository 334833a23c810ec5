#pragma once

#include <span>
#include <string>

#include "app/app_configuration.hpp"
#include "app/shell.hpp"
#include "config/embedded_asset.hpp"
#include "config/shell_grant.hpp"

namespace lumora {

struct AppIdentity {
    std::string identifier;    // names the per-user data folder
    std::string product_name;  // what the desktop shows
    std::string version;       // what the updater compares a manifest with
    std::string description;
    std::string package_name;  // prefix of the log targets
};

// A window the shell creates at start, before the setup step runs.
struct ConfiguredWindow {
    WindowSpec spec;
    bool centered = true;
    bool visible_at_creation = true;
    bool decorations = true;  // off: the page draws its own title bar
    bool resizable = true;
};

struct UpdaterConfig {
    std::string manifest_endpoint;
    std::string public_key;  // base64 of the minisign public-key file
};

// The fixed description of the application the shell needs before it opens a
// window. Built once at start, immutable afterwards.
struct AppConfig final : AppConfiguration {
    AppIdentity app;
    ConfiguredWindow main_window;
    UpdaterConfig updater;
    ShellGrant grant{false};
    std::span<const EmbeddedAsset> assets;
    std::string content_security_policy;
    bool development_build = false;

    std::string identifier() const override { return app.identifier; }
};

AppConfig generate_context();

}  // namespace lumora
