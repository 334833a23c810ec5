/*
 * Runs the GTK application and connects the web pages, windows, tray and updater to the program's
 * core. run_event_loop keeps two callbacks and enters GApplication; the first activation or opened
 * link goes through start_once, which builds the web context and the main window and then runs the
 * setup callback. Calls from a page arrive in handle_invocation and go to the core, the updater or
 * a shell operation, while events travel back as scripts for the windows. Methods such as emit and
 * show_window post their work to the main loop, and window visibility is also kept in a copy
 * guarded by a mutex.
 */
#include "shell/gtk_shell.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/ui_event_payloads.hpp"
#include "common/error.hpp"
#include "common/json_record.hpp"
#include "common/log.hpp"
#include "config/app_scheme.hpp"
#include "config/build_identity.hpp"
#include "shell/app_icons.hpp"
#include "shell/asset_scheme.hpp"
#include "shell/downloads.hpp"
#include "shell/invitation_link.hpp"
#include "shell/main_loop.hpp"
#include "shell/message_dialogs.hpp"
#include "shell/shell_operations.hpp"
#include "shell/url_launcher.hpp"
#include "shell/web_context.hpp"
#include "shell/web_data_folders.hpp"

namespace lumora {
namespace {

// Builds a call to the page's dispatcher with both arguments written as JSON, so quotes and line
// breaks in them stay inside their literals. Event "ready" with payload {"id":7} gives the
// arguments "ready", {"id":7}. The && makes the script do nothing in a page that has not defined
// the dispatcher.
std::string event_script(const std::string& event, const nlohmann::json& payload) {
    auto dump = [](const nlohmann::json& value) {
        // The replace handler puts U+FFFD in place of invalid UTF-8, where the default one would
        // throw.
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    return "window.__lumoraDispatchEvent && window.__lumoraDispatchEvent(" + dump(event) + ", " +
           dump(payload) + ")";
}

// The running bundle comes from the AppImage runtime; downloads go to the user's
// cache folder.
UpdaterSettings updater_settings(const AppConfig& config) {
    const char* bundle = std::getenv("APPIMAGE");
    std::string cache;
    // Only absolute paths are accepted from either variable. With XDG_CACHE_HOME unset or relative
    // and HOME "/home/u", the cache is "/home/u/.cache".
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
        cache = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        cache = std::string(home) + "/.cache";
    }
    // Without a cache folder the bundle path is left empty as well, even when APPIMAGE is set.
    return {.manifest_endpoint = config.updater.manifest_endpoint,
            .public_key = config.updater.public_key,
            .current_version = config.app.version,
            .bundle_path = bundle != nullptr && !cache.empty() ? bundle : "",
            .download_folder = cache + "/" + config.app.identifier + "/updates"};
}

// The chat of a page's "chat-<id>" notification tag.
std::optional<std::int64_t> chat_of_notification_tag(const std::string& tag) {
    constexpr std::string_view prefix = "chat-";
    if (!tag.starts_with(prefix))
        return std::nullopt;
    std::int64_t chat = 0;
    const char* first = tag.data() + prefix.size();
    const char* last = tag.data() + tag.size();
    // A missing number and one beyond 64 bits come back as an error, and trailing text leaves end
    // short of last. So "chat-42" gives 42, while "chat-" and "chat-42x" give nothing.
    auto [end, error] = std::from_chars(first, last, chat);
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    return chat;
}

// A failure ends in the log, so the window that calls this as its callback gets no Error to
// handle.
void open_external(const std::string& uri) {
    try {
        open_with_default_handler(uri);
    } catch (const Error& e) {
        log::lib()->warn("cannot open {}: {}", uri, e.what());
    }
}

}  // namespace

GtkShell::GtkShell(AppConfig config, ShellOptions options)
    : config_(std::move(config)),
      options_(std::move(options)),
      notifier_(config_.app.product_name, config_.app.identifier),
      updater_(std::make_shared<Updater>(updater_settings(config_))),
      updater_operations_(std::make_unique<UpdaterOperations>(updater_)),
      // Told to the page that started the download only.
      download_report_([this](WebKitWebView* view, EventName event, const nlohmann::json& payload) {
          // The view is compared with those of the windows still open, so the end of a download is
          // told to nobody once its window has gone or while its page is not loaded.
          for (auto& [label, window] : windows_)
              if (window->web_view() == view && window->page_loaded())
                  window->evaluate(event_script(std::string(event.text()), payload));
      }) {}

GtkShell::~GtkShell() {
    // The watch, the tray and the windows go before the application that holds them.
    tray_host_watch_.reset();
    tray_.reset();
    windows_.clear();
}

// Blocks until the application quits. setup runs inside the first start, and dispatch receives the
// page commands that lack the "plugin:" prefix. An exception thrown during the start leaves this
// method as the one originally thrown.
void GtkShell::run_event_loop(std::function<void()> setup,
                              std::function<void(Invocation)> dispatch) {
    setup_ = std::move(setup);
    dispatch_ = std::move(dispatch);
    // With this flag GApplication passes file and link arguments to "open" instead of "activate".
    // The identifier also makes the program a single instance: a later start hands its arguments
    // to the running one.
    application_.reset(
        gtk_application_new(config_.app.identifier.c_str(), G_APPLICATION_HANDLES_OPEN));
    // Read by the program itself; declared so that GApplication accepts them.
    static const GOptionEntry options[] = {
        {.long_name = "version",
         .short_name = 0,
         .flags = 0,
         .arg = G_OPTION_ARG_NONE,
         .arg_data = nullptr,
         .description = "Показать версию программы и выйти",
         .arg_description = nullptr},
        {.long_name = "automation",
         .short_name = 0,
         .flags = G_OPTION_FLAG_HIDDEN,
         .arg = G_OPTION_ARG_NONE,
         .arg_data = nullptr,
         .description = "Allow WebKitWebDriver to drive the windows",
         .arg_description = nullptr},
        {.long_name = "test-loopback-previews",
         .short_name = 0,
         .flags = G_OPTION_FLAG_HIDDEN,
         .arg = G_OPTION_ARG_NONE,
         .arg_data = nullptr,
         .description = "Previews of loopback links, with --automation",
         .arg_description = nullptr},
        {.long_name = "test-desktop-capture",
         .short_name = 0,
         .flags = G_OPTION_FLAG_HIDDEN,
         .arg = G_OPTION_ARG_NONE,
         .arg_data = nullptr,
         .description = "Calls capture the desktop's devices, with --automation",
         .arg_description = nullptr},
        {},
    };
    auto* application = G_APPLICATION(application_.get());
    // As arg_data is null, GApplication collects the parsed options in the dictionary that
    // on_local_options receives. The empty last entry ends the table.
    g_application_add_main_option_entries(application, options);
    g_application_set_option_context_parameter_string(application, "[ССЫЛКА-ПРИГЛАШЕНИЕ]");
    g_signal_connect(application, "handle-local-options", G_CALLBACK(on_local_options), this);
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(application, "open", G_CALLBACK(on_open), this);
    // The pointers lead into options_.command_line, which must not change while the application
    // runs. The count passed below leaves out the closing null.
    std::vector<char*> argv;
    for (auto& argument : options_.command_line)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int status = g_application_run(application, static_cast<int>(argv.size()) - 1, argv.data());
    // A failed start ends the loop by an ordinary quit, so the status alone does not show it; the
    // stored exception is looked at first.
    if (setup_failure_) {
        std::rethrow_exception(setup_failure_);
    }
    if (exit_code_) {
        // Worker threads of the core are still running: end here, without
        // tearing down what they use.
        std::fflush(nullptr);
        // _Exit runs no destructors or exit handlers and need not flush the standard streams,
        // hence the flush before it.
        std::_Exit(*exit_code_);
    }
    if (status != 0) {
        throw Error("the application could not be registered on the session bus");
    }
}

// The return value steers GApplication: zero or more ends the program with that status before
// anything is registered or started, and -1 carries on.
gint GtkShell::on_local_options(GApplication*, GVariantDict* options, gpointer data) {
    auto& self = *static_cast<GtkShell*>(data);
    if (g_variant_dict_contains(options, "version")) {
        std::printf("%s %s\n", self.config_.app.product_name.c_str(),
                    self.config_.app.version.c_str());
        return 0;
    }
    return -1;  // go on: register, then activate or open
}

// Runs for the first start and again for each later one without links, so started_ decides between
// starting and raising the main window.
void GtkShell::on_activate(GApplication*, gpointer data) {
    auto& self = *static_cast<GtkShell*>(data);
    if (self.started_) {
        // Another start of the program in this session: bring this one forward.
        self.show_window(self.config_.main_window.spec.label);
        self.focus_window(self.config_.main_window.spec.label);
        return;
    }
    self.start_once();
}

// Called in place of on_activate when the command line holds links, so a program launched by a
// link does its whole start here and delivers the link afterwards.
void GtkShell::on_open(GApplication*, GFile** files, gint count, const gchar*, gpointer data) {
    auto& self = *static_cast<GtkShell*>(data);
    if (!self.started_)
        self.start_once();
    const auto& label = self.config_.main_window.spec.label;
    // Looked up after the start, which is what creates it. Without a main window the links are
    // passed over.
    auto* main = self.find_window(label);
    for (gint i = 0; i < count && main != nullptr; ++i) {
        const GCharPtr address(g_file_get_uri(files[i]));
        auto link = invitation_link(address ? address.get() : "");
        if (!link) {
            // The precision cuts the logged address to 80 characters, as it comes from outside and
            // may be of any length.
            log::lib()->warn("not an invitation link, ignored: {:.80}",
                             address ? address.get() : "");
            continue;
        }
        main->deliver_event(event_script(std::string(page_events::invitation_link.name.text()),
                                         json_record::write(InvitationLinkPayload{.link = *link})));
    }
    self.show_window(label);
    self.focus_window(label);
}

void GtkShell::start_once() {
    // Set before the work, so a start that throws is not tried again by the next activation.
    started_ = true;
    g_application_hold(G_APPLICATION(application_.get()));  // hidden windows keep it running
    // The setup callback comes after start(), so it can count on the web context and the main
    // window being there.
    run_start_step([this] {
        start();
        setup_();
    });
}

// Runs a step called from GLib, whose C frames an exception must not unwind through. The exception
// is stored, the loop is told to quit, and run_event_loop throws it again from its own frame.
void GtkShell::run_start_step(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        setup_failure_ = std::current_exception();
        g_application_quit(G_APPLICATION(application_.get()));
    }
}

// Runs work on a thread of its own and done on the main loop. When work throws, done is not
// called, and the failure ends the application just as a failed start does.
void GtkShell::run_off_main_loop(std::function<void()> work, std::function<void()> done) {
    // Detached: the shell outlives the process's start-up, and an exit ends the
    // process with the thread wherever it is.
    std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // The exception crosses threads as a pointer and is thrown again inside run_start_step, so
        // errors from work and from done take the same path.
        run_on_main_loop([this, failure, done = std::move(done)] {
            run_start_step([&] {
                if (failure)
                    std::rethrow_exception(failure);
                done();
            });
        });
    }).detach();
}

// The order counts: the asset scheme, the download routing and the automation permission are put
// on the context before the main window is created from it.
void GtkShell::start() {
    context_ = create_web_context(web_data_folders(config_.app.identifier));
    register_asset_scheme(context_.get(), config_.assets, config_.content_security_policy,
                          page_streams_);
    // Only the address of the member is handed over, so the shell has to outlive the context's use
    // of it.
    route_downloads(context_.get(), &download_report_);
    if (options_.automation) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started),
                         this);
    }
    set_default_window_icon();
    color_scheme_ = std::make_unique<ColorSchemePortal>();
    const auto& main = config_.main_window;
    create_window(main.spec, WindowLook{main.centered, main.decorations, main.resizable},
                  main.visible_at_creation);
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                     gpointer data) {
    auto& self = *static_cast<GtkShell*>(data);
    const GOwned<WebKitApplicationInfo, webkit_application_info_unref> info(
        webkit_application_info_new());
    webkit_application_info_set_name(info.get(), self.config_.app.product_name.c_str());
    const auto& build = build_identity();
    webkit_application_info_set_version(info.get(), build.major, build.minor, build.patch);
    webkit_automation_session_set_application_info(session, info.get());
    // The driver's browsing context is the main window's view.
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                         auto& self = *static_cast<GtkShell*>(data);
                         // Looked up for each request, as the main window may have been closed
                         // since the session began; the driver then gets no view.
                         auto* main = self.find_window(self.config_.main_window.spec.label);
                         return main != nullptr ? main->web_view() : nullptr;
                     }),
                     data);
}

// Needs the context made by start() and a label not yet in windows_, since emplace would keep the
// older entry and drop the new window. The callbacks capture the label by value because spec is
// only borrowed for this call.
void GtkShell::create_window(const WindowSpec& spec, const WindowLook& look, bool visible) {
    const std::string label = spec.label;
    WindowSetup setup{
        .spec = spec,
        .look = look,
        .url = app_page_url(spec.page),
        .context = context_.get(),
        .controlled_by_automation = options_.automation,
        .grant = &config_.grant,
        .bridge_handler =
            [this, label](BridgeInvocation invocation) {
                handle_invocation(label, std::move(invocation));
            },
        .open_external = open_external,
        .events = {.visibility_changed = [this](const std::string& l) { update_snapshot(l); },
                   .destroyed =
                       [this](const std::string& l) {
                           // The listeners hear of it while the window is still in windows_;
                           // forget_window takes it out afterwards.
                           tell_page_left(l);
                           forget_window(l);
                       },
                   .page_left = [this](const std::string& l) { tell_page_left(l); },
                   .page_restored =
                       [this](const std::string& l, const std::string& reason) {
                           if (auto* window = find_window(l))
                               window->deliver_event(event_script(
                                   std::string(page_events::page_restored.name.text()),
                                   json_record::write(PageRestoredPayload{.reason = reason})));
                       },
                   .page_ready =
                       [this](const std::string& l) {
                           // What the other windows already show, before the news kept for this
                           // page.
                           if (auto* window = find_window(l))
                               for (const auto& [event, payload] : standing_events_.current())
                                   window->evaluate(event_script(event, payload));
                       },
                   .can_hide_to_tray = [this] { return tray_shown_; }},
    };
    auto window = std::make_unique<ShellWindow>(std::move(setup));
    gtk_application_add_window(application_.get(), window->gtk_window());
    auto& added = *windows_.emplace(label, std::move(window)).first->second;
    // Taken once the window is in the map: update_snapshot finds it by label and would record
    // nothing earlier.
    update_snapshot(label);
    if (visible) {
        added.show_and_focus();
    }
}

// Sorts a page's call by its name. Names without "plugin:" go to the core's dispatch, which
// answers through the Reply; the others are served here, by the updater where it provides the name
// and by run_shell_operation otherwise.
void GtkShell::handle_invocation(const std::string& label, BridgeInvocation invocation) {
    if (!invocation.name.starts_with("plugin:")) {
        auto reply = invocation.reply;
        dispatch_(Invocation{.command = std::move(invocation.name),
                             .payload = std::move(invocation.args),
                             .window_label = label,
                             .reply = Reply([reply](bool resolved, nlohmann::ordered_json value) {
                                 if (resolved) {
                                     reply->resolve(std::move(value));
                                 } else {
                                     // A rejection reaches the page as text: a JSON string is
                                     // passed without its quotes, and any other value in its
                                     // dumped form.
                                     reply->reject(value.is_string() ? value.get<std::string>()
                                                                     : value.dump());
                                 }
                             })});
        return;
    }
    // The operations below act on the calling window, which may have gone since the page made the
    // call.
    auto* window = find_window(label);
    if (window == nullptr) {
        invocation.reply->reject("the window " + label + " is gone");
        return;
    }
    if (UpdaterOperations::provides(invocation.name)) {
        try {
            // The updater keeps the reply to answer with, and its events go to the calling window
            // only. The catch covers an Error thrown by run itself.
            updater_operations_->run(
                invocation.name, invocation.args,
                [this, label](const std::string& event, const nlohmann::json& payload) {
                    eval_script(label, event_script(event, payload));
                },
                invocation.reply);
        } catch (const Error& e) {
            invocation.reply->reject(e.what());
        }
        return;
    }
    OperationContext context{
        .window = *window,
        .config = config_,
        .notifier = notifier_,
        .exit = [this](int code) { exit(code); },
        .restart = [this] { restart_process(); },
        .notification_chosen = [this](const std::string& tag) { open_from_notification(tag); },
    };
    try {
        // The operation's return value is the answer, so the page is answered as soon as it
        // returns. An Error becomes a rejection with its message.
        invocation.reply->resolve(run_shell_operation(invocation.name, invocation.args, context));
    } catch (const Error& e) {
        invocation.reply->reject(e.what());
    }
}

// Raises the main window for whatever tag was chosen, and opens a chat only when the tag names
// one: "chat-42" sends the page chat 42.
void GtkShell::open_from_notification(const std::string& tag) {
    const auto& label = config_.main_window.spec.label;
    auto* main = find_window(label);
    if (main == nullptr)
        return;
    main->show_and_focus();
    if (auto chat = chat_of_notification_tag(tag))
        main->deliver_event(event_script(std::string(page_events::open_chat.name.text()),
                                         json_record::write(OpenChatPayload{.chat_id = *chat})));
}

ShellWindow* GtkShell::find_window(const std::string& label) {
    auto it = windows_.find(label);
    return it != windows_.end() ? it->second.get() : nullptr;
}

// The window is looked up when the work runs on the main loop, not when it is requested. One
// closed in between is skipped without an error, and no caller holds a window pointer across the
// wait.
void GtkShell::with_window(const std::string& label, std::function<void(ShellWindow&)> work) {
    run_on_main_loop([this, label, work = std::move(work)] {
        if (auto* window = find_window(label)) {
            work(*window);
        }
    });
}

// Copies the window's visibility into the map that window_labels and window_visible read under the
// lock, so they need not touch GTK. An unknown label adds nothing, so a late call cannot bring
// back an entry that forget_window removed.
void GtkShell::update_snapshot(const std::string& label) {
    auto* window = find_window(label);
    std::lock_guard lock(snapshot_mutex_);
    if (window != nullptr) {
        visibility_[label] = window->visible();
    }
}

// page_streams_ is the same registry that start() gives to the asset scheme.
void GtkShell::serve_page_streams(const std::string& prefix, PageStreamOpener opener) {
    page_streams_->add(prefix, std::move(opener));
}

void GtkShell::watch_pages_left(std::function<void(const std::string& window_label)> listener) {
    // Added on the main loop so that the list needs no lock, as tell_page_left walks it there.
    run_on_main_loop([this, listener = std::move(listener)]() mutable {
        page_left_listeners_.push_back(std::move(listener));
    });
}

void GtkShell::tell_page_left(const std::string& label) {
    for (const auto& listener : page_left_listeners_)
        listener(label);
}

void GtkShell::forget_window(const std::string& label) {
    {
        std::lock_guard lock(snapshot_mutex_);
        visibility_.erase(label);
    }
    // The window is inside its own destroy handler: free it once that returns.
    auto it = windows_.find(label);
    if (it != windows_.end()) {
        // Released before the erase, which would otherwise delete the window at once. From here
        // find_window no longer sees it, and its label is free for a new window.
        auto* doomed = it->second.release();
        windows_.erase(it);
        run_on_main_loop([doomed] { delete doomed; });
    }
}

void GtkShell::restart_process() {
    // The new program gets the same arguments as this one; execv needs the list to end with null.
    std::vector<char*> argv;
    for (auto& arg : options_.command_line) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // The same program in place of this one; the session bus name goes with the
    // old image, so the new one becomes the primary instance again. After an
    // update the new bundle is started: this image is the old one's content.
    auto bundle = updater_->installed_bundle();
    // execv returns only when it failed, so the log line below is reached in that case alone, and
    // the present program keeps running.
    execv(bundle ? bundle->c_str() : "/proc/self/exe", argv.data());
    log::lib()->error("restart failed: {}", std::strerror(errno));
}

std::string GtkShell::install_downloaded_update(const std::string& home) {
    return updater_->install_for_user(home);
}

// Sends an event to all the windows. The script is built once, before the work is posted, and
// shared by them.
void GtkShell::emit(const std::string& event, const nlohmann::json& payload) {
    run_on_main_loop([this, event, payload, script = event_script(event, payload)] {
        // Noted before delivery, for the page_ready callback to replay standing events to a page
        // that loads later.
        standing_events_.note(event, payload);
        for (auto& [label, window] : windows_)
            window->deliver_event(script);
    });
}

void GtkShell::eval_script(const std::string& window_label, const std::string& script) {
    with_window(window_label, [script](ShellWindow& window) {
        // A script for a page that is not loaded is dropped, whereas emit hands its script to
        // deliver_event without this check.
        if (window.page_loaded()) {
            window.evaluate(script);
        }
    });
}

// The indicator library reports no clicks, so `on_left_click` is never called.
// The indicator exists only while a tray host (a StatusNotifierWatcher) is on the
// session bus: without one the library falls back to an old-style status icon
// whose set-up reads past the end of GTK's icon search path.
void GtkShell::create_tray(const std::vector<TrayMenuItem>& menu,
                           std::function<void(const std::string& item_id)> on_menu_item,
                           std::function<void()>) {
    run_on_main_loop([this, menu, on_menu_item = std::move(on_menu_item)] {
        // A later call only replaces the stored request. The watch stays the same, and the new
        // menu is used when show_tray next builds an indicator.
        tray_request_ = TrayRequest{menu, on_menu_item};
        if (tray_host_watch_) {
            return;
        }
        tray_host_watch_ = BusNameWatch(g_bus_watch_name(
            G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
                static_cast<GtkShell*>(self)->show_tray();
            },
            [](GDBusConnection*, const gchar*, gpointer data) {
                auto& self = *static_cast<GtkShell*>(data);
                // Also called at once when no host owns the name, where there is nothing to reset.
                // Clearing tray_shown_ matters because windows ask it whether they may hide to the
                // tray. The request is kept, so a host that returns gets the indicator again.
                self.tray_.reset();
                self.tray_shown_ = false;
            },
            this, nullptr));
    });
}

void GtkShell::show_tray() {
    // Nothing to do when the indicator exists already or no tray has been requested.
    if (tray_ || !tray_request_) {
        return;
    }
    try {
        tray_ = std::make_unique<TrayIndicator>(
            "main-tray", tray_request_->menu, tray_request_->on_menu_item,
            [this](bool shown) { tray_shown_ = shown; },
            std::make_unique<TrayIconFolder>(bear_icon_svg(config_.assets)));
        // Icon and tooltip may have been set before there was a host, so the remembered values are
        // applied to each new indicator.
        tray_->set_icon(tray_icon_);
        if (tray_tooltip_) {
            tray_->set_tooltip(*tray_tooltip_);
        }
    } catch (const Error& e) {
        // The program runs on without a tray; "main" then minimises on close.
        log::lib()->warn("{}", e.what());
    }
}

void GtkShell::set_tray_icon(TrayIcon icon) {
    run_on_main_loop([this, icon] {
        // Remembered even without an indicator, for show_tray to apply when it makes one.
        tray_icon_ = icon;
        if (tray_) {
            tray_->set_icon(icon);
        }
    });
}

void GtkShell::set_tray_tooltip(const std::string& text) {
    run_on_main_loop([this, text] {
        tray_tooltip_ = text;
        if (tray_) {
            tray_->set_tooltip(text);
        }
    });
}

// Lists the labels in the snapshot, in the order of its map. It shows the state at the time of the
// call, so a window may have closed before its label is used.
std::vector<std::string> GtkShell::window_labels() {
    std::lock_guard lock(snapshot_mutex_);
    std::vector<std::string> labels;
    for (const auto& [label, visible] : visibility_) {
        labels.push_back(label);
    }
    return labels;
}

// Tells an unknown window from a hidden one: nothing for a label without an entry, false for a
// window last recorded as not visible.
std::optional<bool> GtkShell::window_visible(const std::string& label) {
    std::lock_guard lock(snapshot_mutex_);
    auto it = visibility_.find(label);
    return it != visibility_.end() ? std::optional(it->second) : std::nullopt;
}

// Shows the window and undoes minimising, but leaves raising it to focus_window; the start
// handlers call both in turn.
void GtkShell::show_window(const std::string& label) {
    with_window(label, [](ShellWindow& window) {
        gtk_widget_show(GTK_WIDGET(window.gtk_window()));
        gtk_window_deiconify(window.gtk_window());
    });
}

void GtkShell::hide_window(const std::string& label) {
    with_window(label, [](ShellWindow& window) { window.hide(); });
}

void GtkShell::focus_window(const std::string& label) {
    with_window(label, [](ShellWindow& window) { window.show_and_focus(); });
}

void GtkShell::hide_on_close(const std::string& label) {
    with_window(label, [](ShellWindow& window) { window.set_hide_on_close(true); });
}

// Reports through done on the main loop, with no error both for a new window and for one that was
// already open.
void GtkShell::open_window(const WindowSpec& spec,
                           std::function<void(std::optional<std::string> error)> done) {
    run_on_main_loop([this, spec, done = std::move(done)] {
        // Two opens of one window can both find it missing before either has
        // run here: the later one brings it forward.
        if (auto* window = find_window(spec.label)) {
            window->show_and_focus();
            done(std::nullopt);
            return;
        }
        // Pop-outs look like the main window: the page draws their title bar.
        create_window(spec, WindowLook{.decorations = config_.main_window.decorations}, true);
        done(std::nullopt);
    });
}

void GtkShell::show_alert(const std::string& title, const std::string& text) {
    run_on_main_loop([this, title, text] {
        // Without a main window the dialog gets no parent.
        auto* main = find_window(config_.main_window.spec.label);
        show_warning_dialog(main != nullptr ? main->gtk_window() : nullptr, title, text);
    });
}

void GtkShell::show_startup_failure(const std::string& text) {
    // Nothing is shown under automation, where a dialog would wait for an answer.
    if (!options_.automation)
        run_warning_dialog("Лумора не запустилась", text);
}

void GtkShell::exit(int code) {
    run_on_main_loop([this, code] {
        // Recorded before quitting, because run_event_loop looks at it once the loop has returned
        // and ends the process with it. Before the application exists only the code is stored.
        exit_code_ = code;
        if (application_ != nullptr) {
            g_application_quit(G_APPLICATION(application_.get()));
        }
    });
}

}  // namespace lumora
