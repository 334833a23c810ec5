/*
 * Describes four commands as rows of one constant table and hands that table to
 * register_rest_commands; no request is built by hand here. Setup and status relay the answer,
 * while enabling and disabling also name a `code` member for the body.
 */
#include "server/two_factor_commands.hpp"

#include "server/rest_command.hpp"

namespace lumora {
namespace {

constexpr std::string_view not_connected = "Not connected";

// Enabling and disabling prove a code; a refused code must read as a failure.
constexpr RestTexts proving_texts{.refusal_form = RefusalForm::error_member};
// Both rows that prove a code name this one array, so a change here applies to enabling and
// disabling alike.
constexpr RestMember code[] = {{.name = "code", .key = "code"}};

// Setup and status leave `.texts` at its default, so the refusal form in proving_texts applies to
// the two rows with a code alone.
constexpr RestCommand two_factor_commands[] = {
    {.name = "server_totp_setup",
     .method = "POST",
     .path = "/api/v1/me/2fa/setup",
     .not_connected = not_connected,
     .answer = rest_answer::relay},
    {.name = "server_totp_status",
     .method = "GET",
     .path = "/api/v1/me/2fa/status",
     .not_connected = not_connected,
     .answer = rest_answer::relay},
    {.name = "server_totp_enable",
     .method = "POST",
     .path = "/api/v1/me/2fa/enable",
     .body = RestBody::members,
     .members = code,
     .not_connected = not_connected,
     .texts = proving_texts,
     .answer = rest_answer::relay_or_null},
    {.name = "server_totp_disable",
     .method = "DELETE",
     .path = "/api/v1/me/2fa",
     .body = RestBody::members,
     .members = code,
     .not_connected = not_connected,
     .texts = proving_texts,
     .answer = rest_answer::relay_or_null},
};

}  // namespace

void register_two_factor_commands(CommandHandlers& handlers) {
    register_rest_commands(handlers, two_factor_commands);
}

}  // namespace lumora
