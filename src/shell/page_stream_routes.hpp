#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "app/shell.hpp"

namespace lumora {

// The live streams the application's scheme serves beside its assets, by path
// prefix ("media/"). Routes are added from any thread and opened on the main loop.
class PageStreamRoutes {
  public:
    void add(const std::string& prefix, PageStreamOpener opener);
    // The stream at the path ("media/<peer>/<track>"): nothing when no route
    // has one there.
    std::optional<PageStream> open(const std::string& path);

  private:
    std::mutex mutex_;
    std::map<std::string, PageStreamOpener> routes_;
};

}  // namespace lumora
