// The signed-in account: its second factor and its sessions.
#include <sodium.h>

#include <algorithm>

#include "devserver/totp.hpp"
#include "json_io.hpp"
#include "routes.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

// 160 bits, which base32 turns into exactly 32 characters (160 / 5), so no padding would be
// needed.
constexpr std::size_t totp_secret_bytes = 20;

// Starts the set-up but leaves the second factor off: the new secret waits in pending_totp_secret
// until enable_second_factor sees a code made from it. Calling this again before that overwrites
// the pending secret, so codes from the earlier one no longer count.
HttpResponse set_up_second_factor(ServiceState& state, const HttpRequest& request,
                                  const PathParams&) {
    Account& account = state.authenticate(request);
    if (account.totp_enabled)
        throw ApiError(409, "two-factor authentication is already on");
    // The size must be set first: randombytes_buf fills the existing bytes and doesn't grow the
    // vector.
    account.pending_totp_secret.resize(totp_secret_bytes);
    randombytes_buf(account.pending_totp_secret.data(), account.pending_totp_secret.size());
    const std::string secret = base32_encode(account.pending_totp_secret);
    // The label is the public key: base58 needs no escaping inside the URI.
    const std::string uri = "otpauth://totp/Lumora:" + account.public_key + "?secret=" + secret +
                            "&issuer=Lumora&algorithm=SHA1&digits=6&period=30";
    return json_response(json{{"secret", secret}, {"otp_auth", uri}});
}

// Completes the set-up by checking a code against the pending secret, which shows that the user's
// authenticator holds it before sign-in starts to depend on it. A wrong code leaves the pending
// secret in place for another try.
HttpResponse enable_second_factor(ServiceState& state, const HttpRequest& request,
                                  const PathParams&) {
    Account& account = state.authenticate(request);
    const std::string code = required_string(object_body(request), "code");
    if (account.pending_totp_secret.empty()) {
        throw ApiError(400, "no two-factor set-up in progress");
    }
    if (!spend_totp_code(account, account.pending_totp_secret, code, state.clock.now())) {
        throw ApiError(400, "invalid code");
    }
    account.totp_secret = std::move(account.pending_totp_secret);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly; the check for a
    // set-up in progress relies on it being empty.
    account.pending_totp_secret.clear();
    account.totp_enabled = true;
    return json_response(json{{"enabled", true}});
}

// Being signed in isn't enough to turn the second factor off: a valid code from the active secret
// is needed too. The secret is dropped afterwards, so turning it on again takes a fresh set-up.
HttpResponse disable_second_factor(ServiceState& state, const HttpRequest& request,
                                   const PathParams&) {
    Account& account = state.authenticate(request);
    const std::string code = required_string(object_body(request), "code");
    if (!account.totp_enabled)
        throw ApiError(400, "two-factor authentication is not on");
    if (!spend_totp_code(account, account.totp_secret, code, state.clock.now())) {
        throw ApiError(400, "invalid code");
    }
    account.totp_secret.clear();
    account.totp_enabled = false;
    return json_response(json{{"enabled", false}});
}

HttpResponse second_factor_status(ServiceState& state, const HttpRequest& request,
                                  const PathParams&) {
    return json_response(json{{"enabled", state.authenticate(request).totp_enabled}});
}

// Collects the account's sessions from the map of all sessions, orders them by age and marks the
// one that made this request.
HttpResponse list_sessions(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    const Session& current = state.session_of(request);
    // The pointers refer to entries of state.sessions and hold only while no session is erased,
    // which is the case until the reply is built.
    std::vector<const Session*> own;
    for (const auto& [token, session] : state.sessions) {
        if (session.public_key == account.public_key)
            own.push_back(&session);
    }
    // The map is ordered by bearer token, which says nothing about age. The clock counts whole
    // seconds, so sessions opened in the same second tie on created_at and the id settles their
    // order.
    std::sort(own.begin(), own.end(), [](const Session* a, const Session* b) {
        return std::tie(a->created_at, a->id) < std::tie(b->created_at, b->id);
    });
    json rows = json::array();
    for (const Session* session : own) {
        // The field named "token" carries the session's id, not its bearer token, which is the
        // map's key. It is the value revoke_session expects in the path.
        rows.push_back(json{{"token", session->id},
                            {"current", session->id == current.id},
                            {"created_at", session->created_at},
                            {"user_agent", session->user_agent}});
    }
    return json_response(rows);
}

// Ends the sessions the predicate picks, closing the sockets they opened.
template <class Predicate>
std::size_t revoke_where(ServiceState& state, Predicate picks) {
    std::size_t revoked = 0;
    // The iterator advances either past a kept session or through erase, which returns the next
    // entry; incrementing an erased iterator would be invalid.
    for (auto it = state.sessions.begin(); it != state.sessions.end();) {
        if (!picks(it->second)) {
            ++it;
            continue;
        }
        // Sockets are matched by the bearer token, which is the map's key, so this has to happen
        // before the entry is erased.
        for (const auto& connection : state.relay.connections()) {
            if (connection->token() == it->first)
                connection->close();
        }
        it = state.sessions.erase(it);
        ++revoked;
    }
    return revoked;
}

// Ends one session by the id that list_sessions gives out; the session making the request may be
// picked too.
HttpResponse revoke_session(ServiceState& state, const HttpRequest& request,
                            const PathParams& params) {
    const Account& account = state.authenticate(request);
    const std::string& session_id = params[0];
    const std::size_t revoked = revoke_where(state, [&](const Session& session) {
        // Both conditions matter: the id of another account's session matches nothing and gets the
        // same 404 as an unknown id.
        return session.public_key == account.public_key && session.id == session_id;
    });
    if (revoked == 0)
        throw ApiError(404, "session not found");
    return ok_response();
}

HttpResponse revoke_other_sessions(ServiceState& state, const HttpRequest& request,
                                   const PathParams&) {
    const Account& account = state.authenticate(request);
    // Taken before anything is revoked, so the predicate can spare the session that makes this
    // request.
    const std::string current_id = state.session_of(request).id;
    const std::size_t revoked = revoke_where(state, [&](const Session& session) {
        return session.public_key == account.public_key && session.id != current_id;
    });
    return json_response(json{{"ok", true}, {"revoked", revoked}});
}

}  // namespace

void add_account_routes(Router& router, ServiceState& state) {
    router.add("POST", "/api/v1/me/2fa/setup", on_state(state, set_up_second_factor));
    router.add("POST", "/api/v1/me/2fa/enable", on_state(state, enable_second_factor));
    router.add("DELETE", "/api/v1/me/2fa", on_state(state, disable_second_factor));
    router.add("GET", "/api/v1/me/2fa/status", on_state(state, second_factor_status));
    router.add("GET", "/api/v1/me/sessions", on_state(state, list_sessions));
    // With an id in the path one session ends; without one, in the next route, all of the
    // account's sessions but the current one end.
    router.add("DELETE", "/api/v1/me/sessions/{}", on_state(state, revoke_session));
    router.add("DELETE", "/api/v1/me/sessions", on_state(state, revoke_other_sessions));
}

}  // namespace lumora::devserver
