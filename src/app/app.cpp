/*
 * Holds the page's invocations back until start_serving, then passes each to dispatch_command and
 * rejects those it returns false for. manage_app_state has to run before the first app_state call.
 * Destruction stops the runtime first, then the background threads.
 */
#include "app/app.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app/dispatcher.hpp"

namespace lumora {

std::shared_ptr<App> App::create(AppServices services) {
    // The constructor is private, out of make_shared's reach; serve needs the shared_ptr for
    // shared_from_this.
    return std::shared_ptr<App>(new App(std::move(services)));
}

App::App(AppServices services)
    : services_(std::move(services)), runtime_(services_.runtime_threads) {}

App::~App() {
    runtime_.stop();
    // The last handle may go on a background thread, which cannot join itself: it
    // is asked to stop and left to end by itself, touching nothing of the App.
    for (std::jthread& thread : background_) {
        if (thread.get_id() == std::this_thread::get_id()) {
            // Comes before detach, since a jthread's destructor requests a stop only while the
            // thread is joinable.
            thread.request_stop();
            thread.detach();
        }
    }
}

void App::run_in_background(std::function<void(std::stop_token)> work) {
    background_.emplace_back(std::move(work));
}

void App::manage_app_state(std::unique_ptr<AppState> state) {
    if (owned_state_)
        throw std::logic_error("AppState is registered once");
    owned_state_ = std::move(state);
    state_.store(owned_state_.get());
}

AppState& App::app_state() {
    AppState* state = state_.load();
    if (state == nullptr) {
        std::fputs("AppState asked for before setup registered it\n", stderr);
        std::abort();
    }
    return *state;
}

void App::handle_invocation(Invocation invocation) {
    if (!serving_) {
        held_.push_back(std::move(invocation));
        return;
    }
    serve(std::move(invocation));
}

void App::start_serving() {
    // Set before the loop, so an invocation arriving from within it is served at once, ahead of
    // those still held.
    serving_ = true;
    auto held = std::move(held_);
    for (auto& invocation : held)
        serve(std::move(invocation));
}

void App::serve(Invocation invocation) {
    if (!dispatch_command(shared_from_this(), invocation)) {
        invocation.reply.reject(command_not_found_text(invocation.command));
    }
}

}  // namespace lumora
