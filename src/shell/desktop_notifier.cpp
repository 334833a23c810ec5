#include "shell/desktop_notifier.hpp"

#include <algorithm>

#include "common/error.hpp"

namespace lumora {
namespace {

// Whether the service reads the texts as markup ("body-markup": dunst, GNOME
// Shell and Plasma render <b>, <a href> and <img> in them).
bool service_reads_markup() {
    GList* caps = notify_get_server_caps();
    const bool markup = g_list_find_custom(caps, "body-markup",
                                           reinterpret_cast<GCompareFunc>(g_strcmp0)) != nullptr;
    g_list_free_full(caps, g_free);
    return markup;
}

std::string markup_escaped(const std::string& text) {
    GCharPtr escaped(g_markup_escape_text(text.c_str(), -1));
    return escaped.get();
}

}  // namespace

DesktopNotifier::DesktopNotifier(const std::string& application_name, const std::string& identifier)
    : identifier_(identifier) {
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

void DesktopNotifier::show(const Notification& wanted) {
    // The texts come from peers and are already cut to length: escaped after the
    // cut, no cut can split an entity, and nothing in them becomes markup.
    const bool markup = service_reads_markup();
    const std::string title = markup ? markup_escaped(wanted.title) : wanted.title;
    const std::string body = markup ? markup_escaped(wanted.body) : wanted.body;
    const char* body_text = body.empty() ? nullptr : body.c_str();
    const auto& tag = wanted.tag;
    GObjectPtr<NotifyNotification> fresh;
    NotifyNotification* notification = nullptr;
    if (auto kept = shown_.find(tag); !tag.empty() && kept != shown_.end()) {
        // Shown again under its id, the service replaces it in place.
        notification = kept->second.get();
        notify_notification_update(notification, title.c_str(), body_text, identifier_.c_str());
        notify_notification_clear_actions(notification);
    } else {
        // The icon by name: the one installed with the desktop entry.
        fresh.reset(notify_notification_new(title.c_str(), body_text, identifier_.c_str()));
        notification = fresh.get();
    }
    notify_notification_set_hint_string(notification, "desktop-entry", identifier_.c_str());
    if (!wanted.category.empty())
        notify_notification_set_category(notification, wanted.category.c_str());
    if (wanted.on_chosen) {
        using Chosen = std::function<void()>;
        notify_notification_add_action(
            notification, "default", "Открыть",
            [](NotifyNotification*, char*, gpointer chosen) { (*static_cast<Chosen*>(chosen))(); },
            new Chosen(wanted.on_chosen),
            [](gpointer chosen) { delete static_cast<Chosen*>(chosen); });
    }
    GError* error = nullptr;
    if (!notify_notification_show(notification, &error)) {
        GErrorPtr owned(error);
        throw Error(owned ? owned->message : "the notification cannot be shown");
    }
    // An untagged notification with an action is kept until closed, for the action
    // to reach its callback.
    const std::string key = !tag.empty() ? tag : wanted.on_chosen ? untagged_key() : std::string();
    if (key.empty() || !fresh)
        return;
    if (shown_.size() >= kept_tags) {
        // That tag's next notification is a new one.
        g_signal_handlers_disconnect_by_data(shown_.begin()->second.get(), this);
        shown_.erase(shown_.begin());
    }
    g_signal_connect(fresh.get(), "closed", G_CALLBACK(on_closed), this);
    shown_.emplace(key, std::move(fresh));
}

}  // namespace lumora
