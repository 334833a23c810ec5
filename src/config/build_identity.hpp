#pragma once

namespace lumora {

// What this build says about itself, made by the build (cmake/BuildIdentity.cmake):
// the version of project() in the top CMakeLists.txt and the public key that
// verifies downloaded updates (empty: this build installs no updates).
struct BuildIdentity {
    const char* version;
    int major;
    int minor;
    int patch;
    const char* updater_public_key;  // base64 of a minisign public-key file
};

const BuildIdentity& build_identity();

}  // namespace lumora
