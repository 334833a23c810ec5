/*
 * Hands each piece of work to GLib as a heap copy: run_once calls it, and destroy_work frees it
 * when GLib drops the source.
 */
#include "shell/main_loop.hpp"

#include <glib.h>

namespace lumora {
namespace {

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    // Takes the source off the loop, so the work runs a single time.
    return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void run_on_main_loop(std::function<void()> work) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once,
                               new std::function<void()>(std::move(work)), destroy_work);
}

void defer_to_main_loop(std::function<void()> work) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)),
                    destroy_work);
}

}  // namespace lumora
