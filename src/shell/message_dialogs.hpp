#pragma once

#include <gtk/gtk.h>

#include <string>

namespace lumora {

// A warning dialog over `parent` (or alone without one) that closes itself when
// answered; returns at once. Runs on the GTK main thread.
void show_warning_dialog(GtkWindow* parent, const std::string& title, const std::string& text);

// A warning dialog with no other window, shown until the user closes it; for a
// failure after the main loop has ended. Does nothing without a display.
void run_warning_dialog(const std::string& title, const std::string& text);

}  // namespace lumora
