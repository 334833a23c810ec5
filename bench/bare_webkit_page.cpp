// The yardstick of the start-up and memory script (scripts/measure-startup): a
// GTK window with one WebKit view showing a small page from a custom scheme,
// built from the same libraries as the program and nothing else.
//
//   bare_webkit_page [--acceleration=always|never] [--hide-after-load] [--automation]
//
// With --hide-after-load the window is hidden once the page has loaded, as the
// program's window is when it is closed into the tray. With --automation a
// WebDriver session may drive its view, as the program allows with the same
// switch, so that what a driver's session itself costs can be measured.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr const char page[] =
    "<!doctype html><html lang=\"ru\"><head><meta charset=\"utf-8\"><title>bare</title></head>"
    "<body><h1>Привет</h1><p>A bare page.</p></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream = g_memory_input_stream_new_from_data(page, sizeof page - 1, nullptr);
    webkit_uri_scheme_request_finish(request, stream, sizeof page - 1, "text/html");
    g_object_unref(stream);
}

void hide_when_loaded(WebKitWebView*, WebKitLoadEvent event, gpointer window) {
    if (event == WEBKIT_LOAD_FINISHED)
        gtk_widget_hide(GTK_WIDGET(window));
}

// The driver's browsing context is the one view.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer view) {
                         return static_cast<WebKitWebView*>(view);
                     }),
                     view);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    auto policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    bool hide_after_load = false;
    bool automation = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--acceleration=never") == 0)
            policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
        if (std::strcmp(argv[i], "--hide-after-load") == 0)
            hide_after_load = true;
        if (std::strcmp(argv[i], "--automation") == 0)
            automation = true;
    }
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), "bare");

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "is-controlled-by-automation", automation, nullptr));
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
    }
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), policy);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    if (hide_after_load)
        g_signal_connect(view, "load-changed", G_CALLBACK(hide_when_loaded), window);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://page/");
    gtk_main();
    return 0;
}
