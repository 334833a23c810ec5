// What a chat keeps beside its messages: the pin, polls with votes, scheduled messages.
#include <algorithm>
#include <set>

#include "json_io.hpp"
#include "routes.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

// The pin is one optional id on the chat, so pinning a second message replaces the first. The id
// must belong to a message in this chat's own list; an id from another chat gets the same 404 as
// an unknown one, and the old pin stays.
HttpResponse pin_message(ServiceState& state, const HttpRequest& request,
                         const PathParams& params) {
    const Account& account = state.authenticate(request);
    const std::string message_id = required_string(object_body(request), "message_id");
    Chat& chat = state.member_chat(params[0], account.public_key);
    const bool known = std::any_of(chat.messages.begin(), chat.messages.end(),
                                   [&](const ChatMessage& m) { return m.id == message_id; });
    if (!known)
        throw ApiError(404, "message not found in this chat");
    chat.pinned_message_id = message_id;
    state.deliver_to_members(
        chat, "pin_update",
        json{{"chat_id", chat.id}, {"message_id", message_id}, {"pinned_by", account.public_key}});
    return ok_response();
}

// Succeeds whether or not something was pinned: resetting an empty optional changes nothing, so a
// repeated DELETE gets the same answer and sends the frame again. The event name is the one
// pinning uses; a null message_id is what marks the removal.
HttpResponse unpin_message(ServiceState& state, const HttpRequest& request,
                           const PathParams& params) {
    const Account& account = state.authenticate(request);
    Chat& chat = state.member_chat(params[0], account.public_key);
    chat.pinned_message_id.reset();
    state.deliver_to_members(
        chat, "pin_update",
        json{{"chat_id", chat.id}, {"message_id", nullptr}, {"pinned_by", account.public_key}});
    return ok_response();
}

// A poll as one member sees it: `my_votes` are that member's choices.
json poll_json(const Poll& poll, const std::string& viewer) {
    // Counts are worked out afresh from poll.votes, which maps a voter to the option indices they
    // chose. With two options, A choosing 0 and 1 and B choosing 1, the counts are 1 and 2 and
    // total_votes is 3: it adds up choices, not people.
    json options = json::array();
    std::int64_t total = 0;
    for (std::size_t index = 0; index < poll.options.size(); ++index) {
        json voters = json::array();
        for (const auto& [voter, chosen] : poll.votes) {
            if (std::find(chosen.begin(), chosen.end(), static_cast<std::int64_t>(index)) !=
                chosen.end()) {
                voters.push_back(voter);
            }
        }
        total += static_cast<std::int64_t>(voters.size());
        json option{{"text", poll.options[index]}, {"vote_count", voters.size()}};
        // An anonymous poll leaves the voters member out instead of sending it empty. The counts
        // stay, and the viewer still gets their own choices through my_votes.
        if (!poll.is_anonymous)
            option["voters"] = voters;
        options.push_back(option);
    }
    // A member who has not voted, or took the vote back, has no entry here and gets an empty
    // array.
    const auto mine = poll.votes.find(viewer);
    return json{{"id", poll.id},
                {"chat_id", poll.chat_id},
                {"created_by", poll.created_by},
                {"question", poll.question},
                {"options", options},
                {"total_votes", total},
                {"my_votes", mine == poll.votes.end() ? json::array() : json(mine->second)},
                {"is_multiple", poll.is_multiple},
                {"is_anonymous", poll.is_anonymous},
                {"is_closed", false}};
}

// Every member hears of the poll with its own choices in it.
void announce_poll(ServiceState& state, const Chat& chat, const Poll& poll) {
    // The frame is built anew for each member because my_votes differs. One shared frame would
    // show everybody the choices of a single member, even in an anonymous poll.
    for (const std::string& member : chat.members) {
        state.relay.deliver(member, "poll_update",
                            json{{"chat_id", chat.id}, {"poll", poll_json(poll, member)}});
    }
}

// The body is checked in full before the chat is looked up, and the poll enters state.polls after
// the last check, so a refused request leaves nothing behind.
HttpResponse create_poll(ServiceState& state, const HttpRequest& request,
                         const PathParams& params) {
    const Account& account = state.authenticate(request);
    const json body = object_body(request);
    Poll poll;
    poll.question = required_string(body, "question");
    for (const json& option : required_array(body, "options")) {
        if (!option.is_string())
            throw ApiError(400, "options must be strings");
        poll.options.push_back(option.get<std::string>());
    }
    poll.is_multiple = required_bool(body, "is_multiple");
    poll.is_anonymous = required_bool(body, "is_anonymous");
    if (poll.question.empty())
        throw ApiError(400, "a poll needs a question");
    if (poll.options.size() < 2)
        throw ApiError(400, "a poll needs at least two options");
    const Chat& chat = state.member_chat(params[0], account.public_key);
    poll.id = state.next_id();
    poll.chat_id = chat.id;
    poll.created_by = account.public_key;
    // Taken while the local poll is still whole, since it is moved into the map below. It is the
    // creator's view of a poll without votes and serves both the size check and the answer.
    const json value = poll_json(poll, account.public_key);
    // Must come before the poll is stored: a poll refused here for its size is then neither kept
    // nor announced.
    state.require_frame_fits("poll_update", json{{"chat_id", chat.id}, {"poll", value}});
    // The key is copied into the new map entry before the poll itself is moved there, so passing
    // poll.id beside std::move(poll) is sound. From here on the code must use kept, as the local
    // poll has been emptied.
    const Poll& kept = state.polls.emplace(poll.id, std::move(poll)).first->second;
    announce_poll(state, chat, kept);
    return json_response(json{{"data", value}});
}

// The path names the poll alone, so membership is checked through the chat the poll belongs to. A
// vote replaces the member's earlier one as a whole: after [0], sending [1] leaves just 1, also in
// a multiple-choice poll.
HttpResponse vote_poll(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    const Account& account = state.authenticate(request);
    const json body = object_body(request);
    const json& indices = required_array(body, "option_indices");
    const auto it = state.polls.find(params[0]);
    if (it == state.polls.end())
        throw ApiError(404, "poll not found");
    Poll& poll = it->second;
    const Chat& chat = state.member_chat(poll.chat_id, account.public_key);

    // The set sorts the indices and drops repeats: [2, 0, 2] becomes 0, 2. A single-choice poll
    // therefore accepts [1, 1] as one choice, but refuses [0, 1].
    std::set<std::int64_t> chosen;
    for (const json& index : indices) {
        if (!index.is_number_integer())
            throw ApiError(400, "option indices must be integers");
        const std::int64_t value = index.get<std::int64_t>();
        // With three options, 0 to 2 pass and 3 is refused. One bad index rejects the whole vote
        // before the stored choices are touched.
        if (value < 0 || value >= static_cast<std::int64_t>(poll.options.size())) {
            throw ApiError(400, "option index out of range");
        }
        chosen.insert(value);
    }
    if (!poll.is_multiple && chosen.size() > 1) {
        throw ApiError(400, "this poll takes a single choice");
    }
    // An empty choice takes the vote back.
    if (chosen.empty()) {
        // Erasing a key that is not there does nothing, so taking back a vote never cast also
        // succeeds.
        poll.votes.erase(account.public_key);
    } else {
        poll.votes[account.public_key] = std::vector<std::int64_t>(chosen.begin(), chosen.end());
    }
    announce_poll(state, chat, poll);
    return json_response(json{{"data", poll_json(poll, account.public_key)}});
}

json scheduled_json(const ScheduledMessage& message) {
    return json{{"id", message.id},
                {"chat_id", message.chat_id},
                {"sender_pk", message.sender_pk},
                {"content", message.content},
                {"type", message.type},
                {"send_at", message.send_at}};
}

// The rows cover the whole chat, whoever the sender is; sender_pk tells them apart.
HttpResponse list_scheduled(ServiceState& state, const HttpRequest& request,
                            const PathParams& params) {
    const Account& account = state.authenticate(request);
    const Chat& chat = state.member_chat(params[0], account.public_key);
    // Pointers into state.scheduled save copying the messages while sorting. They hold because
    // nothing here inserts or erases before the rows are built.
    std::vector<const ScheduledMessage*> pending;
    for (const auto& [id, message] : state.scheduled) {
        if (message.chat_id == chat.id)
            pending.push_back(&message);
    }
    // Soonest first. Messages due at the same second come in no fixed order, as std::sort does not
    // keep equal elements in place.
    std::sort(pending.begin(), pending.end(),
              [](const auto* a, const auto* b) { return a->send_at < b->send_at; });
    json rows = json::array();
    for (const ScheduledMessage* message : pending)
        rows.push_back(scheduled_json(*message));
    return json_response(json{{"data", rows}});
}

HttpResponse delete_scheduled(ServiceState& state, const HttpRequest& request,
                              const PathParams& params) {
    const Account& account = state.authenticate(request);
    const Chat& chat = state.member_chat(params[0], account.public_key);
    const auto it = state.scheduled.find(params[1]);
    // A message of another chat is answered like an unknown id, so the caller learns nothing about
    // chats other than the one in the path.
    if (it == state.scheduled.end() || it->second.chat_id != chat.id) {
        throw ApiError(404, "scheduled message not found");
    }
    if (it->second.sender_pk != account.public_key) {
        throw ApiError(403, "only the sender can delete a scheduled message");
    }
    state.scheduled.erase(it);
    return ok_response();
}

}  // namespace

// The {} parts reach the handlers as params in path order: for the last route params[0] is the
// chat and params[1] the message, while for voting params[0] is the poll.
void add_chat_extra_routes(Router& router, ServiceState& state) {
    router.add("POST", "/api/v1/chats/{}/pin", on_state(state, pin_message));
    router.add("DELETE", "/api/v1/chats/{}/pin", on_state(state, unpin_message));
    router.add("POST", "/api/v1/chats/{}/polls", on_state(state, create_poll));
    router.add("POST", "/api/v1/polls/{}/vote", on_state(state, vote_poll));
    router.add("GET", "/api/v1/chats/{}/scheduled", on_state(state, list_scheduled));
    router.add("DELETE", "/api/v1/chats/{}/scheduled/{}", on_state(state, delete_scheduled));
}

}  // namespace lumora::devserver
