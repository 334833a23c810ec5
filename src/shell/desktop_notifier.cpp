#include "shell/desktop_notifier.hpp"

#include <algorithm>

#include "common/error.hpp"

namespace lumora {

DesktopNotifier::DesktopNotifier(const std::string& application_name) {
    notify_init(application_name.c_str());
}

DesktopNotifier::~DesktopNotifier() {
    // The kept notifications may outlive this object in libnotify's hands.
    for (auto& [tag, notification] : shown_)
        g_signal_handlers_disconnect_by_data(notification.get(), this);
    shown_.clear();
    notify_uninit();
}

void DesktopNotifier::on_closed(NotifyNotification* notification, gpointer self) {
    auto& shown = static_cast<DesktopNotifier*>(self)->shown_;
    auto it = std::find_if(shown.begin(), shown.end(), [notification](const auto& entry) {
        return entry.second.get() == notification;
    });
    if (it != shown.end())
        shown.erase(it);  // the emission holds its own reference
}

void DesktopNotifier::show(const std::string& title, const std::string& body,
                           const std::string& tag) {
    const char* body_text = body.empty() ? nullptr : body.c_str();
    GObjectPtr<NotifyNotification> fresh;
    NotifyNotification* notification = nullptr;
    if (auto kept = shown_.find(tag); !tag.empty() && kept != shown_.end()) {
        // Shown again under its id, the service replaces it in place.
        notification = kept->second.get();
        notify_notification_update(notification, title.c_str(), body_text, nullptr);
    } else {
        fresh.reset(notify_notification_new(title.c_str(), body_text, nullptr));
        notification = fresh.get();
    }
    GError* error = nullptr;
    if (!notify_notification_show(notification, &error)) {
        GErrorPtr owned(error);
        throw Error(owned ? owned->message : "the notification cannot be shown");
    }
    if (tag.empty() || !fresh)
        return;
    if (shown_.size() >= kept_tags) {
        // That tag's next notification is a new one.
        g_signal_handlers_disconnect_by_data(shown_.begin()->second.get(), this);
        shown_.erase(shown_.begin());
    }
    g_signal_connect(fresh.get(), "closed", G_CALLBACK(on_closed), this);
    shown_.emplace(tag, std::move(fresh));
}

}  // namespace lumora
