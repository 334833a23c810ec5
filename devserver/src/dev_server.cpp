/*
 * Joins the network, the service, the update files and the control routes into one server. The
 * network calls Impl as its Endpoint: answer picks who replies to a request, admit decides on a
 * WebSocket handshake, and later socket events pass on to the service. The public DevServer
 * methods reach the same Impl from the test's side, so the journal, the scripted answers and the
 * pending refusal are guarded by control_mutex. Construction adds the control routes before the
 * network exists; destruction stops the network before anything it calls is released.
 */
#include "devserver/dev_server.hpp"

#include <deque>
#include <map>
#include <mutex>

#include "control_routes.hpp"
#include "json_io.hpp"
#include "network.hpp"
#include "service.hpp"
#include "update_shelf.hpp"

namespace lumora::devserver {

struct DevServer::Impl final : Endpoint {
    // A ping interval of zero tells the service that there are no pings.
    explicit Impl(const DevServerOptions& options)
        : options(options),
          clock(options.clock_start),
          service(clock, options.ping_interval.count() > 0, options.message_size_limit) {}

    // The order sets the precedence. Control calls come first, so they are neither journaled nor
    // open to scripting. A scripted answer then wins over the real one, for update files as well,
    // and what remains goes to the updates or the service.
    Reply answer(const HttpRequest& request) override {
        if (!request.segments.empty() && request.segments.front() == "_control") {
            if (!options.http_control)
                return Reply{error_response(404, "not found")};
            return Reply{control_router.dispatch(request)};
        }
        if (auto scripted = record_and_take_script(request)) {
            return Reply{HttpResponse{scripted->status, scripted->body, scripted->content_type},
                         scripted->delay, scripted->stall, scripted->close_mid_answer};
        }
        if (!request.segments.empty() && request.segments.front() == "updates")
            return Reply{updates.answer(request)};
        return Reply{service.handle(request)};
    }

    // The handshake is recorded before it is judged, so refused ones show in the journal too. A
    // pending refusal is used up by the next handshake whatever its path: one for another path
    // still gets its 404, and the following one is judged normally.
    Admission admit(const HttpRequest& request) override {
        bool refuse = false;
        unsigned refuse_status = 0;
        {
            // The lock ends with this block, so control_mutex is not held while the service looks
            // up the token.
            std::lock_guard lock(control_mutex);
            record(request);
            if (refuse_next_websocket) {
                refuse = true;
                refuse_status = *refuse_next_websocket;
                refuse_next_websocket.reset();
            }
        }
        if (request.segments != std::vector<std::string>{"ws"}) {
            return Admission{error_response(404, "not found"), {}, {}};
        }
        if (refuse)
            return Admission{error_response(refuse_status, "handshake refused"), {}, {}};
        const auto token = request.query.find("token");
        // A missing token and an unknown one both end as nullopt and get the same 401. Past that
        // check the token iterator is known to be valid, which the last return relies on.
        const auto user =
            token == request.query.end() ? std::nullopt : service.user_of_token(token->second);
        if (!user)
            return Admission{error_response(401, "unknown or revoked token"), {}, {}};
        return Admission{std::nullopt, *user, token->second};
    }

    void opened(const std::shared_ptr<Connection>& connection) override {
        service.connection_opened(connection);
    }
    void received(const Connection& connection, std::string_view text) override {
        service.connection_text(connection, text);
    }
    void closed(const Connection& connection) override { service.connection_closed(connection); }
    void ping_due(Connection& connection) override { service.ping_due(connection); }
    void pong_received(const Connection& connection, std::string_view data) override {
        service.pong_received(connection, data);
    }

    // Recording and taking the script share one lock, so answers are handed out in the order the
    // journal shows. Scripts are used first in, first out: with two queued for a route, the third
    // request gets the real answer.
    std::optional<ScriptedAnswer> record_and_take_script(const HttpRequest& request) {
        std::lock_guard lock(control_mutex);
        record(request);
        const auto it = scripts.find({request.method, std::string(request.raw_path())});
        // A used-up queue stays in the map, so finding the key does not mean that an answer is
        // left.
        if (it == scripts.end() || it->second.empty())
            return std::nullopt;
        ScriptedAnswer answer = std::move(it->second.front());
        it->second.pop_front();
        return answer;
    }

    // Under control_mutex. Bounded, so that a long run or a few large bodies do not hold
    // the memory; nothing at all is kept when no one will read the journal.
    void record(const HttpRequest& request) {
        if (!options.keep_journal)
            return;
        journal.push_back(
            JournalEntry{request.method, request.target, request.headers, request.body});
        journal_body_bytes += request.body.size();
        // Drops the oldest entries until both bounds hold. With a bound of 100 body bytes, a body
        // of 60 followed by one of 50 makes 110, so the first goes and 50 remain. A single body
        // above the bound is itself dropped at once.
        while (!journal.empty() && (journal.size() > options.journal_entries ||
                                    journal_body_bytes > options.journal_body_bytes)) {
            journal_body_bytes -= journal.front().body.size();
            journal.pop_front();
        }
    }

    // An empty user_pk means all connections. A user may have several sockets, and the action runs
    // on each of them.
    template <class Action>
    void for_connections(const std::optional<std::string>& user_pk, Action action) {
        for (const auto& connection : service.connections()) {
            if (!user_pk || connection->user_pk() == *user_pk)
                action(*connection);
        }
    }

    // Members are built in this order and destroyed in reverse: the service is constructed from
    // the clock, so the clock has to stand before it.
    DevServerOptions options;
    ServiceClock clock;
    Service service;
    UpdateShelf updates;
    Router control_router;

    mutable std::mutex control_mutex;
    std::deque<JournalEntry> journal;
    std::size_t journal_body_bytes = 0;
    std::map<std::pair<std::string, std::string>, std::deque<ScriptedAnswer>> scripts;
    std::optional<unsigned> refuse_next_websocket;

    // Last, so that it stops before the service it calls goes away.
    std::unique_ptr<NetworkServer> network;
};

// The options are copied into Impl and not moved, because the network's options below are still
// read from them. The routes are added first, so that the router is complete before a request can
// arrive.
DevServer::DevServer(DevServerOptions options) : impl_(std::make_unique<Impl>(options)) {
    add_control_routes(impl_->control_router, *this);
    impl_->network = std::make_unique<NetworkServer>(
        *impl_, NetworkOptions{options.port, options.tls, options.ping_interval,
                               options.message_size_limit});
}

DevServer::~DevServer() {
    // Stopping comes first, so that the network no longer calls into the service while its
    // connections are being dropped.
    impl_->network->stop();
    // The sockets belong to the network's io_context: release the service's hold on them
    // before that goes.
    impl_->service.drop_connections();
    impl_->network.reset();
}

std::uint16_t DevServer::port() const {
    return impl_->network->port();
}

std::string DevServer::rest_base() const {
    return (impl_->options.tls ? "https://127.0.0.1:" : "http://127.0.0.1:") +
           std::to_string(port());
}

// The path has to match the single "ws" segment that admit accepts.
std::string DevServer::websocket_url() const {
    return (impl_->options.tls ? "wss://127.0.0.1:" : "ws://127.0.0.1:") + std::to_string(port()) +
           "/ws";
}

// Returns a copy made under the lock, so the caller can read it while requests keep arriving.
std::vector<JournalEntry> DevServer::journal() const {
    std::lock_guard lock(impl_->control_mutex);
    return std::vector<JournalEntry>(impl_->journal.begin(), impl_->journal.end());
}

void DevServer::clear_journal() {
    std::lock_guard lock(impl_->control_mutex);
    impl_->journal.clear();
    // The count must go back with the entries; otherwise record would drop new entries on account
    // of bytes no longer held.
    impl_->journal_body_bytes = 0;
}

void DevServer::script_next(const std::string& method, const std::string& path,
                            ScriptedAnswer answer) {
    std::lock_guard lock(impl_->control_mutex);
    impl_->scripts[{method, path}].push_back(std::move(answer));
}

// There is one slot, not a queue: a second call before the next handshake replaces the first
// status.
void DevServer::refuse_next_websocket(unsigned status) {
    std::lock_guard lock(impl_->control_mutex);
    impl_->refuse_next_websocket = status;
}

std::vector<ConnectionInfo> DevServer::connections() const {
    return impl_->service.connection_infos();
}

void DevServer::close_websockets(const std::optional<std::string>& user_pk) {
    impl_->for_connections(user_pk, [](Connection& connection) { connection.close(); });
}

void DevServer::push_text(const std::string& user_pk, const std::string& text) {
    impl_->for_connections(user_pk, [&](Connection& connection) { connection.send_text(text); });
}

void DevServer::push_binary(const std::string& user_pk, const std::string& bytes) {
    impl_->for_connections(user_pk, [&](Connection& connection) { connection.send_binary(bytes); });
}

void DevServer::push_ping(const std::string& user_pk, const std::string& data) {
    impl_->for_connections(user_pk, [&](Connection& connection) { connection.send_ping(data); });
}

std::int64_t DevServer::now() const {
    return impl_->clock.now();
}

// The clock moves first, since the delivery compares against the new time. While the clock is
// frozen, this call is what makes waiting messages fall due.
void DevServer::advance_clock(std::chrono::seconds by) {
    impl_->clock.advance(by);
    impl_->service.deliver_due_messages();
}

std::string DevServer::reply_to_support(const SupportReplySpec& reply) {
    return impl_->service.reply_to_support(reply);
}

void DevServer::publish_update(UpdateRelease release) {
    // Built before release is moved away, as it needs the file name. The "updates" segment is the
    // one answer uses to pick the update files.
    std::string url = rest_base() + "/updates/files/" + release.file_name;
    impl_->updates.publish(std::move(release), std::move(url));
}

// The wait chooses the path. At time 1000, a send_at of 990 gives -10 and is delivered before the
// call returns; 1030 sets a timer for 30 seconds if the clock runs. With a frozen clock no timer
// is set, since real seconds would not bring the message any closer, and advance_clock delivers
// it.
std::string DevServer::schedule_message(const ScheduledMessageSpec& message) {
    std::string id = impl_->service.schedule_message(message);
    const std::int64_t wait = message.send_at - impl_->clock.now();
    if (wait <= 0) {
        impl_->service.deliver_due_messages();
    } else if (!impl_->clock.frozen()) {
        // The timer is tied to no message: it asks the service for whatever is due by then. It
        // holds a plain pointer to Impl, which relies on the destructor stopping the network
        // before Impl goes.
        impl_->network->run_after(std::chrono::seconds(wait),
                                  [impl = impl_.get()] { impl->service.deliver_due_messages(); });
    }
    return id;
}

}  // namespace lumora::devserver
