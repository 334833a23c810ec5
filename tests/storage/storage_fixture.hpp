#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "storage/storage.hpp"
#include "support/temp_dir.hpp"

namespace lumora::testing {

// A fresh encrypted database in a temporary folder, with small helpers to
// arrange rows and to look at the tables directly.
class StorageTest : public ::testing::Test {
  protected:
    static constexpr DatabaseKey key = {7, 1, 7, 2, 7, 3, 7, 4, 7, 5, 7, 6, 7, 7, 7, 8,
                                        7, 9, 8, 1, 8, 2, 8, 3, 8, 4, 8, 5, 8, 6, 8, 7};

    // The one integer the query answers.
    std::int64_t integer(const std::string& sql) {
        auto statement = storage_.database().prepare(sql);
        EXPECT_TRUE(statement.step()) << sql;
        return statement.column_int64(0);
    }

    // The text the query answers, "<null>" for NULL.
    std::string text(const std::string& sql) {
        auto statement = storage_.database().prepare(sql);
        EXPECT_TRUE(statement.step()) << sql;
        if (statement.column_is_null(0))
            return "<null>";
        return std::string(statement.column_text(0));
    }

    void execute(const std::string& sql) { storage_.database().execute(sql); }

    std::int64_t insert_message(std::int64_t chat_id, std::string_view sender_key,
                                std::int64_t timestamp, std::string_view plaintext,
                                std::string_view content_type = "text",
                                std::string_view content = "envelope") {
        StoredMessage message;
        message.chat_id = chat_id;
        message.sender_key = std::string(sender_key);
        message.content = std::string(content);
        message.content_type = std::string(content_type);
        message.timestamp = timestamp;
        message.status = "delivered";
        return storage_.insert_message(message, plaintext, plaintext);
    }

    TempDir dir_;
    Storage storage_ = Storage::open(dir_.file("lumoramsg.db"), key);
};

// Brackets a method that writes "now": the written time lies in [before, after].
struct NowWindow {
    std::int64_t before = unix_now();
    std::int64_t after = 0;
    void close() { after = unix_now(); }
    bool holds(std::int64_t time) const { return time >= before && time <= after; }
};

}  // namespace lumora::testing
