#include "messaging/sticker_address.hpp"

#include <algorithm>

#include "app/app_state.hpp"
#include "common/error.hpp"
#include "net/endpoint_policy.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

constexpr std::string_view store_files_path = "/api/v1/store/files/";
// Longer than any address the store hands out.
constexpr std::size_t longest_address = 2048;

bool is_file_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

bool is_file_name(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.find("..") == std::string_view::npos &&
           std::all_of(name.begin(), name.end(), is_file_name_character);
}

// The base's path without its closing slash: "" for "https://host" or "https://host/".
std::string base_path(const ServiceUrl& base) {
    std::string path = base.target.substr(0, base.target.find('?'));
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

bool is_store_sticker_url(std::string_view url, std::string_view rest_base) {
    // Plain characters only: no user part, query, fragment, escape or white space
    // that the parser would take apart or make up for.
    if (url.size() > longest_address || url.find_first_of("@?#%\\ ") != std::string_view::npos ||
        !std::all_of(url.begin(), url.end(), [](char c) { return c > ' ' && c < 0x7f; }))
        return false;
    try {
        const ServiceUrl sticker = parse_web_url(url);
        const ServiceUrl base = parse_service_url(rest_base);
        if (sticker.scheme != base.scheme || sticker.host != base.host || sticker.port != base.port)
            return false;
        const std::string folder = base_path(base) + std::string(store_files_path);
        return sticker.target.starts_with(folder) &&
               is_file_name(std::string_view(sticker.target).substr(folder.size()));
    } catch (const Error&) {
        return false;
    }
}

std::string service_rest_base(AppState& state) {
    if (const auto client = state.server_client.copy())
        return client->options().rest_base;
    return ServerClientOptions::build_defaults().rest_base;
}

}  // namespace lumora
