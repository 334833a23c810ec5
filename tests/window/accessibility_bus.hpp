#pragma once

#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "program_window.hpp"

namespace lumora::testing {

// What a screen reader hears from a program: a listener on the accessibility bus
// (AT-SPI) of the program's desktop session, for the life of the object,
// recording each event as a JSON line (type, text, the role and live attributes
// of its source) into a file of the scratch folder.
class AccessibilityListener {
  public:
    AccessibilityListener(const Screen& screen, const std::filesystem::path& scratch);
    AccessibilityListener(const AccessibilityListener&) = delete;
    AccessibilityListener& operator=(const AccessibilityListener&) = delete;
    ~AccessibilityListener();

    // Whether its listeners are in place within `seconds`.
    bool ready(double seconds = 10);
    // The events recorded so far.
    std::vector<nlohmann::json> events() const;
    // The first event whose text holds `text` within `seconds`, or null.
    nlohmann::json event_saying(const std::string& text, double seconds = 10) const;

  private:
    std::filesystem::path output_;
    pid_t listener_ = -1;
};

// The accessible names of the objects of the role ("article", ...) in the trees
// of the programs of the screen's session, as a screen reader finds them.
std::vector<std::string> accessible_names(const Screen& screen, const std::string& role);

}  // namespace lumora::testing
