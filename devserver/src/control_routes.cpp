/*
 * Lets a test steer a running DevServer over HTTP. The handlers read a JSON body, fill in defaults
 * for what was left out, call the server's public methods and wrap the result as JSON; the state
 * they touch lives in the server, not here. A body that cannot be used ends in an ApiError, and
 * two handlers also turn the server's std::invalid_argument into one. The handlers hold the server
 * by reference, so it must outlive the router they are added to.
 */
#include "control_routes.hpp"

#include <stdexcept>

#include "common/base64.hpp"
#include "json_io.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

// A missing member and an explicit null both give the fallback. A value of another type is refused
// and not converted: 5 passes, while "5" and 5.0 get a 400.
std::int64_t optional_integer(const json& body, const char* name, std::int64_t fallback) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null())
        return fallback;
    if (!it->is_number_integer())
        throw ApiError(400, std::string("field must be an integer: ") + name);
    return it->get<std::int64_t>();
}

// Missing and null count as false. The order of the tests matters: required_bool is reached just
// for a member that is there and not null, and the type check is left to it.
bool optional_bool(const json& body, const char* name) {
    const auto it = body.find(name);
    return it != body.end() && !it->is_null() && required_bool(body, name);
}

// Headers go out as an array of [name, value] pairs, since a JSON object could hold just one value
// for a repeated name.
json journal_json(const std::vector<JournalEntry>& entries) {
    json rows = json::array();
    for (const JournalEntry& entry : entries) {
        json headers = json::array();
        for (const auto& [name, value] : entry.headers)
            headers.push_back(json::array({name, value}));
        rows.push_back(json{{"method", entry.method},
                            {"target", entry.target},
                            {"headers", headers},
                            {"body", entry.body}});
    }
    return rows;
}

}  // namespace

void add_control_routes(Router& router, DevServer& server) {
    router.add("GET", "/_control/journal", [&server](const HttpRequest&, const PathParams&) {
        return json_response(journal_json(server.journal()));
    });
    router.add("DELETE", "/_control/journal", [&server](const HttpRequest&, const PathParams&) {
        server.clear_journal();
        return ok_response();
    });
    // One call queues one answer for a method and path; calling again for the same pair adds
    // another behind it. A body with nothing but those two members yields status 200, an empty
    // body, application/json and no delay.
    router.add("POST", "/_control/script",
               [&server](const HttpRequest& request, const PathParams&) {
                   const json body = object_body(request);
                   ScriptedAnswer answer;
                   answer.status = static_cast<unsigned>(optional_integer(body, "status", 200));
                   answer.body = optional_string(body, "body").value_or("");
                   answer.content_type =
                       optional_string(body, "content_type").value_or("application/json");
                   answer.delay = std::chrono::milliseconds(optional_integer(body, "delay_ms", 0));
                   answer.stall = optional_bool(body, "stall");
                   answer.close_mid_answer = optional_bool(body, "close_mid_answer");
                   // The two required members are read before script_next runs, so a request
                   // lacking one queues nothing.
                   server.script_next(required_string(body, "method"),
                                      required_string(body, "path"), std::move(answer));
                   return ok_response();
               });
    // The file travels as base64; the publisher signs it.
    router.add("POST", "/_control/updates",
               [&server](const HttpRequest& request, const PathParams&) {
                   const json body = object_body(request);
                   auto file = base64_decode(required_string(body, "file_base64"));
                   // Text that does not decode gives an empty optional, answered with a 400 before
                   // anything is published.
                   if (!file)
                       throw ApiError(400, "field is not base64: file_base64");
                   // The signature is taken as sent and not worked out here, so it must already
                   // match the decoded file. The file name is fixed, and since publish_update
                   // builds the download address from it, successive updates share one address.
                   server.publish_update(UpdateRelease{
                       .version = required_string(body, "version"),
                       .notes = optional_string(body, "notes").value_or(""),
                       .pub_date = optional_string(body, "pub_date").value_or(""),
                       .platform = optional_string(body, "platform").value_or("linux-x86_64"),
                       .file_name = "Lumora.AppImage",
                       .file = std::string(file->begin(), file->end()),
                       .signature = required_string(body, "signature")});
                   return ok_response();
               });
    router.add("POST", "/_control/websocket/refuse",
               [&server](const HttpRequest& request, const PathParams&) {
                   // Applies to the next handshake and is then used up; without a status that
                   // handshake gets a 503.
                   const json body = object_body(request);
                   server.refuse_next_websocket(
                       static_cast<unsigned>(optional_integer(body, "status", 503)));
                   return ok_response();
               });
    router.add("POST", "/_control/websocket/close",
               [&server](const HttpRequest& request, const PathParams&) {
                   // Without user_pk the optional stays empty, which closes the sockets of all
                   // users.
                   server.close_websockets(optional_string(object_body(request), "user_pk"));
                   return ok_response();
               });
    router.add("GET", "/_control/connections", [&server](const HttpRequest&, const PathParams&) {
        json rows = json::array();
        for (const ConnectionInfo& info : server.connections()) {
            rows.push_back(json{{"id", info.id},
                                {"user_pk", info.user_pk},
                                {"token", info.token},
                                {"unconfirmed_frames", info.unconfirmed_frames}});
        }
        return json_response(rows);
    });
    // Sends a raw frame past the service, to each live socket of the user. A user with none gets
    // nothing and the answer is still ok. An unknown kind is refused before anything is sent; data
    // left out means an empty frame.
    router.add("POST", "/_control/push", [&server](const HttpRequest& request, const PathParams&) {
        const json body = object_body(request);
        const std::string user_pk = required_string(body, "user_pk");
        const std::string kind = required_string(body, "kind");
        const std::string data = optional_string(body, "data").value_or("");
        if (kind == "text") {
            server.push_text(user_pk, data);
        } else if (kind == "binary") {
            server.push_binary(user_pk, data);
        } else if (kind == "ping") {
            server.push_ping(user_pk, data);
        } else {
            throw ApiError(400, "kind must be text, binary or ping");
        }
        return ok_response();
    });
    router.add("GET", "/_control/clock", [&server](const HttpRequest&, const PathParams&) {
        return json_response(json{{"now", server.now()}});
    });
    // The time in the answer is read after the step, so a test can go on from it. Messages that
    // fall due are delivered within this call. Zero seconds, the default, moves nothing but still
    // runs that delivery.
    router.add("POST", "/_control/clock/advance",
               [&server](const HttpRequest& request, const PathParams&) {
                   const json body = object_body(request);
                   server.advance_clock(std::chrono::seconds(optional_integer(body, "seconds", 0)));
                   return json_response(json{{"now", server.now()}});
               });
    router.add("POST", "/_control/support/reply",
               [&server](const HttpRequest& request, const PathParams&) {
                   const json body = object_body(request);
                   // The values go in by position, so their order must follow the fields of
                   // SupportReplySpec. Braces are evaluated left to right: when both required
                   // members are missing, user_pk is the one reported.
                   SupportReplySpec reply{required_string(body, "user_pk"),
                                          required_string(body, "message"),
                                          optional_string(body, "status").value_or("in_progress")};
                   try {
                       return json_response(json{{"id", server.reply_to_support(reply)}});
                   } catch (const std::invalid_argument& error) {
                       // The server's refusal of a reply becomes a 404 with its own text; without
                       // the catch it would leave the handler as something other than an ApiError.
                       throw ApiError(404, error.what());
                   }
               });
    router.add(
        "POST", "/_control/scheduled", [&server](const HttpRequest& request, const PathParams&) {
            const json body = object_body(request);
            // send_at falls back to the server's present time, so a message without one is due at
            // once: at 1000 the wait comes to 0, and DevServer::schedule_message delivers it
            // before returning.
            ScheduledMessageSpec message{
                required_string(body, "chat_id"), required_string(body, "sender_pk"),
                required_string(body, "content"), optional_string(body, "type").value_or("text"),
                optional_integer(body, "send_at", server.now())};
            try {
                return json_response(json{{"id", server.schedule_message(message)}});
            } catch (const std::invalid_argument& error) {
                // Here the same exception type is a 400, not the 404 a support reply gets.
                throw ApiError(400, error.what());
            }
        });
}

}  // namespace lumora::devserver
