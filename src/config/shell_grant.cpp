/*
 * Holds the fixed list of built-in operations that pages may invoke, and answers whether a name is
 * on it. refusal_of is the gate for an invocation: it turns away foreign pages first, then asks
 * ShellGrant::allows about names that start with "plugin:", and lets other names pass without
 * consulting the list. allows tests the origin itself as well, so a direct caller gets the same
 * answer for a foreign page. The list is fixed at compile time; the one thing that varies between
 * grants is the development-build flag.
 */
#include "config/shell_grant.hpp"

#include <algorithm>
#include <array>

namespace lumora {
namespace {

// Named because it is used twice, in the list and in the extra test of allows; the two must be the
// same text for that test to cover the listed entry.
constexpr std::string_view toggle_devtools = "plugin:webview|toggle_devtools";

// Sorted, so that a lookup is a binary search.
constexpr auto granted_operations = [] {
    // The size must equal the number of names, so change it with the list. Too small a size does
    // not compile, but too large a one does: the spare places become empty names, and allows would
    // then accept an empty operation.
    std::array<std::string_view, 116> ops{
        // application information
        "plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name",
        "plugin:app|shell_version", "plugin:app|version", "plugin:app|register_listener",
        "plugin:app|remove_listener",
        // events
        "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
        // images
        "plugin:image|new", "plugin:image|from_bytes", "plugin:image|from_path",
        "plugin:image|rgba", "plugin:image|size",
        // menus
        "plugin:menu|new", "plugin:menu|append", "plugin:menu|prepend", "plugin:menu|insert",
        "plugin:menu|remove", "plugin:menu|remove_at", "plugin:menu|items", "plugin:menu|get",
        "plugin:menu|popup", "plugin:menu|create_default", "plugin:menu|set_as_app_menu",
        "plugin:menu|set_as_window_menu", "plugin:menu|text", "plugin:menu|set_text",
        "plugin:menu|is_enabled", "plugin:menu|set_enabled", "plugin:menu|set_accelerator",
        "plugin:menu|is_checked", "plugin:menu|set_checked", "plugin:menu|set_icon",
        "plugin:menu|set_as_windows_submenu", "plugin:menu|set_as_help_submenu",
        // paths
        "plugin:path|resolve_directory", "plugin:path|resolve", "plugin:path|normalize",
        "plugin:path|join", "plugin:path|dirname", "plugin:path|extname", "plugin:path|basename",
        "plugin:path|is_absolute",
        // resources
        "plugin:resources|close",
        // tray
        "plugin:tray|new", "plugin:tray|get_by_id", "plugin:tray|remove_by_id",
        "plugin:tray|set_icon", "plugin:tray|set_icon_as_template", "plugin:tray|set_menu",
        "plugin:tray|set_show_menu_on_left_click", "plugin:tray|set_temp_dir_path",
        "plugin:tray|set_title", "plugin:tray|set_tooltip", "plugin:tray|set_visible",
        // web views
        "plugin:webview|list", "plugin:webview|position", "plugin:webview|size", toggle_devtools,
        // windows: the read-only queries and the drag region's maximize toggle
        "plugin:window|list", "plugin:window|scale_factor", "plugin:window|inner_position",
        "plugin:window|outer_position", "plugin:window|inner_size", "plugin:window|outer_size",
        "plugin:window|is_fullscreen", "plugin:window|is_minimized", "plugin:window|is_maximized",
        "plugin:window|is_focused", "plugin:window|is_decorated", "plugin:window|is_resizable",
        "plugin:window|is_maximizable", "plugin:window|is_minimizable", "plugin:window|is_closable",
        "plugin:window|is_visible", "plugin:window|is_enabled", "plugin:window|is_always_on_top",
        "plugin:window|title", "plugin:window|theme", "plugin:window|current_monitor",
        "plugin:window|primary_monitor", "plugin:window|available_monitors",
        "plugin:window|monitor_from_point", "plugin:window|cursor_position",
        "plugin:window|internal_toggle_maximize",
        // windows: the title bar's own operations
        "plugin:window|close", "plugin:window|minimize", "plugin:window|toggle_maximize",
        "plugin:window|start_dragging", "plugin:window|start_resize_dragging",
        // desktop notifications
        "plugin:notification|is_permission_granted", "plugin:notification|request_permission",
        "plugin:notification|permission_state", "plugin:notification|check_permissions",
        "plugin:notification|notify", "plugin:notification|show", "plugin:notification|batch",
        "plugin:notification|cancel", "plugin:notification|get_pending",
        "plugin:notification|get_active", "plugin:notification|remove_active",
        "plugin:notification|register_action_types", "plugin:notification|register_listener",
        "plugin:notification|create_channel", "plugin:notification|delete_channel",
        "plugin:notification|list_channels",
        // opening URLs: open only, never running a program
        "plugin:opener|open_url",
        // updates
        "plugin:updater|check", "plugin:updater|download", "plugin:updater|install",
        "plugin:updater|download_and_install",
        // process
        "plugin:process|exit", "plugin:process|restart"};
    // Runs during compilation, as the array is constexpr, so the names above can stay grouped by
    // topic and a new one can go anywhere. The order is that of string_view's operator<, the same
    // one the binary search uses.
    std::sort(ops.begin(), ops.end());
    return ops;
}();

}  // namespace

// Names are matched whole, with no wildcard or prefix rule: "plugin:menu|get" being listed grants
// nothing to "plugin:menu|get_all". An operation is refused unless it is listed.
bool ShellGrant::allows(std::string_view operation, PageOrigin origin) const {
    if (origin != PageOrigin::application) {
        return false;
    }
    // The name is in the list for every build, so this test must come before the search. A
    // development build passes it and finds the name below; any other build stops here.
    if (operation == toggle_devtools && !development_build_) {
        return false;
    }
    return std::binary_search(granted_operations.begin(), granted_operations.end(), operation);
}

std::string operation_not_allowed(std::string_view name) {
    return "operation `" + std::string(name) + "` is not allowed";
}

std::optional<std::string> refusal_of(const ShellGrant& grant, std::string_view name,
                                      PageOrigin origin) {
    // Comes before the prefix test so that a foreign page is refused every name, including those
    // without "plugin:", which the grant is never asked about.
    if (origin != PageOrigin::application) {
        return "Command " + std::string(name) + " not allowed from this page";
    }
    // The prefix test has to stay in front of the grant: each listed name starts with "plugin:",
    // so asking about any other name would refuse it. Thus "send_message" passes here, while
    // "plugin:menu|get_all" gives "operation `plugin:menu|get_all` is not allowed".
    if (name.starts_with("plugin:") && !grant.allows(name, origin)) {
        return operation_not_allowed(name);
    }
    return std::nullopt;
}

}  // namespace lumora
