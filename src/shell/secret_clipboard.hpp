#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <string>

namespace lumora {

// Puts a secret (a private key, a backup code) on the desktop's CLIPBOARD for a
// while. Besides the text targets it offers `x-kde-passwordManagerHint` =
// "secret", which tells clipboard managers not to record it, and it never offers
// the contents for storing after the program exits (no SAVE_TARGETS). After the
// lifetime it clears the clipboard, but only while it still owns it: a text the
// user copied since, in this program or another, is left alone. The copied text
// is wiped from memory when the clipboard lets it go.
//
// Used on the GTK main loop only, and destroyed there.
class SecretClipboard {
  public:
    static constexpr std::chrono::milliseconds product_lifetime{std::chrono::seconds(60)};

    explicit SecretClipboard(std::chrono::milliseconds lifetime = product_lifetime);
    ~SecretClipboard();
    SecretClipboard(const SecretClipboard&) = delete;
    SecretClipboard& operator=(const SecretClipboard&) = delete;

    // Owns the default display's CLIPBOARD with the text; throws lumora::Error
    // when the display refuses the ownership.
    void copy(std::string text);

    // True while the clipboard still holds the last copied text.
    bool holds_secret() const { return holding_; }

  private:
    static void provide(GtkClipboard* clipboard, GtkSelectionData* data, guint target,
                        gpointer self);
    static void released(GtkClipboard* clipboard, gpointer self);
    static gboolean expire(gpointer self);
    void forget();

    std::chrono::milliseconds lifetime_;
    GtkClipboard* clipboard_ = nullptr;
    std::string text_;
    bool holding_ = false;
    guint expiry_ = 0;
};

}  // namespace lumora
