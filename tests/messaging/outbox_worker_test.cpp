#include "messaging/outbox_worker.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/app.hpp"
#include "app/memory_key_ring.hpp"
#include "server/server_client.hpp"
#include "support/command_test_shell.hpp"
#include "support/session_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/test_app.hpp"
#include "support/virtual_sleeper.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;

class OutboxWorkerThread : public ::testing::Test {
  protected:
    static constexpr std::int64_t start_time = 1'700'000'000;

    OutboxWorkerThread() {
        AppServices services{std::make_shared<testing::CommandTestShell>(),
                             std::make_shared<testing::FixedConfiguration>(),
                             std::make_shared<MemoryKeyRing>(),
                             clock_,
                             std::make_shared<FixedEnvironment>(std::map<std::string, std::string>{
                                 {"HOME", dir_.path().string()}}),
                             {},
                             {},
                             {},
                             1};
        app_ = App::create(std::move(services));
        app_->manage_app_state(std::make_unique<AppState>(
            std::nullopt, std::nullopt, Storage::open(dir_.file("lumoramsg.db"), DatabaseKey{3})));
        auto storage = app_->app_state().storage.lock();
        StoredMessage message;
        message.chat_id = storage->get_or_create_direct_chat("peer");
        message.sender_key = "me";
        message.content = "{}";
        message.content_type = "text";
        message.timestamp = start_time;
        message.status = "queued";
        message_ = storage->insert_message(message, "x", "x");
    }
    // The app stops and joins its worker as it goes.
    ~OutboxWorkerThread() override { app_->runtime().stop(); }

    std::int64_t enqueue(std::int64_t due_at) {
        return app_->app_state().storage.lock()->enqueue_outbox("direct", "peer", message_, "{}",
                                                                "text", due_at);
    }
    OutboxItem row(std::int64_t id) {
        auto storage = app_->app_state().storage.lock();
        for (const std::string status : {"queued", "sending", "sent"})
            for (const auto& item : storage->list_outbox(status, 100))
                if (item.id == id)
                    return item;
        throw std::runtime_error("no outbox row " + std::to_string(id));
    }
    void start_worker() {
        app_->run_in_background([&app = *app_](std::stop_token stop) { outbox_worker(app, stop); });
    }
    // Lets the clock run to the worker's next pass and waits until it is asleep again.
    void next_pass(std::chrono::seconds by) {
        clock_->advance(by);
        ASSERT_TRUE(clock_->wait_for_pending(1));
    }
    // Wakes the worker as a new row or connection does, without moving the clock,
    // and waits until it has made its pass and sleeps again.
    void wake_worker() {
        const std::size_t waits = clock_->requested().size();
        app_->app_state().outbox_wake.notify();
        ASSERT_TRUE(testing::eventually(
            [&] { return clock_->requested().size() > waits && clock_->pending() == 1; }));
    }
    std::chrono::milliseconds last_wait() { return clock_->requested().back(); }

    testing::TempDir dir_;
    std::shared_ptr<testing::VirtualSleeper> clock_ =
        std::make_shared<testing::VirtualSleeper>(start_time);
    std::shared_ptr<App> app_;
    std::int64_t message_ = 0;
};

TEST_F(OutboxWorkerThread, RequeuesInterruptedDeliveriesAndJudgesDueRowsByItsClock) {
    const std::int64_t interrupted = enqueue(start_time);
    const std::int64_t later = enqueue(start_time + 100);
    const std::int64_t delivered = enqueue(start_time);
    {
        auto storage = app_->app_state().storage.lock();
        storage->mark_outbox_sending(interrupted);
        storage->mark_outbox_sending(delivered);
        storage->mark_outbox_sent(delivered);
    }
    start_worker();
    ASSERT_TRUE(clock_->wait_for_pending(1));
    EXPECT_EQ(row(interrupted).status, "queued");
    EXPECT_EQ(row(delivered).status, "sent");
    EXPECT_EQ(row(later).status, "queued");

    // Offline, the first pass puts the requeued row off; the later one is not due yet.
    next_pass(2s);
    EXPECT_EQ(row(interrupted).attempts, 1);
    EXPECT_EQ(row(interrupted).next_retry_at, start_time + 2 + 2);
    EXPECT_EQ(row(interrupted).last_error, "offline");
    EXPECT_EQ(row(later).attempts, 0);

    // At its time on the worker's clock the later row comes due too.
    next_pass(98s);
    EXPECT_EQ(row(later).attempts, 1);
    EXPECT_EQ(row(later).next_retry_at, start_time + 100 + 2);
    EXPECT_EQ(row(interrupted).attempts, 2);
    EXPECT_EQ(row(interrupted).next_retry_at, start_time + 100 + 5);
    EXPECT_EQ(row(delivered).status, "sent");
    for (const auto wait : clock_->requested())
        EXPECT_EQ(wait, 2s);
}

// A client whose chain has opened a connection, as the connection chain does; its
// posts go to a loopback port where nothing listens, so each is a passing failure.
std::shared_ptr<ServerClient> connected_client() {
    ServerClientOptions options;
    options.rest_base = "http://127.0.0.1:9";
    auto client = std::make_shared<ServerClient>(std::move(options));
    client->set_session("token", "me");
    const auto chain = client->start_chain("token", [] {});
    if (!chain || !client->attach_chain_connection(*chain, nullptr, nullptr, [] {}))
        throw std::runtime_error("the chain did not take the connection");
    return client;
}

TEST_F(OutboxWorkerThread, RowsPutOffWhileOfflineAreDueOnceAConnectionOpens) {
    const std::int64_t row_id = enqueue(start_time);
    // Long offline: the row waits out the longest back-off.
    app_->app_state().storage.lock()->reschedule_outbox(row_id, 6, start_time + 600, "offline");
    *app_->app_state().server_client.lock() = connected_client();
    start_worker();
    ASSERT_TRUE(clock_->wait_for_pending(1));

    next_pass(2s);
    // The row was taken at once and its post failed: put off again from now.
    ASSERT_TRUE(testing::eventually([&] { return row(row_id).attempts == 7; }));
    const OutboxItem tried = row(row_id);
    EXPECT_EQ(tried.status, "queued");
    EXPECT_EQ(tried.next_retry_at, start_time + 2 + 600);

    // The same connection brings nothing forward again: a refusal while online
    // keeps its back-off, and the worker sleeps until it runs out.
    wake_worker();
    wake_worker();
    EXPECT_EQ(last_wait(), 600s);
    EXPECT_EQ(row(row_id).attempts, 7);
    EXPECT_EQ(row(row_id).next_retry_at, start_time + 2 + 600);
}

TEST_F(OutboxWorkerThread, SleepsUntilARowIsQueuedAndThenUntilEachRetryIsDue) {
    start_worker();
    ASSERT_TRUE(clock_->wait_for_pending(1));
    next_pass(2s);
    // Nothing queued: no pass until something changes, for as long as it may.
    EXPECT_EQ(last_wait(), 600s);

    // A row queued while it sleeps is taken at once, the clock standing still.
    const std::int64_t now = start_time + 2;
    const std::int64_t row_id = enqueue(now);
    wake_worker();
    EXPECT_EQ(row(row_id).attempts, 1);
    EXPECT_EQ(row(row_id).next_retry_at, now + 2);

    // Offline, each retry comes exactly at its back-off's end, with no pass between.
    const std::vector<std::int64_t> back_off{2, 5, 15, 45, 120, 300, 600, 600, 600};
    std::int64_t at = now;
    for (std::size_t retry = 1; retry < back_off.size(); ++retry) {
        EXPECT_EQ(last_wait(), std::chrono::seconds(back_off[retry - 1]));
        EXPECT_EQ(clock_->advance_to_next(), std::chrono::seconds(back_off[retry - 1]));
        ASSERT_TRUE(clock_->wait_for_pending(1));
        at += back_off[retry - 1];
        const OutboxItem tried = row(row_id);
        EXPECT_EQ(tried.attempts, static_cast<std::int64_t>(retry) + 1);
        EXPECT_EQ(tried.next_retry_at, at + back_off[retry]);
    }
}

}  // namespace
}  // namespace lumora
