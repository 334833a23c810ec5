/*
 * Joins the fixed directives with a script-src that lists the given hashes, each of which must
 * already carry its single quotes.
 */
#include "config/content_security_policy.hpp"

namespace lumora {

std::string content_security_policy(std::span<const std::string_view> inline_script_hashes) {
    std::string scripts = "script-src 'self'";
    // Without hashes script-src stays at 'self', which permits no inline script.
    for (auto hash : inline_script_hashes) {
        scripts += ' ';
        scripts += hash;
    }
    return "default-src 'self'; " + scripts +
           "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: http: https:; "
           "media-src 'self' data: blob:; font-src 'self'; frame-src 'none'; "
           "connect-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";
}

}  // namespace lumora
