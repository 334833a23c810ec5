/*
 * Builds page addresses and recognises them by one shared prefix, so whatever app_page_url returns
 * counts as the application's own.
 */
#include "config/app_scheme.hpp"

namespace lumora {
namespace {

// The closing slash matters to the prefix test: without it, a longer host name that begins with
// "localhost" would match too.
constexpr std::string_view app_root = "lumora://localhost/";

}  // namespace

std::string app_page_url(std::string_view page) {
    return std::string(app_root) + std::string(page);
}

PageOrigin origin_of_page(std::string_view uri) {
    return uri.starts_with(app_root) ? PageOrigin::application : PageOrigin::foreign;
}

}  // namespace lumora
