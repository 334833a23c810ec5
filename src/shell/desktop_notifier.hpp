#pragma once

#include <libnotify/notify.h>

#include <map>
#include <string>

#include "app/glib_handles.hpp"

namespace lumora {

// Desktop notifications through libnotify (the Notifications service on the
// session bus). Main loop only.
class DesktopNotifier {
  public:
    explicit DesktopNotifier(const std::string& application_name);
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;
    ~DesktopNotifier();

    // A notification with a non-empty tag replaces the one of the same tag that
    // is still shown, so a burst stacks no more than one per tag. The title and
    // body are plain text: for a service that reads markup both are escaped
    // (g_markup_escape_text), so a peer's "<a href>" shows as typed. Throws
    // lumora::Error with the service's message when it cannot be shown.
    void show(const std::string& title, const std::string& body, const std::string& tag = {});

    // At most this many tagged notifications are remembered for replacing.
    static constexpr std::size_t kept_tags = 64;

  private:
    static void on_closed(NotifyNotification* notification, gpointer self);

    // Tagged notifications still shown; each leaves when the service closes it.
    std::map<std::string, GObjectPtr<NotifyNotification>> shown_;
};

}  // namespace lumora
