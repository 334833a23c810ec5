/*
 * Turns the manifest's JSON text into an UpdateManifest and throws at the first member of the
 * wrong shape. Only presence and type are checked here; Updater::check judges the version and
 * parses the signature.
 */
#include "shell/update_manifest.hpp"

#include <nlohmann/json.hpp>

#include "common/error.hpp"
#include "common/json_depth.hpp"
#include "common/json_member.hpp"

namespace lumora {
namespace {

// A text member of the manifest; absent or null is empty unless `required`.
std::string manifest_text(const nlohmann::json& object, const char* name, bool required) {
    // Null counts as absent, so a required member that is null throws like a missing one. An empty
    // string is a text and passes even when required.
    const nlohmann::json* member = find_member(object, name);
    if (member == nullptr || member->is_null()) {
        if (required) {
            throw Error(std::string("The update manifest has no `") + name + "`");
        }
        return {};
    }
    if (!member->is_string()) {
        throw Error(std::string("The update manifest's `") + name + "` is not a text");
    }
    return member->get<std::string>();
}

}  // namespace

UpdateManifest parse_update_manifest(std::string_view text) {
    if (text.size() > max_manifest_bytes) {
        throw Error("The update manifest is too large");
    }
    auto json = parse_untrusted_json(text);
    if (!json.is_object()) {
        throw Error("The update manifest is not a JSON object");
    }
    UpdateManifest manifest{.version = manifest_text(json, "version", true),
                            .notes = manifest_text(json, "notes", false),
                            .pub_date = manifest_text(json, "pub_date", false),
                            .platforms = {}};
    // An empty object passes and leaves the map empty; the lack of a usable platform is then
    // reported by Updater::check.
    auto platforms = json.find("platforms");
    if (platforms == json.end() || !platforms->is_object()) {
        throw Error("The update manifest has no `platforms` object");
    }
    // Entries of other platforms are checked too, so one malformed entry rejects the whole
    // manifest.
    for (const auto& [key, entry] : platforms->items()) {
        if (!entry.is_object()) {
            throw Error("The update manifest's platform " + key + " is not an object");
        }
        manifest.platforms.emplace(key,
                                   UpdatePlatformEntry{manifest_text(entry, "url", true),
                                                       manifest_text(entry, "signature", true)});
    }
    return manifest;
}

}  // namespace lumora
