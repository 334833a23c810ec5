#pragma once

#include <string>

namespace lumora {

// Desktop notifications through libnotify (the Notifications service on the
// session bus). Main loop only.
class DesktopNotifier {
  public:
    explicit DesktopNotifier(const std::string& application_name);
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;
    ~DesktopNotifier();

    // Throws lumora::Error with the service's message when it cannot be shown.
    void show(const std::string& title, const std::string& body);
};

}  // namespace lumora
