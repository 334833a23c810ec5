// Direct and group chats and their messages.
#include <algorithm>

#include "json_io.hpp"
#include "routes.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

// A direct chat is stored with an empty name, so the member is sent for groups alone and a client
// has to name a direct chat by its members.
json chat_json(const Chat& chat) {
    json value{{"id", chat.id}, {"type", chat.kind}, {"members", chat.members}};
    if (chat.kind == "group")
        value["name"] = chat.name;
    return value;
}

// Finds or creates: whichever of the two users asks, and however often, the answer is the same
// chat.
HttpResponse open_direct_chat(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    const std::string peer_pk = required_string(object_body(request), "peer_pk");
    require_public_key(peer_pk, "peer_pk");
    if (peer_pk == account.public_key)
        throw ApiError(400, "a direct chat needs another user");
    // Ordering the two keys makes the lookup independent of who opens the chat: "b" asking for "a"
    // and "a" asking for "b" both give ("a", "b"). std::minmax returns references to its
    // arguments, hence the copy into key.
    const auto pair = std::minmax(account.public_key, peer_pk);
    const std::pair<std::string, std::string> key{pair.first, pair.second};
    auto it = state.direct_chats.find(key);
    if (it == state.direct_chats.end()) {
        const std::string id = state.next_id();
        // The chat goes in before its index entry, so an id found in direct_chats has a chat
        // behind it; the at() below relies on that.
        state.chats[id] =
            Chat{id, "direct", "", {account.public_key, peer_pk}, {}, std::nullopt, {}};
        it = state.direct_chats.emplace(key, id).first;
    }
    return json_response(chat_json(state.chats.at(it->second)));
}

HttpResponse create_group_chat(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    const json body = object_body(request);
    const std::string name = required_string(body, "name");
    if (name.empty())
        throw ApiError(400, "group name must not be empty");
    // The creator is put in first, so a group has at least one member even when the list sent is
    // empty. The search below drops repeats and keeps the order: A sending [B, A, B] gets [A, B].
    std::vector<std::string> members{account.public_key};
    for (const json& member : required_array(body, "members")) {
        if (!member.is_string())
            throw ApiError(400, "members must be public keys");
        const std::string key = member.get<std::string>();
        require_public_key(key, "members");
        if (std::find(members.begin(), members.end(), key) == members.end()) {
            members.push_back(key);
        }
    }
    const std::string id = state.next_id();
    state.chats[id] = Chat{id, "group", name, std::move(members), {}, std::nullopt, {}};
    // Read back from the stored chat, because the local member list was moved into it.
    return json_response(chat_json(state.chats.at(id)));
}

// The answer to a retry comes from the stored message: its id and created_at are the first post's,
// and content that differs in the retry is not applied. The lookup takes the sender's key along
// with client_id.
HttpResponse post_chat_message(ServiceState& state, const HttpRequest& request,
                               const PathParams& params) {
    const Account& account = state.authenticate(request);
    const json body = object_body(request);
    std::string content = required_string(body, "content");
    std::string type = optional_string(body, "type").value_or("text");
    const std::string client_id = optional_string(body, "client_id").value_or("");
    Chat& chat = state.member_chat(params[0], account.public_key);
    // A retry of a post whose answer was lost gets that post's answer: stored and relayed once.
    if (const ChatMessage* kept = chat.named_post(account.public_key, client_id))
        return json_response(
            json{{"id", kept->id}, {"chat_id", chat.id}, {"created_at", kept->created_at}});
    // Reached when no earlier post matched. The answer has the same members as the one for a
    // retry, so the client needs no special case.
    const ChatMessage& message = state.post_message(chat, account.public_key, std::move(content),
                                                    std::move(type), client_id);
    return json_response(
        json{{"id", message.id}, {"chat_id", chat.id}, {"created_at", message.created_at}});
}

}  // namespace

void add_chat_routes(Router& router, ServiceState& state) {
    router.add("POST", "/api/v1/chats/direct", on_state(state, open_direct_chat));
    router.add("POST", "/api/v1/chats/group", on_state(state, create_group_chat));
    router.add("POST", "/api/v1/chats/{}/messages", on_state(state, post_chat_message));
}

}  // namespace lumora::devserver
