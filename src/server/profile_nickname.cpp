/*
 * After a login, brings the nickname in the local settings and the one in the service's profile
 * into step. Two settings decide the path: the local nickname, and the one last settled for this
 * account. Only when nothing was settled is the service asked first; otherwise a changed name is
 * sent at once. Finding a name there and sending ours both end in remember_service_nickname, so a
 * later login with an unchanged name makes no request. Storage and request errors end as an absent
 * value or a logged warning.
 */
#include "server/profile_nickname.hpp"

#include <optional>

#include "app/app.hpp"
#include "common/json_member.hpp"
#include "common/log.hpp"
#include "server/account_session_commands.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

// One per account: another account signed in on this device settled nothing.
std::string settled_setting(const std::string& account_pk) {
    return "service_nickname." + account_pk;
}

constexpr RestTexts own_user_texts{.transport = "Own profile look-up failed",
                                   .refusal_form = RefusalForm::status,
                                   .refusal = "Own profile look-up error"};

// A failed read looks like a setting that was never written: no local nickname to send, or nothing
// settled yet, which leads to the look-up before anything is overwritten.
std::optional<std::string> read_setting(App& app, const std::string& key) {
    try {
        return app.app_state().storage.lock()->get_setting(key);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether the service holds a nickname for the account; a 404 (an account it
// does not know yet) counts as none.
boost::asio::awaitable<bool> service_has_nickname(ServerClient& client,
                                                  const std::string& account_pk) {
    RestCall call{"GET", client.url("/api/v1/users/{user}", {{"user", account_pk}}), std::nullopt};
    const HttpResponse response = co_await send_call(client, std::move(call), own_user_texts);
    // Must come before require_success, which would throw for a 404 under the status refusal form.
    // This is also why send_call is used here and not call_service.
    if (response.status == 404)
        co_return false;
    require_success(response, own_user_texts);
    const nlohmann::json user = read_json(response, own_user_texts);
    co_return !text_member(user, "nickname", "").empty();
}

boost::asio::awaitable<void> send_nickname(App& app, ServerClient& client,
                                           const std::string& account_pk,
                                           const std::string& nickname) {
    RestCall call{"PATCH", client.url("/api/v1/users/me"), nlohmann::json{{"nickname", nickname}}};
    // The name is recorded only after the call returns. If it throws, the old settled value stays
    // and the next login tries again.
    co_await call_service(client, std::move(call), profile_update_texts);
    remember_service_nickname(app, account_pk, nickname);
}

}  // namespace

void remember_service_nickname(App& app, const std::string& account_pk,
                               const std::string& nickname) {
    try {
        app.app_state().storage.lock()->set_setting(settled_setting(account_pk), nickname);
    } catch (const std::exception& error) {
        log::server()->warn("Settled nickname not stored: {}", error.what());
    }
}

boost::asio::awaitable<void> settle_profile_nickname(std::shared_ptr<App> app,
                                                     std::shared_ptr<ServerClient> client,
                                                     std::string account_pk) {
    const std::string nickname = read_setting(*app, "nickname").value_or("");
    if (nickname.empty())
        co_return;
    const std::optional<std::string> settled = read_setting(*app, settled_setting(account_pk));
    // An empty optional never equals a string, so an account with nothing settled goes on. With
    // "Ann" settled and "Ann" local it stops here; with "Bob" local it goes on to send.
    if (settled == nickname)
        co_return;
    try {
        // The look-up runs only while nothing is settled. A settled name that differs skips it and
        // goes straight to the PATCH.
        if (!settled && co_await service_has_nickname(*client, account_pk)) {
            remember_service_nickname(*app, account_pk, nickname);
            co_return;
        }
        co_await send_nickname(*app, *client, account_pk, nickname);
    } catch (const std::exception& error) {
        log::server()->warn("Profile nickname not sent: {}", error.what());
    }
}

}  // namespace lumora
