#include "shell/desktop_notifier.hpp"

#include <libnotify/notify.h>

#include "common/error.hpp"
#include "shell/gobject_ptr.hpp"

namespace lumora {

DesktopNotifier::DesktopNotifier(const std::string& application_name) {
    notify_init(application_name.c_str());
}

DesktopNotifier::~DesktopNotifier() {
    notify_uninit();
}

void DesktopNotifier::show(const std::string& title, const std::string& body) {
    GObjectPtr<NotifyNotification> notification(
        notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(), nullptr));
    GError* error = nullptr;
    if (!notify_notification_show(notification.get(), &error)) {
        GErrorPtr owned(error);
        throw Error(owned ? owned->message : "the notification cannot be shown");
    }
}

}  // namespace lumora
