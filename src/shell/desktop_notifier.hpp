#pragma once

#include <libnotify/notify.h>

#include <functional>
#include <map>
#include <string>

#include "app/glib_handles.hpp"

namespace lumora {

struct Notification {
    std::string title = {};
    std::string body = {};
    // A non-empty tag replaces the shown notification of the same tag.
    std::string tag = {};
    // The desktop's category ("im.received"), or empty for none.
    std::string category = {};
    // Run on the main loop when the user chooses the notification itself (its
    // default action); none when empty.
    std::function<void()> on_chosen = {};
};

// Desktop notifications through libnotify (the Notifications service on the
// session bus), shown with the application's icon and naming its desktop entry.
// Main loop only.
class DesktopNotifier {
  public:
    DesktopNotifier(const std::string& application_name, const std::string& identifier);
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;
    ~DesktopNotifier();

    // A notification with a non-empty tag replaces the one of the same tag that
    // is still shown, so a burst stacks no more than one per tag. The title and
    // body are plain text: for a service that reads markup both are escaped
    // (g_markup_escape_text), so a peer's "<a href>" shows as typed. Throws
    // lumora::Error with the service's message when it cannot be shown.
    void show(const Notification& notification);

    // At most this many tagged notifications are remembered for replacing.
    static constexpr std::size_t kept_tags = 64;

  private:
    static void on_closed(NotifyNotification* notification, gpointer self);

    // A key for an untagged notification kept for its action (no page tag starts
    // with a NUL byte: a collision would only replace it).
    std::string untagged_key() { return std::string(1, '\0') + std::to_string(++untagged_); }

    std::string identifier_;
    unsigned long untagged_ = 0;
    // Tagged notifications still shown; each leaves when the service closes it.
    std::map<std::string, GObjectPtr<NotifyNotification>> shown_;
};

}  // namespace lumora
