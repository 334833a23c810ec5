#include "shell/update_manifest.hpp"

#include <nlohmann/json.hpp>

#include "common/error.hpp"
#include "common/json_depth.hpp"

namespace lumora {
namespace {

std::string text_member(const nlohmann::json& object, const char* name, bool required) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        if (required) {
            throw Error(std::string("The update manifest has no `") + name + "`");
        }
        return {};
    }
    if (!it->is_string()) {
        throw Error(std::string("The update manifest's `") + name + "` is not a text");
    }
    return it->get<std::string>();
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
    UpdateManifest manifest{.version = text_member(json, "version", true),
                            .notes = text_member(json, "notes", false),
                            .pub_date = text_member(json, "pub_date", false),
                            .platforms = {}};
    auto platforms = json.find("platforms");
    if (platforms == json.end() || !platforms->is_object()) {
        throw Error("The update manifest has no `platforms` object");
    }
    for (const auto& [key, entry] : platforms->items()) {
        if (!entry.is_object()) {
            throw Error("The update manifest's platform " + key + " is not an object");
        }
        manifest.platforms.emplace(key, UpdatePlatformEntry{text_member(entry, "url", true),
                                                            text_member(entry, "signature", true)});
    }
    return manifest;
}

}  // namespace lumora
