/*
 * Runs the shell operations a page asks for by name: window control and state, notifications,
 * opening addresses, leaving or restarting the program, and facts about the application.
 * run_shell_operation looks the name up in one fixed table and calls the entry with the name, the
 * arguments and the context, through which the entry reaches the window, the notifier and the
 * configuration. The helpers above the table check arguments and throw an Error naming the
 * operation; an entry with no result returns null.
 */
#include "shell/shell_operations.hpp"

#include <map>

#include "common/error.hpp"
#include "common/json_member.hpp"
#include "config/shell_grant.hpp"
#include "shell/url_launcher.hpp"

namespace lumora {
namespace {

using Operation = nlohmann::json (*)(const std::string& name, const nlohmann::json& args,
                                     OperationContext&);

// A required text argument of an operation.
std::string required_text(const std::string& name, const nlohmann::json& args, const char* key) {
    // An absent key and a null one are refused alike. Arguments that are no object at all, such as
    // an array, end here too, since find gives end() for them.
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) {
        throw Error(std::string("invalid args `") + key + "` for command `" + name + "`: command " +
                    name + " missing required key " + key);
    }
    // Numbers are not converted: 5 under the key fails with "expected a string, found number".
    if (!it->is_string()) {
        throw Error(std::string("invalid args `") + key + "` for command `" + name +
                    "`: expected a string, found " + it->type_name());
    }
    return it->get<std::string>();
}

// Notifications of one tag (a chat's) replace each other; a tag is a short name.
constexpr std::size_t max_notification_tag = 64;

std::string notification_tag(const std::string& name, const nlohmann::json& args) {
    std::string tag = text_member(args, "tag");
    // Counted in bytes, not characters: 64 bytes pass and 65 are refused, so a tag of 33 two-byte
    // letters is too long.
    if (tag.size() > max_notification_tag) {
        throw Error("invalid args `tag` for command `" + name + "`: longer than " +
                    std::to_string(max_notification_tag) + " bytes");
    }
    return tag;
}

// Before the widget is realized it has no GDK window; the state is then empty, and a question such
// as is_minimized is answered with false instead of reading through null.
GdkWindowState window_state(OperationContext& c) {
    auto* gdk = gtk_widget_get_window(GTK_WIDGET(c.window.gtk_window()));
    return gdk != nullptr ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

// Where the pointer is, for drags the page starts after a button press.
std::pair<int, int> pointer_position(GtkWindow* window) {
    auto* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
    int x = 0, y = 0;
    // Coordinates are relative to the root window, which is what the move and resize drags expect.
    // The second argument would receive the screen and is not needed.
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    return {x, y};
}

GdkWindowEdge edge_named(const std::string& name, const std::string& direction) {
    static const std::map<std::string, GdkWindowEdge> edges{
        {"North", GDK_WINDOW_EDGE_NORTH},
        {"South", GDK_WINDOW_EDGE_SOUTH},
        {"East", GDK_WINDOW_EDGE_EAST},
        {"West", GDK_WINDOW_EDGE_WEST},
        {"NorthEast", GDK_WINDOW_EDGE_NORTH_EAST},
        {"NorthWest", GDK_WINDOW_EDGE_NORTH_WEST},
        {"SouthEast", GDK_WINDOW_EDGE_SOUTH_EAST},
        {"SouthWest", GDK_WINDOW_EDGE_SOUTH_WEST}};
    // Names match exactly, capitals included: "NorthEast" is an edge, "northeast" throws. There is
    // no default edge, so a misspelt direction never starts a drag.
    auto it = edges.find(direction);
    if (it == edges.end()) {
        throw Error("invalid args `direction` for command `" + name + "`: unknown direction " +
                    direction);
    }
    return it->second;
}

// Reads the state from GTK on each call instead of keeping a flag, so it also follows a window the
// user maximized through the desktop. Two names in the table lead here.
nlohmann::json toggle_maximize(const std::string&, const nlohmann::json&, OperationContext& c) {
    if (gtk_window_is_maximized(c.window.gtk_window())) {
        gtk_window_unmaximize(c.window.gtk_window());
    } else {
        gtk_window_maximize(c.window.gtk_window());
    }
    return nullptr;
}

// Built on the first call and kept for the life of the program. The entries are plain function
// pointers, so their lambdas can capture nothing: whatever an operation needs must come in through
// its arguments or the OperationContext.
const std::map<std::string, Operation, std::less<>>& operations() {
    static const std::map<std::string, Operation, std::less<>> table{
        {"plugin:window|minimize",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             // GTK says iconify where the page says minimize; is_minimized reads the matching
             // state flag.
             gtk_window_iconify(c.window.gtk_window());
             return nullptr;
         }},
        {"plugin:window|toggle_maximize", toggle_maximize},
        {"plugin:window|internal_toggle_maximize", toggle_maximize},
        {"plugin:window|close",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             gtk_window_close(c.window.gtk_window());  // a close request, as from the desktop
             return nullptr;
         }},
        {"plugin:window|start_dragging",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             auto [x, y] = pointer_position(c.window.gtk_window());
             // The request comes from a page message, not from a GDK event, so there is no button
             // or time to pass on: the primary button is assumed and the current time stands in.
             // The call only starts the drag, and the answer does not wait for its end.
             gtk_window_begin_move_drag(c.window.gtk_window(), GDK_BUTTON_PRIMARY, x, y,
                                        GDK_CURRENT_TIME);
             return nullptr;
         }},
        {"plugin:window|start_resize_dragging",
         [](const std::string& name, const nlohmann::json& args,
            OperationContext& c) -> nlohmann::json {
             // The direction is checked before the pointer is asked for, so a bad argument throws
             // with the window untouched.
             auto edge = edge_named(name, required_text(name, args, "direction"));
             auto [x, y] = pointer_position(c.window.gtk_window());
             gtk_window_begin_resize_drag(c.window.gtk_window(), edge, GDK_BUTTON_PRIMARY, x, y,
                                          GDK_CURRENT_TIME);
             return nullptr;
         }},
        {"plugin:window|is_maximized",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             return static_cast<bool>(gtk_window_is_maximized(c.window.gtk_window()));
         }},
        {"plugin:window|is_minimized",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             // Other bits may be set at the same time, so the one flag is masked out and not
             // compared with the whole state.
             return (window_state(c) & GDK_WINDOW_STATE_ICONIFIED) != 0;
         }},
        {"plugin:window|is_visible",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json { return c.window.visible(); }},
        {"plugin:window|is_focused",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             return static_cast<bool>(gtk_window_is_active(c.window.gtk_window()));
         }},
        {"plugin:window|is_decorated",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             return static_cast<bool>(gtk_window_get_decorated(c.window.gtk_window()));
         }},
        {"plugin:window|is_resizable",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             return static_cast<bool>(gtk_window_get_resizable(c.window.gtk_window()));
         }},
        {"plugin:window|title",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             // GTK gives null for a window without a title, and the page gets an empty string.
             const char* title = gtk_window_get_title(c.window.gtk_window());
             return title != nullptr ? title : "";
         }},
        {"plugin:window|inner_size",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             // Measures the web view and not the window, so whatever else the window draws around
             // the page is not counted.
             auto* widget = GTK_WIDGET(c.window.web_view());
             int scale = gtk_widget_get_scale_factor(widget);
             // GTK allocates in logical pixels; multiplying by the scale gives device pixels. A
             // view 800 wide at scale 2 is reported as 1600.
             return {{"width", gtk_widget_get_allocated_width(widget) * scale},
                     {"height", gtk_widget_get_allocated_height(widget) * scale}};
         }},
        {"plugin:window|scale_factor",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             return gtk_widget_get_scale_factor(GTK_WIDGET(c.window.gtk_window()));
         }},
        // The desktop's notification service asks nobody: notifications are permitted.
        {"plugin:notification|is_permission_granted",
         [](auto&, auto&, OperationContext&) -> nlohmann::json { return true; }},
        {"plugin:notification|request_permission",
         [](auto&, auto&, OperationContext&) -> nlohmann::json { return "granted"; }},
        {"plugin:notification|notify",
         [](const std::string& name, const nlohmann::json& args,
            OperationContext& c) -> nlohmann::json {
             // Read first because three fields below depend on it, and a tag that is too long
             // stops the operation before anything is shown.
             auto tag = notification_tag(name, args);
             // The callback holds copies of the tag and of notification_chosen, since the user may
             // choose the notification long after this call and its context have ended. A missing
             // title throws while the argument is being built, so show is not reached.
             c.notifier.show({
                 .title = required_text(name, args, "title"),
                 .body = text_member(args, "body"),
                 .tag = tag,
                 // A chat's notifications are the page's "chat-<id>" ones.
                 .category = tag.starts_with("chat-") ? "im.received" : "",
                 .on_chosen = [chosen = c.notification_chosen, tag] { chosen(tag); },
             });
             return nullptr;
         }},
        // A program the page names (`with`) is never run: the default handler opens it.
        {"plugin:opener|open_url",
         [](const std::string& name, const nlohmann::json& args,
            OperationContext&) -> nlohmann::json {
             open_with_default_handler(required_text(name, args, "url"));
             return nullptr;
         }},
        {"plugin:process|exit",
         [](const std::string& name, const nlohmann::json& args,
            OperationContext& c) -> nlohmann::json {
             const auto& code = args.find("code");
             // Leaving the code out is fine, but a null, a text or a fraction such as 1.5 is
             // refused and the program keeps running.
             if (code != args.end() && !code->is_number_integer()) {
                 throw Error("invalid args `code` for command `" + name + "`: expected an integer");
             }
             // Without a code the program exits with 0.
             c.exit(code != args.end() ? code->get<int>() : 0);
             return nullptr;
         }},
        {"plugin:process|restart",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             c.restart();
             return nullptr;
         }},
        {"plugin:app|version",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json { return c.config.app.version; }},
        {"plugin:app|name",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             return c.config.app.product_name;
         }},
        {"plugin:app|identifier",
         [](auto&, auto&, OperationContext& c) -> nlohmann::json {
             return c.config.app.identifier;
         }},
    };
    return table;
}

}  // namespace

nlohmann::json run_shell_operation(const std::string& name, const nlohmann::json& args,
                                   OperationContext& context) {
    auto it = operations().find(name);
    if (it == operations().end()) {
        // The table is the full list of what can run: a name without an entry is answered with an
        // error, even if the caller's own check has let it through.
        throw Error(operation_not_allowed(name));
    }
    // Errors thrown by the operation are not caught here; turning them into an answer for the page
    // is left to the caller.
    return it->second(name, args, context);
}

}  // namespace lumora
