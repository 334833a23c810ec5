/*
 * Builds the warning dialog in one place and shows it in two ways: one returns at once and leaves
 * closing to a signal, the other blocks until an answer.
 */
#include "shell/message_dialogs.hpp"

namespace lumora {
namespace {

// The texts are given as plain text: GTK shows them as they are, no markup.
GtkWidget* warning_dialog(GtkWindow* parent, const std::string& title, const std::string& text) {
    // The "%s" format keeps a percent sign in the title from being read as a conversion.
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                               GTK_BUTTONS_CLOSE, "%s", title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Лумора");
    return dialog;
}

}  // namespace

void show_warning_dialog(GtkWindow* parent, const std::string& title, const std::string& text) {
    GtkWidget* dialog = warning_dialog(parent, title, text);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

void run_warning_dialog(const std::string& title, const std::string& text) {
    // Unlike gtk_init, this reports a missing display instead of ending the process.
    if (!gtk_init_check(nullptr, nullptr))
        return;
    GtkWidget* dialog = warning_dialog(nullptr, title, text);
    gtk_dialog_run(GTK_DIALOG(dialog));
    // gtk_dialog_run leaves the dialog alive after the answer.
    gtk_widget_destroy(dialog);
}

}  // namespace lumora
