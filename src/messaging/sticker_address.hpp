#pragma once

#include <string>
#include <string_view>

namespace lumora {

class AppState;

// Whether a sticker's address, as it comes through the service in the clear, is a
// picture of the service's sticker store: an http(s) URL on the origin of the
// service's REST base (scheme, host and port) whose path is the base's path, then
// "/api/v1/store/files/", then one file name of letters, digits, '-', '_' and
// '.', without user, query or fragment. Anything else (another host, any text
// after "https://") is no sticker: a sticker is shown as the contact's message,
// and text passed off as one would put the service's words in the contact's mouth.
bool is_store_sticker_url(std::string_view url, std::string_view rest_base);

// The REST base of the client whose connection delivers the frames, else the build's.
std::string service_rest_base(AppState& state);

}  // namespace lumora
