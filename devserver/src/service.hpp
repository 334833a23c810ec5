#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connection.hpp"
#include "devserver/control_types.hpp"
#include "router.hpp"
#include "service_state.hpp"

namespace lumora::devserver {

// The service's behaviour behind one lock: the REST routes and what happens on the sockets.
// The network code calls it from its thread; the control surface from any thread.
class Service {
  public:
    // Relayed frames wait for the receiver's confirmation only when sockets are pinged; none
    // larger than the frame limit is sent.
    Service(ServiceClock& clock, bool acknowledged_relay, std::size_t frame_limit);

    HttpResponse handle(const HttpRequest& request);

    // The user a bearer token belongs to, when it is a live session.
    std::optional<std::string> user_of_token(const std::string& token);
    // Registers the socket, tells the user's peers that the user is online and hands over
    // the frames kept while the user was away.
    void connection_opened(const std::shared_ptr<Connection>& connection);
    void connection_text(const Connection& connection, std::string_view text);
    void connection_closed(const Connection& connection);
    // Writes a keep-alive ping to the socket that marks the frames written before it.
    void ping_due(Connection& connection);
    // The socket answered a ping.
    void pong_received(const Connection& connection, std::string_view data);

    std::vector<std::shared_ptr<Connection>> connections();
    std::vector<ConnectionInfo> connection_infos();
    // Forgets every socket without touching it (the network is gone).
    void drop_connections();

    std::string schedule_message(const ScheduledMessageSpec& message);
    std::string reply_to_support(const SupportReplySpec& reply);
    void deliver_due_messages();

  private:
    std::mutex mutex_;
    ServiceState state_;
    Router router_;
};

}  // namespace lumora::devserver
