/*
 * Turns the desktop's colour preference into GTK's dark theme property. The constructor asks for a
 * portal proxy without blocking; on_proxy then subscribes to changes and requests the current
 * value. The replies in on_read and the later signals in on_signal both end in apply, which
 * unpacks the value and writes it to the default GtkSettings. One cancellable covers both pending
 * calls, so the destructor can stop whichever is under way.
 */
#include "shell/color_scheme_portal.hpp"

#include <gtk/gtk.h>

#include <cstring>
#include <optional>

namespace lumora {
namespace {

constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* color_scheme = "color-scheme";

// The portal's value, boxed once by ReadOne and twice by the older Read.
std::optional<std::uint32_t> scheme_of(GVariant* value) {
    // Takes a reference of its own, so the loop can drop each layer as it goes down while the
    // caller's value stays with the caller. A number 1 boxed twice takes two rounds to reach.
    GVariant* inner = g_variant_ref(value);
    while (inner != nullptr && g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* next = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = next;
    }
    std::optional<std::uint32_t> scheme;
    // A value of another type gives no scheme, and apply then leaves the GTK property as it is.
    if (inner != nullptr && g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32))
        scheme = g_variant_get_uint32(inner);
    if (inner != nullptr)
        g_variant_unref(inner);
    return scheme;
}

}  // namespace

ColorSchemePortal::ColorSchemePortal() : cancellable_(g_cancellable_new()) {
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 &gtk_prefers_dark_, nullptr);
    g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES, nullptr,
                             "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                             "org.freedesktop.portal.Settings", cancellable_.get(), on_proxy, this);
}

ColorSchemePortal::~ColorSchemePortal() {
    // A reply still on its way finds the cancellation and leaves this object alone.
    g_cancellable_cancel(cancellable_.get());
}

void ColorSchemePortal::on_proxy(GObject*, GAsyncResult* result, gpointer data) {
    GErrorSlot error;
    GObjectPtr<GDBusProxy> proxy(g_dbus_proxy_new_for_bus_finish(result, error.out()));
    if (!proxy)
        return;  // cancelled, or no session bus: nothing to follow
    // The object may already be destroyed when the call was cancelled, so data is used only after
    // the finish call has succeeded.
    auto& self = *static_cast<ColorSchemePortal*>(data);
    self.proxy_ = std::move(proxy);
    // Connected before the read is sent, so a change made while the answer is on its way is not
    // missed.
    self.changed_ = GSignalConnection(
        self.proxy_.get(),
        g_signal_connect(self.proxy_.get(), "g-signal", G_CALLBACK(on_signal), &self));
    g_dbus_proxy_call(self.proxy_.get(), "Read", g_variant_new("(ss)", appearance, color_scheme),
                      G_DBUS_CALL_FLAGS_NONE, -1, self.cancellable_.get(), on_read, &self);
}

void ColorSchemePortal::on_read(GObject* proxy, GAsyncResult* result, gpointer data) {
    GErrorSlot error;
    GVariant* answer = g_dbus_proxy_call_finish(G_DBUS_PROXY(proxy), result, error.out());
    if (answer == nullptr)
        return;  // cancelled, no portal, or a portal without the setting
    // The reply is a tuple, with the setting as its first child.
    GVariant* value = g_variant_get_child_value(answer, 0);
    static_cast<ColorSchemePortal*>(data)->apply(value);
    g_variant_unref(value);
    g_variant_unref(answer);
}

void ColorSchemePortal::on_signal(GDBusProxy*, const gchar*, const gchar* signal,
                                  GVariant* parameters, gpointer data) {
    if (std::strcmp(signal, "SettingChanged") != 0 ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)")))
        return;
    const gchar* space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    // The type check above must come first, as g_variant_get requires a matching format. The two
    // strings are borrowed from parameters; value is a new reference, released below whether or
    // not the key matched.
    g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
    if (std::strcmp(space, appearance) == 0 && std::strcmp(key, color_scheme) == 0)
        static_cast<ColorSchemePortal*>(data)->apply(value);
    g_variant_unref(value);
}

void ColorSchemePortal::apply(GVariant* value) {
    const auto scheme = scheme_of(value);
    if (!scheme)
        return;
    // 1: prefers dark, 2: prefers light, anything else: no preference.
    const gboolean dark = *scheme == 1 ? TRUE : *scheme == 2 ? FALSE : gtk_prefers_dark_;
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

}  // namespace lumora
