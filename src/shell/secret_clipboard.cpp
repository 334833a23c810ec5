#include "shell/secret_clipboard.hpp"

#include <sodium.h>

#include <memory>

#include "common/error.hpp"

namespace lumora {
namespace {

constexpr const char* manager_hint_target = "x-kde-passwordManagerHint";
constexpr guint text_info = 0;
constexpr guint manager_hint_info = 1;

struct TargetListUnref {
    void operator()(GtkTargetList* list) const { gtk_target_list_unref(list); }
};

}  // namespace

SecretClipboard::SecretClipboard(std::chrono::milliseconds lifetime) : lifetime_(lifetime) {}

SecretClipboard::~SecretClipboard() {
    // Clearing calls `released`, which wipes the text and stops the expiry (there
    // is one only while the secret is held).
    if (holding_)
        gtk_clipboard_clear(clipboard_);
}

void SecretClipboard::copy(std::string text) {
    clipboard_ = gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
    std::unique_ptr<GtkTargetList, TargetListUnref> list(gtk_target_list_new(nullptr, 0));
    gtk_target_list_add_text_targets(list.get(), text_info);
    gtk_target_list_add(list.get(), gdk_atom_intern_static_string(manager_hint_target), 0,
                        manager_hint_info);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list.get(), &count);
    // Taking the clipboard again releases the earlier secret first (`released`).
    const bool owned =
        gtk_clipboard_set_with_data(clipboard_, targets, guint(count), provide, released, this);
    gtk_target_table_free(targets, count);
    if (!owned) {
        sodium_memzero(text.data(), text.size());
        throw Error("the clipboard could not be taken");
    }
    text_ = std::move(text);
    holding_ = true;
    expiry_ = g_timeout_add(guint(lifetime_.count()), expire, this);
}

void SecretClipboard::provide(GtkClipboard*, GtkSelectionData* data, guint target, gpointer self) {
    auto& clipboard = *static_cast<SecretClipboard*>(self);
    if (target == manager_hint_info) {
        static constexpr char secret[] = "secret";
        gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                               reinterpret_cast<const guchar*>(secret), sizeof secret - 1);
        return;
    }
    gtk_selection_data_set_text(data, clipboard.text_.data(), gint(clipboard.text_.size()));
}

// GTK calls this when the contents are replaced or cleared, and when another
// client takes the clipboard.
void SecretClipboard::released(GtkClipboard*, gpointer self) {
    static_cast<SecretClipboard*>(self)->forget();
}

gboolean SecretClipboard::expire(gpointer self) {
    auto& clipboard = *static_cast<SecretClipboard*>(self);
    clipboard.expiry_ = 0;
    // GTK clears only a selection it still owns, with the time it took it at, so
    // an owner the X server has already seen but GTK not yet is left alone too.
    if (clipboard.holding_)
        gtk_clipboard_clear(clipboard.clipboard_);
    return G_SOURCE_REMOVE;
}

void SecretClipboard::forget() {
    sodium_memzero(text_.data(), text_.size());
    text_.clear();
    holding_ = false;
    if (expiry_ != 0) {
        g_source_remove(expiry_);
        expiry_ = 0;
    }
}

}  // namespace lumora
