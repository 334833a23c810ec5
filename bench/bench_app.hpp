#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/test_app.hpp"

namespace lumora::bench {

// An App serving the messaging commands on a fresh encrypted database, with the
// user's identity and one accepted contact, and no service connected.
class BenchApp {
  private:
    testing::TestApp app_;

  public:
    BenchApp();

    // Invokes a synchronous command through the dispatcher and answers its
    // result; a rejection ends the run, since the numbers would measure an
    // error path.
    nlohmann::ordered_json call(const std::string& command, nlohmann::json args);

    // Stores count text messages in the chat in one transaction, alternating
    // between the user and the peer, one second apart from history_start,
    // each holding the word.
    static constexpr std::int64_t history_start = 1'700'000'000;
    void store_history(std::int64_t chat_id, int count, const std::string& word);

    // Adds count accepted contacts besides the peer.
    void add_contacts(int count);

    Guarded<Storage>::Locked storage() { return app_.app->app_state().storage.lock(); }
    const std::shared_ptr<App>& app() const { return app_.app; }

    const std::string own_key;
    const std::string peer_key;
    const std::int64_t peer_chat;
};

}  // namespace lumora::bench
