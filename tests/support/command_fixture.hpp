/*
 * Drives the messaging commands through a real App built on test doubles. The constructor wires
 * the App up, one of the start methods then gives it its state and lets it serve, and call() sends
 * an invocation and waits for the probe to hold its answer. The database exists only once a start
 * method has run, so that has to come before any use of storage() or of the helpers built on it.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "app/memory_key_ring.hpp"
#include "messaging/registration.hpp"
#include "support/answer_probe.hpp"
#include "support/command_test_shell.hpp"
#include "support/temp_dir.hpp"
#include "support/test_app.hpp"
#include "support/test_keys.hpp"
#include "support/virtual_sleeper.hpp"

namespace lumora::testing {

// An App serving the messaging commands through the dispatcher, on a fresh
// database, with or without the user's identity.
class MessagingCommandTest : public ::testing::Test {
  protected:
    static constexpr std::int64_t start_time = 1'700'000'000;

    MessagingCommandTest() {
        CommandHandlers handlers;
        register_messaging_commands(handlers);
        // The fixture keeps its own pointers to the shell and the sleeper it passes here, so a
        // test can look at what the App did to them. HOME lies in the temporary directory, which
        // keeps paths derived from it out of the real home.
        AppServices services{shell_,
                             std::make_shared<FixedConfiguration>(),
                             std::make_shared<MemoryKeyRing>(),
                             sleeper_,
                             std::make_shared<FixedEnvironment>(std::map<std::string, std::string>{
                                 {"HOME", dir_.path().string()}}),
                             std::move(handlers),
                             {},
                             {},
                             1};
        app_ = App::create(std::move(services));
    }
    // Stops the runtime while all members still stand. app_ is declared last, so the fixture lets
    // go of it before the probe and the temporary directory.
    ~MessagingCommandTest() override { app_->runtime().stop(); }

    // The user's identity (RFC 8032's first seed) and profile.
    static Identity own_identity() { return identity_from_seed(seed_one); }
    static std::string own_key() { return own_identity().public_key_base58(); }

    void start_with_identity() { start(own_identity(), Profile{"me", own_key()}); }
    void start_without_identity() { start(std::nullopt, std::nullopt); }
    void start_with_profile_only(Profile profile) { start(std::nullopt, std::move(profile)); }

    Answer call(const std::string& command, nlohmann::json args = nlohmann::json::object()) {
        return answer_of(invoke(command, std::move(args)));
    }
    // Invokes the command as the page does, without waiting: answers the index
    // whose answer answer_of() waits for.
    std::size_t invoke(const std::string& command, nlohmann::json args = nlohmann::json::object()) {
        // The probe numbers invocations by how many it has made, so the count read beforehand is
        // the index of the next one. This holds while one thread at a time invokes.
        const std::size_t index = probe_.invocation_count();
        app_->handle_invocation(probe_.invocation(command, std::move(args)));
        return index;
    }
    Answer answer_of(std::size_t index) {
        auto answer = probe_.wait(index);
        // A missing answer ends the test with an exception naming the index, so callers can use
        // the returned Answer without a check.
        if (!answer)
            throw std::runtime_error("invocation " + std::to_string(index) + " was never answered");
        return *answer;
    }
    // The resolved value; a rejection fails the test.
    nlohmann::json result(const std::string& command,
                          nlohmann::json args = nlohmann::json::object()) {
        Answer answer = call(command, std::move(args));
        // An EXPECT does not end the test: after a rejection the caller still gets the rejection's
        // value.
        EXPECT_TRUE(answer.resolved) << command << ": " << answer.value;
        return answer.value;
    }
    // The rejection text; a resolution fails the test.
    std::string failure(const std::string& command,
                        nlohmann::json args = nlohmann::json::object()) {
        Answer answer = call(command, std::move(args));
        EXPECT_FALSE(answer.resolved) << command << ": " << answer.value;
        // A rejection that is not a string comes back as its JSON text, so a null reads "null".
        return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
    }

    const std::shared_ptr<App>& app() const { return app_; }
    // In storage()->... the locked handle is a temporary that goes at the end of the full
    // expression. Keep it in a variable only where no command has to reach the storage meanwhile.
    Guarded<Storage>::Locked storage() { return app_->app_state().storage.lock(); }

    // Makes every statement of the kind on the table fail with the message.
    void refuse(const std::string& event, const std::string& table, const std::string& message) {
        // The trigger is temporary, so it belongs to this connection and is not written to the
        // database file; main. makes it watch the real table. The event is INSERT, UPDATE or
        // DELETE, and the message goes into a quoted SQL literal, so it must hold no single quote.
        // The name is built from table and event, so a second refusal of the same pair fails
        // because the trigger exists.
        storage()->database().execute("CREATE TEMP TRIGGER refuse_" + table + "_" + event +
                                      " BEFORE " + event + " ON main." + table +
                                      " BEGIN SELECT RAISE(ABORT, '" + message + "'); END");
    }

    // A text message stored in the chat; returns its id.
    std::int64_t store_message(std::int64_t chat_id, const std::string& sender,
                               const std::string& text, std::int64_t timestamp,
                               const std::string& status = "sent") {
        StoredMessage message;
        message.chat_id = chat_id;
        message.sender_key = sender;
        message.content = text;
        message.content_type = "text";
        message.timestamp = timestamp;
        message.status = status;
        return storage()->insert_message(message, text, text);
    }

    std::shared_ptr<CommandTestShell> shell_ = std::make_shared<CommandTestShell>();
    std::shared_ptr<VirtualSleeper> sleeper_ = std::make_shared<VirtualSleeper>(start_time);

  private:
    void start(std::optional<Identity> identity, std::optional<Profile> profile) {
        // The state goes in before serving starts, so the first command served already finds it.
        app_->manage_app_state(
            std::make_unique<AppState>(std::move(identity), std::move(profile),
                                       Storage::open(dir_.file("lumoramsg.db"), DatabaseKey{9})));
        app_->start_serving();
    }

    TempDir dir_;
    AnswerProbe probe_;
    std::shared_ptr<App> app_;
};

}  // namespace lumora::testing
