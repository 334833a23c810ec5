/*
 * Finds the handler for a request by comparing its path segments with each route's pattern in the
 * order the routes were added. The first route that fits in both path and method answers, and what
 * its handler throws becomes an error response.
 */
#include "router.hpp"

#include <nlohmann/json.hpp>

#include "json_io.hpp"

namespace lumora::devserver {
namespace {

std::vector<std::string> split_pattern(std::string_view pattern) {
    std::vector<std::string> segments;
    if (pattern.starts_with('/'))
        pattern.remove_prefix(1);
    while (true) {
        const std::size_t slash = pattern.find('/');
        // "/a/{}/b" gives "a", "{}", "b"; a trailing slash adds an empty last segment, which must
        // then match as well.
        segments.emplace_back(pattern.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        pattern.remove_prefix(slash + 1);
    }
    return segments;
}

bool matches(const std::vector<std::string>& pattern, const std::vector<std::string>& segments,
             PathParams& params) {
    if (pattern.size() != segments.size())
        return false;
    // The caller reuses one vector for all routes, so values from an earlier partial match have to
    // go.
    params.clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == "{}") {
            if (segments[i].empty())
                return false;
            params.push_back(segments[i]);
        } else if (pattern[i] != segments[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

void Router::add(std::string method, std::string_view pattern, RouteHandler handler) {
    routes_.push_back(Route{std::move(method), split_pattern(pattern), std::move(handler)});
}

HttpResponse Router::dispatch(const HttpRequest& request) const {
    bool path_known = false;
    PathParams params;
    for (const Route& route : routes_) {
        if (!matches(route.pattern, request.segments, params))
            continue;
        path_known = true;
        // Keeps looking, since the same path may be added again under another method.
        if (route.method != request.method)
            continue;
        try {
            return route.handler(request, params);
        } catch (const ApiError& error) {
            return error_response(error.status(), error.what());
        } catch (const nlohmann::json::exception& error) {
            // Must stand before the std::exception handler, the base of json's exceptions, or a
            // body of the wrong shape would be answered with 500.
            return error_response(400, error.what());
        } catch (const std::exception& error) {
            return error_response(500, error.what());
        }
    }
    return path_known ? error_response(405, "method not allowed")
                      : error_response(404, "not found");
}

}  // namespace lumora::devserver
