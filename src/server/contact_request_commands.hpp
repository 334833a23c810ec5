#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

namespace lumora {

class App;
class CommandHandlers;
class ServerClient;

// The contact requests held by the service: filing one, answering one, listing them.
void register_contact_request_commands(CommandHandlers& handlers);

enum class ContactAnswer { accept, reject };

// Answers the service's request from `from_pk`; throws lumora::Error with the
// "Accept contact ..." or "Reject contact ..." text of the failing step.
boost::asio::awaitable<void> answer_contact_request(ServerClient& client, std::string from_pk,
                                                    ContactAnswer answer);

// The same answer in a task of its own, for an answer the user already gave
// locally: nothing waits for it, and a failure is only logged.
void start_contact_answer_task(App& app, std::shared_ptr<ServerClient> client, std::string from_pk,
                               ContactAnswer answer);

}  // namespace lumora
