/*
 * Serves one release from memory, where publish replaces the release and its address under the
 * same mutex that answer holds, so a manifest never pairs one release with another's address.
 */
#include "update_shelf.hpp"

#include "json_io.hpp"

namespace lumora::devserver {

void UpdateShelf::publish(UpdateRelease release, std::string file_url) {
    std::lock_guard lock(mutex_);
    release_ = std::move(release);
    file_url_ = std::move(file_url);
}

HttpResponse UpdateShelf::answer(const HttpRequest& request) const {
    std::lock_guard lock(mutex_);
    // This check comes first because everything below dereferences release_.
    if (request.method != "GET" || !release_) {
        return error_response(404, "not found");
    }
    const auto& path = request.segments;
    if (path == std::vector<std::string>{"updates", "latest.json"}) {
        nlohmann::json platforms{
            {release_->platform, {{"url", file_url_}, {"signature", release_->signature}}}};
        return json_response({{"version", release_->version},
                              {"notes", release_->notes},
                              {"pub_date", release_->pub_date},
                              {"platforms", platforms}});
    }
    // Only the current release's name matches; once another name is published, the old one gets
    // 404.
    if (path.size() == 3 && path[1] == "files" && path[2] == release_->file_name) {
        return HttpResponse{200, release_->file, "application/octet-stream"};
    }
    return error_response(404, "not found");
}

}  // namespace lumora::devserver
