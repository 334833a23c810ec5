/*
 * Finds the opener registered for the start of a path and calls it with the remainder, under one
 * lock for the table.
 */
#include "shell/page_stream_routes.hpp"

namespace lumora {

void PageStreamRoutes::add(const std::string& prefix, PageStreamOpener opener) {
    std::lock_guard lock(mutex_);
    routes_[prefix] = std::move(opener);
}

std::optional<PageStream> PageStreamRoutes::open(const std::string& path) {
    PageStreamOpener opener;
    std::string rest;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [prefix, route] : routes_) {
            // The path must be longer than the prefix: "media/a/b" opens "a/b", while "media/"
            // alone matches nothing.
            if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
                opener = route;
                rest = path.substr(prefix.size());
                break;
            }
        }
    }
    // Opened outside the lock: the opener takes locks of its own.
    return opener ? opener(rest) : std::nullopt;
}

}  // namespace lumora
