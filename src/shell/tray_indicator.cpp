/*
 * Binds the tray to an indicator library that is opened at run time. The constructor works in a
 * fixed order: the library's functions are resolved, the GTK menu is built from the given items,
 * and the indicator is created, wired to the menu and set active last. The signal handlers receive
 * the TrayIndicator's own address and pass events on to the caller's two callbacks, so the object
 * must stay where it was built. The setters later go through the same table of functions.
 */
#include "shell/tray_indicator.hpp"

#include <dlfcn.h>

#include "common/error.hpp"

namespace lumora {

// The few functions of the indicator library the tray uses.
struct TrayIndicator::Library {
    using New = GObject* (*)(const gchar* id, const gchar* icon_name, int category,
                             const gchar* icon_theme_path);
    using SetStatus = void (*)(GObject*, int status);
    using SetMenu = void (*)(GObject*, GtkMenu*);
    using SetIcon = void (*)(GObject*, const gchar* icon_name, const gchar* description);
    using SetTitle = void (*)(GObject*, const gchar* title);

    static constexpr int category_application_status = 0;
    static constexpr int status_active = 1;

    // RTLD_NOW resolves the library's own undefined symbols during the open, so an incomplete
    // installation fails here as an Error and not at some later call.
    Library() : handle(dlopen("libayatana-appindicator3.so.1", RTLD_NOW | RTLD_LOCAL)) {
        if (handle == nullptr) {
            throw Error(std::string("tray unavailable: ") + dlerror());
        }
        create = symbol<New>("app_indicator_new_with_path");
        set_status = symbol<SetStatus>("app_indicator_set_status");
        set_menu = symbol<SetMenu>("app_indicator_set_menu");
        set_icon = symbol<SetIcon>("app_indicator_set_icon_full");
        set_title = symbol<SetTitle>("app_indicator_set_title");
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    // The library stays loaded: GTypes it registered cannot be unloaded.
    ~Library() = default;

    template <typename F>
    F symbol(const char* name) {
        // A missing function throws out of the constructor, so a Library that exists has no null
        // function pointer and its users call without checking.
        auto* address = dlsym(handle, name);
        if (address == nullptr) {
            throw Error(std::string("tray unavailable: no ") + name);
        }
        return reinterpret_cast<F>(address);
    }

    void* handle;
    New create = nullptr;
    SetStatus set_status = nullptr;
    SetMenu set_menu = nullptr;
    SetIcon set_icon = nullptr;
    SetTitle set_title = nullptr;
};

TrayIndicator::TrayIndicator(const std::string& id, const std::vector<TrayMenuItem>& menu,
                             std::function<void(const std::string&)> on_menu_item,
                             std::function<void(bool)> on_shown_changed,
                             std::unique_ptr<TrayIconFolder> icons)
    : library_(std::make_unique<Library>()),
      icons_(std::move(icons)),
      on_menu_item_(std::move(on_menu_item)),
      on_shown_changed_(std::move(on_shown_changed)) {
    // A new GTK widget has a floating reference. Sinking it gives menu_ a reference of its own to
    // release.
    menu_.reset(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
    // The menu items keep raw pointers into these strings, so the vector must not reallocate. The
    // menu's size is enough because separators add no id: five items with one separator reserve
    // five places and fill four.
    item_ids_.reserve(menu.size());
    for (const auto& item : menu) {
        // An empty id marks a separator; its label is ignored and it gets no handler.
        if (item.id.empty()) {
            gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), gtk_separator_menu_item_new());
            continue;
        }
        item_ids_.push_back(item.id);
        auto* widget = gtk_menu_item_new_with_label(item.label.c_str());
        g_object_set_data(G_OBJECT(widget), "lumora-item-id", item_ids_.back().data());
        g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* widget, gpointer self) {
                             auto* id = static_cast<const char*>(
                                 g_object_get_data(G_OBJECT(widget), "lumora-item-id"));
                             static_cast<TrayIndicator*>(self)->on_menu_item_(id);
                         }),
                         this);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), widget);
    }
    gtk_widget_show_all(menu_.get());

    // The indicator gets an icon name and the folder to look it up in, which lets set_icon switch
    // icons later by name alone.
    indicator_.reset(library_->create(id.c_str(), TrayIconFolder::plain_icon,
                                      Library::category_application_status,
                                      icons_->path().c_str()));
    if (!indicator_) {
        throw Error("tray unavailable: the indicator cannot be created");
    }
    // Connected before the status becomes active, so a connection change that the activation
    // brings about still reaches on_shown_changed_.
    connection_changed_ = GSignalConnection(
        indicator_.get(),
        g_signal_connect(indicator_.get(), "connection-changed",
                         G_CALLBACK(+[](GObject*, gboolean connected, gpointer self) {
                             static_cast<TrayIndicator*>(self)->on_shown_changed_(connected);
                         }),
                         this));
    library_->set_menu(indicator_.get(), GTK_MENU(menu_.get()));
    library_->set_status(indicator_.get(), Library::status_active);
}

// Defined here because the unique_ptr to Library needs the complete type to delete it, and the
// header only declares that type.
TrayIndicator::~TrayIndicator() = default;

void TrayIndicator::set_icon(TrayIcon icon) {
    library_->set_icon(
        indicator_.get(),
        icon == TrayIcon::badge ? TrayIconFolder::badge_icon : TrayIconFolder::plain_icon,
        icon == TrayIcon::badge ? "Lumora: непрочитанные сообщения" : "Lumora");
}

void TrayIndicator::set_tooltip(const std::string& text) {
    library_->set_title(indicator_.get(), text.c_str());
}

}  // namespace lumora
