// Sign-in: challenge and signature, e-mail or user name with password, and the second factor.
#include <sodium.h>

#include <algorithm>
#include <cctype>

#include "common/base58.hpp"
#include "common/hex.hpp"
#include "devserver/totp.hpp"
#include "json_io.hpp"
#include "password_hash.hpp"
#include "routes.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

// Shared by challenges and temporary tokens. One issued at second 1000 expires at 1300: it still
// works at 1299 and is refused at 1300, because expiry is tested with <=.
constexpr std::int64_t proof_lifetime_seconds = 300;
// Wrong codes a temporary token survives, plus the one that ends it: the fifth failure erases the
// token.
constexpr int max_code_attempts = 5;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Called whenever a proof is added, so that abandoned sign-ins don't pile up in the map.
void forget_expired(std::map<std::string, PendingProof>& proofs, std::int64_t now) {
    std::erase_if(proofs, [now](const auto& entry) { return entry.second.expires_at <= now; });
}

// The answer of every completed sign-in: the bearer token and the account.
HttpResponse session_answer(ServiceState& state, const Account& account,
                            const HttpRequest& request) {
    // Email and user name are added here, to the answer given to the account's own user. Each call
    // opens a new session, so callers must have finished every check before coming here.
    json user = state.user_json(account);
    user["email"] = account.email;
    user["username"] = account.username;
    return json_response(
        json{{"token", state.open_session(account.public_key, request)}, {"user", user}});
}

// First step of signing in by key. The challenge is stored with the key that asked for it, so
// verify_challenge can refuse it when another key presents it.
HttpResponse issue_challenge(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const json body = object_body(request);
    const std::string public_key = required_string(body, "public_key");
    require_public_key(public_key, "public_key");
    forget_expired(state.challenges, state.clock.now());
    const std::string challenge = random_hex(32);
    state.challenges[challenge] =
        PendingProof{public_key, state.clock.now() + proof_lifetime_seconds};
    return json_response(json{{"challenge", challenge}});
}

// Second step of signing in by key: the client proves it holds the private key by signing the
// challenge it was given. A valid signature opens a session for the account of that key.
HttpResponse verify_challenge(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const json body = object_body(request);
    const std::string public_key = required_string(body, "public_key");
    const std::string challenge = required_string(body, "challenge");
    const std::string signature = required_string(body, "signature");

    // A challenge is spent by any attempt, so a failed signature cannot be retried on it.
    const auto it = state.challenges.find(lower_case(challenge));
    if (it == state.challenges.end())
        throw ApiError(401, "unknown or already used challenge");
    // Copied because the erase below invalidates the entry, while its expiry and key are still to
    // be checked.
    const PendingProof proof = it->second;
    state.challenges.erase(it);
    if (proof.expires_at <= state.clock.now())
        throw ApiError(401, "challenge expired");
    if (proof.public_key != public_key)
        throw ApiError(401, "challenge issued for another key");

    // Key and message are used without a check of their decoding: the key equals the one that
    // passed require_public_key when the challenge was issued, and the challenge matched a stored
    // one. The signature comes straight from the client, so its length is tested before libsodium
    // reads crypto_sign_BYTES from it. What is signed is the decoded bytes of the challenge, not
    // its hex text.
    const auto key = base58_decode(public_key);
    const auto message = hex_decode(challenge);
    const auto signature_bytes = hex_decode(signature);
    if (!signature_bytes || signature_bytes->size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(signature_bytes->data(), message->data(), message->size(),
                                    key->data()) != 0) {
        throw ApiError(401, "signature verification failed");
    }
    return session_answer(state, state.account_for_key(public_key), request);
}

// Finds the account whose e-mail address or user name equals the text, ignoring case, by scanning
// them all; null when there is none. The pointer refers to the entry in state.accounts.
Account* find_by_login(ServiceState& state, const std::string& email_or_username) {
    const std::string wanted = lower_case(email_or_username);
    for (auto& [key, account] : state.accounts) {
        // An account without a password has not been registered by e-mail, so it can't be signed
        // in to this way and its empty fields must not match.
        if (account.password_hash.empty())
            continue;
        if (lower_case(account.email) == wanted || lower_case(account.username) == wanted) {
            return &account;
        }
    }
    return nullptr;
}

// Gives a new account an e-mail address, user name and password, then signs it in. All fields are
// checked before account_for_key is called, so a malformed request doesn't touch the accounts.
HttpResponse register_by_email(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const json body = object_body(request);
    const std::string public_key = required_string(body, "public_key");
    const std::string email = required_string(body, "email");
    const std::string username = required_string(body, "username");
    const std::string password = required_string(body, "password");
    require_public_key(public_key, "public_key");
    if (email.find('@') == std::string::npos)
        throw ApiError(400, "invalid e-mail address");
    if (username.empty())
        throw ApiError(400, "user name must not be empty");
    if (password.empty())
        throw ApiError(400, "password must not be empty");
    // Each name is compared with both fields of every registered account, because login accepts
    // either. Otherwise one user's name could equal another's e-mail address and the login would
    // be ambiguous.
    if (find_by_login(state, email) || find_by_login(state, username)) {
        throw ApiError(409, "e-mail address or user name already registered");
    }
    Account& account = state.account_for_key(public_key);
    if (!account.password_hash.empty()) {
        throw ApiError(409, "this key already has a registered account");
    }
    // The registration proves nothing about the key, so it may only name a new account:
    // otherwise anyone could set a password on someone else's key and sign in as them.
    if (!state.account_is_new(account))
        throw ApiError(409, "this key's account is already in use");
    // Stored as typed; find_by_login folds the case when it compares.
    account.email = email;
    account.username = username;
    account.password_hash = hash_password(password);
    if (account.nickname.empty())
        account.nickname = username;
    return session_answer(state, account, request);
}

// Checks the password, then either opens a session or, when the second factor is on, hands out a
// temporary token to be completed in verify_second_factor.
HttpResponse login_by_email(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const json body = object_body(request);
    const std::string login = required_string(body, "email_or_username");
    const std::string password = required_string(body, "password");
    Account* account = find_by_login(state, login);
    // An unknown login and a wrong password get the same answer, so it doesn't tell which logins
    // exist. The null test must come first, as the second operand dereferences the account.
    if (!account || !password_matches(account->password_hash, password)) {
        throw ApiError(401, "invalid credentials");
    }
    if (!account->totp_enabled)
        return session_answer(state, *account, request);

    forget_expired(state.second_factor_tokens, state.clock.now());
    // This token isn't a session: it only records which account has passed the password step.
    const std::string temp_token = random_hex(32);
    state.second_factor_tokens[temp_token] =
        PendingProof{account->public_key, state.clock.now() + proof_lifetime_seconds};
    return json_response(json{{"totp_required", true}, {"temp_token", temp_token}});
}

// Finishes a sign-in that login_by_email left waiting, trading the temporary token and a valid
// code for a session.
HttpResponse verify_second_factor(ServiceState& state, const HttpRequest& request,
                                  const PathParams&) {
    const json body = object_body(request);
    const std::string temp_token = required_string(body, "temp_token");
    const std::string code = required_string(body, "code");
    // Swept before the lookup, so a token that is found has not expired and needs no check of its
    // own.
    forget_expired(state.second_factor_tokens, state.clock.now());
    const auto it = state.second_factor_tokens.find(temp_token);
    if (it == state.second_factor_tokens.end()) {
        throw ApiError(401, "unknown or expired temporary token");
    }
    Account& account = state.account_for_key(it->second.public_key);
    // The second factor may have been turned off since the token was issued; that counts as a
    // failed attempt as well, and the password step has to be repeated.
    if (!account.totp_enabled ||
        !spend_totp_code(account, account.totp_secret, code, state.clock.now())) {
        // A six-digit code is guessed in a million tries: the token allows only a few.
        if (++it->second.failed_attempts >= max_code_attempts)
            state.second_factor_tokens.erase(it);
        throw ApiError(401, "invalid code");
    }
    // Spent on success, so one password check opens one session at most.
    state.second_factor_tokens.erase(it);
    return session_answer(state, account, request);
}

}  // namespace

void add_auth_routes(Router& router, ServiceState& state) {
    router.add("POST", "/api/v1/auth/challenge", on_state(state, issue_challenge));
    router.add("POST", "/api/v1/auth/verify", on_state(state, verify_challenge));
    router.add("POST", "/api/v1/auth/email/register", on_state(state, register_by_email));
    router.add("POST", "/api/v1/auth/email/login", on_state(state, login_by_email));
    router.add("POST", "/api/v1/auth/totp/verify", on_state(state, verify_second_factor));
}

}  // namespace lumora::devserver
