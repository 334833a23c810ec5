#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "storage/records.hpp"
#include "support/test_app.hpp"

namespace lumora::bench {

// An App serving the messaging commands on a fresh encrypted database, with the
// user's identity and one accepted contact, and no service connected.
// A command's answer, given before the invocation returns; the benchmark ends
// with a message when it is refused or does not answer at once.
nlohmann::ordered_json call_answered_at_once(App& app, const std::string& command,
                                             nlohmann::json args);

class BenchApp {
  private:
    testing::TestApp app_;

    // A stored message of the history: its place gives sender and time.
    static constexpr int envelope_size = 550;
    StoredMessage history_message(std::int64_t chat_id, int index) const;

  public:
    BenchApp();

    // Invokes a synchronous command through the dispatcher and answers its
    // result; a rejection ends the run, since the numbers would measure an
    // error path.
    nlohmann::ordered_json call(const std::string& command, nlohmann::json args);

    // The same for an asynchronous command: waits for its answer, and adds how
    // long the invocation held the calling thread (the window's loop) to `held`.
    nlohmann::ordered_json call_and_wait(const std::string& command, nlohmann::json args,
                                         std::chrono::nanoseconds& held);

    // Stores count text messages in the chat in one transaction, alternating
    // between the user and the peer, one second apart from history_start,
    // each holding the word. Each row keeps an envelope of a real one's size
    // as its content, as the user's history does.
    static constexpr std::int64_t history_start = 1'700'000'000;
    void store_history(std::int64_t chat_id, int count, const std::string& word);

    // Stores count messages of everyday text in the chat, in transactions of
    // 10 000, as store_history: a few words each from a fixed vocabulary
    // drawn with a fixed seed, so every run stores the same history. About one
    // text in twenty holds "погода"; exactly ten, spread through it, "зонтик".
    void store_conversation(std::int64_t chat_id, int count);

    // The public key of another user, a different one for each index.
    static std::string peer_key_of(int index);

    // Adds count accepted contacts besides the peer.
    void add_contacts(int count);

    testing::RecordingShell& shell() { return *app_.shell; }
    Guarded<Storage>::Locked storage() { return app_.app->app_state().storage.lock(); }
    const std::shared_ptr<App>& app() const { return app_.app; }

    const std::string own_key;
    const std::string peer_key;
    const std::int64_t peer_chat;
};

}  // namespace lumora::bench
