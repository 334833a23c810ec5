// The support desk: each user's tickets with the staff's replies.
#include <stdexcept>

#include "json_io.hpp"
#include "routes.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

// Shapes a ticket for its owner's eyes: user_pk is left out, because my_tickets has already picked
// the tickets by it. A ticket without replies gets an empty array, not null, since the list starts
// as json::array().
json ticket_json(const SupportTicket& ticket) {
    json replies = json::array();
    for (const SupportReply& reply : ticket.replies) {
        replies.push_back(json{{"id", reply.id},
                               {"message", reply.message},
                               {"created_at", utc_text(reply.created_at)}});
    }
    return json{{"id", ticket.id},
                {"message", ticket.message},
                {"status", ticket.status},
                {"created_at", utc_text(ticket.created_at)},
                {"replies", replies}};
}

HttpResponse my_tickets(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    json list = json::array();
    // Walking the whole desk keeps its oldest-first order in the answer. A user without tickets
    // gets an empty "data" array, not an error.
    for (const SupportTicket& ticket : state.support_desk.tickets) {
        if (ticket.user_pk == account.public_key)
            list.push_back(ticket_json(ticket));
    }
    return json_response(json{{"data", list}});
}

HttpResponse open_ticket(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    SupportTicket ticket;
    ticket.message = required_string(object_body(request), "message");
    if (ticket.message.empty())
        throw ApiError(400, "a message is needed");
    // The id is drawn only after the message has passed its checks, so a refused request uses up
    // none and stores nothing.
    ticket.id = state.next_id();
    ticket.user_pk = account.public_key;
    ticket.created_at = state.clock.now();
    state.support_desk.tickets.push_back(std::move(ticket));
    return ok_response();
}

}  // namespace

void add_support_routes(Router& router, ServiceState& state) {
    router.add("GET", "/api/v1/support/my", on_state(state, my_tickets));
    router.add("POST", "/api/v1/support", on_state(state, open_ticket));
}

std::string reply_to_support(ServiceState& state, const SupportReplySpec& reply) {
    SupportTicket* latest = nullptr;
    for (SupportTicket& ticket : state.support_desk.tickets) {
        // There is no break on purpose: tickets are stored oldest first, so the last match is the
        // user's newest. With tickets of users A, B, A, a reply to A lands on the third.
        if (ticket.user_pk == reply.user_pk)
            latest = &ticket;
    }
    // Thrown before next_id and before anything is changed, so a failed reply leaves the desk as
    // it was.
    if (latest == nullptr)
        throw std::invalid_argument("the user has no support ticket");
    SupportReply answer{state.next_id(), reply.message, state.clock.now()};
    latest->replies.push_back(answer);
    latest->status = reply.status;
    return answer.id;
}

}  // namespace lumora::devserver
