#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumora::bench {

// The bare WebKitGTK page (bare_webkit_page) in a desktop session of its own,
// started with the given options; the session's process group ends with it.
class BarePageSession {
  public:
    explicit BarePageSession(const std::filesystem::path& bare_page,
                             const std::vector<std::string>& options = {});
    ~BarePageSession();
    BarePageSession(const BarePageSession&) = delete;
    BarePageSession& operator=(const BarePageSession&) = delete;

    // The session's first process, whose tree holds the page; -1 when it did not start.
    pid_t pid() const { return session_; }

  private:
    pid_t session_ = -1;
};

}  // namespace lumora::bench
