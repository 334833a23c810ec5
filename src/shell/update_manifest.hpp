#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace lumora {

// The largest manifest read: a version, notes and a few platform entries.
inline constexpr std::size_t max_manifest_bytes = 64 * 1024;
// The platform key of this program in a manifest's `platforms`.
inline constexpr const char* update_platform = "linux-x86_64";

struct UpdatePlatformEntry {
    std::string url;
    std::string signature;  // base64 of the minisign signature file
};

// The update manifest ("latest.json"):
// {"version", "notes", "pub_date", "platforms": {"<key>": {"url", "signature"}}}.
struct UpdateManifest {
    std::string version;
    std::string notes;
    std::string pub_date;
    std::map<std::string, UpdatePlatformEntry> platforms;
};

// Reads a manifest text; `version` and `platforms` are required, `notes` and
// `pub_date` may be absent or null. Throws lumora::Error naming the fault.
UpdateManifest parse_update_manifest(std::string_view text);

}  // namespace lumora
