#pragma once

#include <mutex>
#include <optional>

#include "devserver/control_types.hpp"
#include "devserver/http_types.hpp"

namespace lumora::devserver {

// The program's update channel: the manifest at /updates/latest.json and the file
// of the published release at /updates/files/<name>. Nothing published: 404.
class UpdateShelf {
  public:
    // Replaces the published release; `file_url` is where the manifest points to.
    void publish(UpdateRelease release, std::string file_url);
    // Answers a request under /updates/.
    HttpResponse answer(const HttpRequest& request) const;

  private:
    mutable std::mutex mutex_;
    std::optional<UpdateRelease> release_;
    std::string file_url_;
};

}  // namespace lumora::devserver
