// Contact requests between users: filing, listing, accepting and rejecting.
#include <algorithm>

#include "json_io.hpp"
#include "routes.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

// The pair has a direction: a request from A to B is not one from B to A. The first match is
// enough, since file_request removes the old entry before adding a new one. The result is end()
// when nothing matches, and any change to the vector makes it stale, so use it at once.
std::vector<ContactRequest>::iterator find_request(ServiceState& state, const std::string& from,
                                                   const std::string& to) {
    return std::find_if(
        state.contact_requests.begin(), state.contact_requests.end(),
        [&](const ContactRequest& r) { return r.from_pk == from && r.to_pk == to; });
}

std::string nickname_of(ServiceState& state, const std::string& public_key) {
    const Account* account = state.find_account(public_key);
    return account ? account->nickname : "";
}

HttpResponse file_request(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& sender = state.authenticate(request);
    const json body = object_body(request);
    const std::string contact_pk = required_string(body, "contact_pk");
    const auto message = optional_string(body, "message");
    require_public_key(contact_pk, "contact_pk");
    if (contact_pk == sender.public_key)
        throw ApiError(400, "cannot add yourself as a contact");
    // Asking again replaces the pending request and notifies the addressee once more; so
    // does asking a contact, who may have deleted the sender on their side.
    json frame{{"from_pk", sender.public_key},
               {"avatar_url", sender.avatar_url},
               {"message", message ? json(*message) : json(nullptr)}};
    // Without a nickname the member is left out, so the receiver shows its own placeholder.
    if (!sender.nickname.empty())
        frame["nickname"] = sender.nickname;
    // Checked before the earlier request is erased, so one refused for its size leaves the pending
    // request as it was.
    state.require_frame_fits("contact_request", frame);
    const auto existing = find_request(state, sender.public_key, contact_pk);
    if (existing != state.contact_requests.end())
        state.contact_requests.erase(existing);
    // A renewed request goes to the back of the list, and list_requests shows it there: asking
    // again gives up the earlier place.
    state.contact_requests.push_back(ContactRequest{sender.public_key, contact_pk, message});
    state.relay.deliver(contact_pk, "contact_request", frame);
    return ok_response();
}

// Lists what was sent to the caller, not what the caller has sent. Nickname and avatar are looked
// up now and not kept with the request, so a profile changed since then shows its present state.
HttpResponse list_requests(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    json rows = json::array();
    for (const ContactRequest& pending : state.contact_requests) {
        if (pending.to_pk != account.public_key)
            continue;
        const Account* from = state.find_account(pending.from_pk);
        // Unlike the contact_request frame, the nickname is present here even when empty; a sender
        // without an account record gives empty strings too.
        rows.push_back(json{{"from_pk", pending.from_pk},
                            {"nickname", from ? from->nickname : ""},
                            {"avatar_url", from ? from->avatar_url : ""},
                            {"message", pending.message ? json(*pending.message) : json(nullptr)}});
    }
    return json_response(rows);
}

// The path holds the requester's key and the caller must be the addressee, so nobody can accept a
// request they filed themselves. A second accept finds nothing pending and gets 404.
HttpResponse accept_request(ServiceState& state, const HttpRequest& request,
                            const PathParams& params) {
    const Account& account = state.authenticate(request);
    const std::string& from_pk = params[0];
    const auto pending = find_request(state, from_pk, account.public_key);
    if (pending == state.contact_requests.end()) {
        throw ApiError(404, "no pending request from this key");
    }
    state.contact_requests.erase(pending);
    // A contact is kept as two directed pairs, one for each side, so that one side can be looked
    // up or dropped without the other.
    state.contacts.insert({from_pk, account.public_key});
    state.contacts.insert({account.public_key, from_pk});
    state.relay.deliver(from_pk, "contact_accept",
                        json{{"from_pk", account.public_key},
                             {"nickname", nickname_of(state, account.public_key)}});
    // Each now watches the other: tell both who is online.
    state.announce_presence_to(from_pk, account.public_key);
    state.announce_presence_to(account.public_key, from_pk);
    return ok_response();
}

// The requester is sent no frame, and no record of the refusal is kept here, so they may ask
// again.
HttpResponse reject_request(ServiceState& state, const HttpRequest& request,
                            const PathParams& params) {
    const Account& account = state.authenticate(request);
    const auto pending = find_request(state, params[0], account.public_key);
    if (pending == state.contact_requests.end()) {
        throw ApiError(404, "no pending request from this key");
    }
    state.contact_requests.erase(pending);
    return ok_response();
}

}  // namespace

// In the accept and reject paths {} stands for the requester's key; the addressee comes from the
// caller's authentication.
void add_contact_routes(Router& router, ServiceState& state) {
    router.add("POST", "/api/v1/contacts", on_state(state, file_request));
    router.add("GET", "/api/v1/contacts/requests", on_state(state, list_requests));
    router.add("PUT", "/api/v1/contacts/requests/{}/accept", on_state(state, accept_request));
    router.add("PUT", "/api/v1/contacts/requests/{}/reject", on_state(state, reject_request));
}

}  // namespace lumora::devserver
