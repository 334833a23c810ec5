#pragma once

#include <gtest/gtest.h>

#include <string>

#include "storage/storage.hpp"
#include "support/temp_dir.hpp"

namespace lumora::testing {

// A fresh encrypted database, with ways to make settings reads or writes fail.
class StorageTest : public ::testing::Test {
  protected:
    StorageTest() : storage_(Storage::open(folder_.file("lumoramsg.db"), DatabaseKey{7})) {}

    // Inserts and updates of the key fail with the message, as a full disk would.
    void refuse_writes_of(const std::string& key, const std::string& message) {
        for (const char* event : {"INSERT", "UPDATE"}) {
            storage_.database().execute("CREATE TEMP TRIGGER refuse_" + key + "_" + event +
                                        " BEFORE " + event + " ON main.settings WHEN NEW.key = '" +
                                        key + "' BEGIN SELECT RAISE(ABORT, '" + message +
                                        "'); END");
        }
    }

    // Every settings query fails with "no such table: settings".
    void make_settings_unreachable() {
        storage_.database().execute("ALTER TABLE settings RENAME TO settings_moved");
    }

    std::optional<std::string> stored(const std::string& key) { return storage_.get_setting(key); }

    TempDir folder_;
    Storage storage_;
};

}  // namespace lumora::testing
